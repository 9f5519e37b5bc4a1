#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages only.
set -euo pipefail
usage() {
  echo "usage: setup.sh"
  echo "Installs the Debian packages the build and the tests need (as root)."
}
source "$(dirname "$0")/arguments.sh"
source "$(dirname "$0")/heartbeat.sh"
no_arguments "$@"
packages=(
  cmake ninja-build g++ clang-16 libclang-rt-16-dev clang-format
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 wine
  libspdlog-dev libfmt-dev libsimpleini-dev nlohmann-json3-dev googletest libgtest-dev
  libzydis-dev libzycore-dev
  zip unzip
  lld-16 llvm-16 tcl make jq
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  heartbeat_start "installing packages"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  heartbeat_stop
fi

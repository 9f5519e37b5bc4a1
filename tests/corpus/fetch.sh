#!/usr/bin/env bash
# fetch.sh DIR: the upstream tarballs of sqlite3 3.40.1 and 3.46.1 from Debian's
# source packages for bookworm and trixie, into DIR, from the Debian mirror that
# the system's apt uses, with apt's lists kept in DIR so that the system's apt
# sources stay as they are. The tarballs' hashes pin the releases: every Debian
# revision of a package brings the same tarball.
# Exit code 77, with the reason, when they cannot be fetched.
set -euo pipefail
(($# == 1)) || { echo "usage: fetch.sh DIR" >&2; exit 2; }
dir=$1
pins="aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655  sqlite3_3.40.1.orig.tar.xz
d0cdd2ece271b29e7ce18095745d892517ee26d0f270065b3a25c2e9eb11639c  sqlite3_3.46.1.orig.tar.xz"
mkdir -p "$dir"
cd "$dir"
sha256sum --status -c <<<"$pins" 2>/dev/null && exit 0

skip() {
  echo "skipped: cannot fetch sqlite3's sources from Debian: $1"
  exit 77
}
# shellcheck disable=SC2016 # apt's format, not the shell's
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Identifier: Packages' | sort -u | head -n1)
[[ -n $mirror ]] || skip "the system's apt sources name no Debian mirror"
mkdir -p apt/lists/partial apt/cache/archives/partial
for suite in bookworm trixie; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
done >apt/sources.list
apt=(-o "Dir::Etc::SourceList=$PWD/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$PWD/apt/lists" -o "Dir::Cache=$PWD/apt/cache")
# apt-get update only warns when a list does not download; apt-get source then finds no package.
first_complaint() {
  awk '/^[EW]:/ { print; found = 1; exit } END { if (!found) print "apt-get failed" }' apt/update.log apt/source.log 2>/dev/null
}
{ apt-get "${apt[@]}" update >apt/update.log 2>&1 &&
  apt-get "${apt[@]}" source --download-only sqlite3/bookworm sqlite3/trixie >apt/source.log 2>&1; } ||
  skip "$(first_complaint)"
for file in sqlite3_3.40.1.orig.tar.xz sqlite3_3.46.1.orig.tar.xz; do
  [[ -f $file ]] || skip "Debian's bookworm and trixie no longer bring $file"
done
sha256sum -c --quiet <<<"$pins"

# shellcheck shell=bash
# Sourced by the tests that need the native build's inspector: native_inspector PATH
# ends the test as skipped (exit 77), saying how to get it, unless PATH is one.
native_inspector() {
  if [[ -z $1 ]]; then
    echo "skipped: no native inspector named; configure with the cross preset (cmake --preset cross) or -DVANTREL_NATIVE_INSPECT=PATH"
    exit 77
  fi
  if [[ ! -x $1 ]]; then
    echo "skipped: the native build's inspector is missing: $(realpath -m "$1") (bash scripts/build.sh native)"
    exit 77
  fi
}

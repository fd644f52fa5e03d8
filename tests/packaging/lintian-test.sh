#!/usr/bin/env bash
# lintian-test.sh PACKAGE_DIR "NAME..."
#
# Debian's package checker on the packages: errors fail, warnings are shown.
# Exit status 77 (skipped): lintian is not installed, or the packages were not
# made (cpack or dpkg-deb missing).
set -euo pipefail

packages="$1"
read -r -a names <<<"$2"
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (Debian package lintian): the packages were not checked"
  exit 77
fi
if ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: cpack or dpkg-deb is not installed: there are no packages to check"
  exit 77
fi
debs=()
for name in "${names[@]}"; do
  [ -f "$packages/$name.deb" ] || { echo "FAIL: $packages/$name.deb was not made"; exit 1; }
  debs+=("$packages/$name.deb")
done

status=0
report="$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1)" ||
  status=$?
echo "$report"
if grep -E '^E: ' <<<"$report"; then
  echo "FAIL: lintian reports errors"
  exit 1
fi
# Any other failure of lintian itself (it exits 1 on errors only, 2 when it
# could not run).
if [ "$status" -gt 1 ]; then
  echo "FAIL: lintian could not check the packages (exit status $status)"
  exit 1
fi
echo "OK: lintian reports no errors"

#!/usr/bin/env bash
# make-packages.sh BUILD_DIR PACKAGE_DIR VERSION "NAME..."
#
# Makes the Debian packages from the build folder with cpack into PACKAGE_DIR
# (emptied first) and checks that each package NAME is there, and no other.
# Exit status 77 (skipped): cpack or dpkg-deb is missing.
set -euo pipefail

build="$1"
packages="$2"
version="$3"
read -r -a names <<<"$4"

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed: the Debian packages were not made"
    exit 77
  fi
done

rm -rf "$packages"
mkdir -p "$packages"
log="$packages/cpack.log"
if ! (cd "$build" && cpack -G DEB -B "$packages/work" >"$log" 2>&1); then
  cat "$log"
  echo "FAIL: cpack could not make the packages"
  exit 1
fi
architecture="$(dpkg --print-architecture)"
for name in "${names[@]}"; do
  deb="$packages/work/${name}_${version}_${architecture}.deb"
  if [ ! -f "$deb" ]; then
    ls -l "$packages/work"
    echo "FAIL: cpack made no package ${name}_${version}_${architecture}.deb"
    exit 1
  fi
  mv "$deb" "$packages/$name.deb"
done
if [ -n "$(find "$packages/work" -maxdepth 1 -name '*.deb' -print -quit)" ]; then
  ls -l "$packages/work"
  echo "FAIL: cpack made packages besides ${names[*]}"
  exit 1
fi
rm -rf "$packages/work"
echo "OK: $(cd "$packages" && echo *.deb)"

#!/usr/bin/env bash
# install-test.sh PACKAGE_DIR SOURCE_DIR VERSION "NAME..."
#
# Checks the Debian packages NAME... made by make-packages.sh (lumivo, and
# lumivo-gimp where the plug-in is built), unpacks them into a private folder (dpkg-deb -x: no root, the machine's /usr is never touched)
# and uses the programs from there as a user would: lumivo-cli on a photo, and
# the GIMP plug-in in GIMP's batch mode, which must find the unpacked
# lumivo-photos-host by itself.
#
# Exit status 77 (skipped): cpack or dpkg-deb is missing (no packages).
set -euo pipefail

packages="$1"
source_dir="$2"
version="$3"
with_gimp=false
[[ " $4 " == *" lumivo-gimp "* ]] && with_gimp=true

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed: the Debian packages were not made or tried"
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-packaging.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

main_deb="$packages/lumivo.deb"
gimp_deb="$packages/lumivo-gimp.deb"
[ -f "$main_deb" ] || fail "the package lumivo was not made (see packaging_make_packages)"
if $with_gimp && [ ! -f "$gimp_deb" ]; then
  fail "the package lumivo-gimp was not made (see packaging_make_packages)"
fi

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$main_deb" Package)" = lumivo ] || fail "the editor's package is not named lumivo"
[ "$(field "$main_deb" Version)" = "$version" ] || fail "lumivo's version is not $version"
main_depends="$(field "$main_deb" Depends)"
# Found by dpkg-shlibdeps from the programs' libraries.
for library in libc6 libqt6widgets6 libopencv-core; do
  grep -q "$library" <<<"$main_depends" || fail "lumivo does not depend on $library: $main_depends"
done

# Where each file lands: everything under /usr.
dpkg-deb -c "$main_deb" | awk '{print $6}' >"$work/main.list"
if grep -v '^\./usr/' "$work/main.list" | grep -vx '\./'; then fail "lumivo has files outside /usr"; fi
for path in \
  ./usr/bin/lumivo ./usr/bin/lumivo-cli ./usr/bin/lumivo-photos-host \
  ./usr/share/applications/com.quillfen.lumivo.desktop \
  ./usr/share/metainfo/com.quillfen.lumivo.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/com.quillfen.lumivo.svg \
  ./usr/share/icons/hicolor/48x48/apps/com.quillfen.lumivo.png \
  ./usr/share/icons/hicolor/256x256/apps/com.quillfen.lumivo.png \
  ./usr/share/lumivo/help/index.html ./usr/share/lumivo/testImage.png \
  ./usr/share/man/man1/lumivo.1.gz ./usr/share/man/man1/lumivo-cli.1.gz \
  ./usr/share/man/man1/lumivo-photos-host.1.gz \
  ./usr/share/doc/lumivo/copyright ./usr/share/doc/lumivo/changelog.gz; do
  grep -qxF "$path" "$work/main.list" || fail "lumivo lacks $path"
done
grep -q '/lumivo/lumivo-photos-extension\.so$' "$work/main.list" || fail "lumivo lacks the extension"
if grep -q '/lumivo-gimp$' "$work/main.list"; then fail "the GIMP plug-in is in the lumivo package"; fi

if $with_gimp; then
  [ "$(field "$gimp_deb" Package)" = lumivo-gimp ] || fail "the plug-in's package is not named lumivo-gimp"
  gimp_depends="$(field "$gimp_deb" Depends)"
  grep -qF "lumivo (= $version)" <<<"$gimp_depends" ||
    fail "lumivo-gimp does not depend on lumivo $version: $gimp_depends"
  dpkg-deb -c "$gimp_deb" | awk '{print $6}' >"$work/gimp.list"
  if grep -v '^\./usr/' "$work/gimp.list" | grep -vx '\./'; then fail "lumivo-gimp has files outside /usr"; fi
  for path in ./usr/lib/gimp/2.0/plug-ins/lumivo-gimp/lumivo-gimp \
    ./usr/share/doc/lumivo-gimp/copyright ./usr/share/doc/lumivo-gimp/changelog.gz; do
    grep -qxF "$path" "$work/gimp.list" || fail "lumivo-gimp lacks $path"
  done
fi

# Unpacked as dpkg would install them.
root="$work/root"
dpkg-deb -x "$main_deb" "$root"
if $with_gimp; then dpkg-deb -x "$gimp_deb" "$root"; fi
# The metadata as a software centre finds it installed: the metainfo file with
# the desktop entry it launches.
if command -v appstreamcli >/dev/null; then
  tree_report="$(appstreamcli validate-tree --pedantic --no-net --no-color "$root" 2>&1)" || {
    echo "$tree_report"
    fail "appstreamcli validate-tree fails on the unpacked packages"
  }
  if grep -E '^ *(E|W):' <<<"$tree_report"; then fail "the installed metadata has errors or warnings"; fi
fi
# A private home, runtime and configuration, and no display.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen LANGUAGE=en
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY LUMIVO_PHOTOS_HOST LUMIVO_PHOTOS_EXTENSION LUMIVO_RESOURCES_DIR
# Nothing of this build or another installed copy on the PATH.
export PATH=/usr/bin:/bin

# lumivo-cli: this version, and a photo enhanced at its own size.
cli_version="$("$root/usr/bin/lumivo-cli" --version)"
[ "$cli_version" = "lumivo-cli $version" ] || fail "installed lumivo-cli says '$cli_version'"
photo="$source_dir/resources/testImage.png"
"$root/usr/bin/lumivo-cli" -o "$work/enhanced.jpg" "$photo" || fail "lumivo-cli failed on $photo"
file -b "$work/enhanced.jpg" | grep -q '^JPEG image data.*, 1440x900,' ||
  fail "lumivo-cli's output is not a 1440x900 JPEG: $(file -b "$work/enhanced.jpg")"
# The engine ran: the same photo without the enhancement is another picture.
"$root/usr/bin/lumivo-cli" --no-enhance -o "$work/plain.jpg" "$photo" ||
  fail "lumivo-cli --no-enhance failed on $photo"
cmp -s "$work/enhanced.jpg" "$work/plain.jpg" && fail "lumivo-cli's output is not enhanced"

# lumivo-photos-host loads the unpacked extension (found relative to itself)
# and hands back the enhanced JPEG and the adjustment data.
"$root/usr/bin/lumivo-photos-host" --apply --input "$photo" --output "$work/host.jpg" \
  --adjustment-data "$work/host.plist" || fail "lumivo-photos-host --apply failed on $photo"
file -b "$work/host.jpg" | grep -q '^JPEG image data.*, 1440x900,' ||
  fail "lumivo-photos-host's output is not a 1440x900 JPEG: $(file -b "$work/host.jpg")"
head -c 8 "$work/host.plist" | grep -q '^bplist00' ||
  fail "lumivo-photos-host wrote no adjustment data"

# The GIMP plug-in, from the unpacked plug-in folder, in a private GIMP profile.
# Besides ours the plug-in path holds only what the script needs (PNG and JPEG
# files, the batch interpreter), which keeps GIMP's first start short.
profile="$work/gimp-profile"
mkdir -p "$profile/plug-ins"
system_plugins="$(pkg-config --variable=gimplibdir gimp-2.0 2>/dev/null || echo /usr/lib/gimp/2.0)/plug-ins"
if ! $with_gimp || ! command -v gimp-console-2.10 >/dev/null; then
  echo "NOTE: no lumivo-gimp package or no gimp-console-2.10: the packaged GIMP plug-in was not run"
  echo "OK: lumivo checked, unpacked and lumivo-cli run from it"
  exit 0
fi
for name in file-png file-jpeg script-fu; do
  ln -s "$system_plugins/$name" "$profile/plug-ins/$name"
done
printf '(plug-in-path "%s:%s")\n' "$profile/plug-ins" "$root/usr/lib/gimp/2.0/plug-ins" >"$profile/gimprc"
export GIMP2_DIRECTORY="$profile"

# A small photo made by GIMP itself, the plug-in on its layer, and the result.
small="$work/small.png"
result="$work/gimp-result.png"
script="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$photo\" \"$photo\")))
               (layer (car (gimp-image-get-active-layer image))))
          (gimp-image-scale image 120 75)
          (gimp-file-save RUN-NONINTERACTIVE image layer \"$small\" \"$small\"))
        (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$small\" \"$small\")))
               (layer (car (gimp-image-get-active-layer image))))
          (let* ((before (car (gimp-drawable-histogram layer HISTOGRAM-VALUE 0.0 1.0))))
            (plug-in-lumivo RUN-NONINTERACTIVE image layer)
            (gimp-file-save RUN-NONINTERACTIVE image layer \"$result\" \"$result\")
            (gimp-message (string-append \"LUMIVO-PARASITE \"
              (car (car (gimp-image-get-parasite image \"lumivo-adjustment-data\")))))
            (gimp-message (string-append \"LUMIVO-MEAN \" (number->string before) \" \"
              (number->string (car (gimp-drawable-histogram layer HISTOGRAM-VALUE 0.0 1.0))))))))"
gimp_log="$work/gimp.log"
status=0
timeout 150 gimp-console-2.10 -i -d -f -c -b "$script" -b '(gimp-quit 0)' >"$gimp_log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'LUMIVO-PARASITE lumivo-adjustment-data' "$gimp_log"; then
  cat "$gimp_log"
  fail "the packaged GIMP plug-in did not enhance the layer (GIMP exit status $status)"
fi
file -b "$result" | grep -q '^PNG image data, 120 x 75,' ||
  fail "GIMP's result is not a 120x75 PNG: $(file -b "$result" 2>&1)"
# The enhancement brightens this photo's layer visibly: its mean value
# (0 to 255) moves by more than a level.
means="$(grep -o 'LUMIVO-MEAN [0-9.]* [0-9.]*' "$gimp_log" | cut -d' ' -f2-)" ||
  fail "GIMP did not report the layer's mean value: $(cat "$gimp_log")"
read -r before after <<<"$means"
awk -v b="$before" -v a="$after" 'BEGIN { d = a - b; exit !(d > 1 || d < -1) }' ||
  fail "the layer's mean value did not change (before $before, after $after)"
echo "layer mean value: before $before, after $after"
echo "OK: both packages checked, unpacked and run"

#!/bin/sh
# Runs the digiKam user-script line as digiKam's batch queue does: $INPUT and
# $OUTPUT replaced by the paths in double quotes, the script run by bash -c.
# Usage: digikam_user_script.sh LUMIVO_CLI SCRIPT
set -eu
cli=$(realpath "$1")
script=$(grep -v '^#' "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" PATH="$(dirname "$cli"):$PATH"
mkdir -m 700 "$work/runtime"
mkdir "$work/My Album" "$work/queue"
{ printf 'P6\n8 8\n255\n'; head -c 192 /dev/urandom; } >"$work/tmp.ppm"
input="$work/My Album/Dad's birthday.jpg"
cjpeg "$work/tmp.ppm" >"$input"
cp "$input" "$work/before.jpg"
for suffix in jpg png; do
    output="$work/queue/BatchTool-a1b2c3.digikamtempfile.$suffix"
    line=$(printf '%s' "$script" | sed "s|\\\$INPUT|\"$input\"|g; s|\\\$OUTPUT|\"$output\"|g")
    /bin/bash -c "$line" || { echo "digikam: the script failed: $line" >&2; exit 1; }
    [ -s "$output" ] || { echo "digikam: no $suffix output" >&2; exit 1; }
done
size=$(djpeg -pnm "$work/queue/BatchTool-a1b2c3.digikamtempfile.jpg" | head -c 20 | sed -n 2p)
[ "$size" = "8 8" ] || { echo "digikam: the JPEG output does not decode" >&2; exit 1; }
head -c 8 "$work/queue/BatchTool-a1b2c3.digikamtempfile.png" | od -An -c | grep -q 'P   N   G' ||
    { echo "digikam: the PNG output is not a PNG" >&2; exit 1; }
cmp -s "$input" "$work/before.jpg" || { echo "digikam: the photo was changed" >&2; exit 1; }
echo "digikam user script: ok"

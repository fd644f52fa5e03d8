#!/bin/sh
# Runs the gThumb script as gThumb does: its command taken from scripts.xml,
# %P and %F replaced by the photo's folder and path quoted for the shell (as
# g_shell_quote quotes), run with sh -c once per photo.
# Usage: gthumb_script.sh LUMIVO_CLI SCRIPTS_XML
set -eu
cli=$(realpath "$1")
command=$(sed -n 's/.*command="\([^"]*\)".*/\1/p' "$2" |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g')
[ -n "$command" ] || { echo "gthumb: no command in $2" >&2; exit 1; }
grep -q 'shell-script="true"' "$2" && grep -q 'for-each-file="true"' "$2" ||
    { echo "gthumb: the script must be a shell script run for each file" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" PATH="$(dirname "$cli"):$PATH"
mkdir -m 700 "$work/runtime"

# 'text' with each ' written as '\''
shell_quote() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
# Replaces %P and %F in the command for one photo; | and & in paths are escaped for sed.
command_for() {
    folder=$(shell_quote "$(dirname "$1")" | sed 's/[\\|&]/\\&/g')
    path=$(shell_quote "$1" | sed 's/[\\|&]/\\&/g')
    printf '%s' "$command" | sed "s|%P|$folder|g; s|%F|$path|g"
}

mkdir -p "$work/Holiday 2024/it's sunny" "$work/Holiday 2024/plain"
{ printf 'P6\n8 8\n255\n'; head -c 192 /dev/urandom; } >"$work/tmp.ppm"
for photo in "$work/Holiday 2024/it's sunny/a & b.jpg" "$work/Holiday 2024/plain/c.jpg"; do
    cjpeg "$work/tmp.ppm" >"$photo"
    sh -c "$(command_for "$photo")" || { echo "gthumb: the script failed for $photo" >&2; exit 1; }
    result="$(dirname "$photo")/lumivo/$(basename "$photo")"
    size=$(djpeg -pnm "$result" | head -c 20 | sed -n 2p)
    [ "$size" = "8 8" ] || { echo "gthumb: $result is missing or does not decode" >&2; exit 1; }
    # Run again on the same photo: the copy is kept, and that is no failure.
    sh -c "$(command_for "$photo")" || { echo "gthumb: a second run failed" >&2; exit 1; }
done
echo "gthumb script: ok"

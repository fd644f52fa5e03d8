#!/bin/sh
# Checks the darktable export target: its syntax with luac, then a run of it
# in Lua 5.4 (darktable's Lua) against a stand-in for darktable's Lua API that
# runs lumivo-cli for real. Usage: darktable_export.sh LUMIVO_CLI SCRIPT
set -eu
cli=$(realpath "$1")
script=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
luac5.4 -p "$script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime" "$work/photos"
{ printf 'P6\n8 8\n255\n'; head -c 192 /dev/urandom; } >"$work/tmp.ppm"
cjpeg "$work/tmp.ppm" >"$work/photos/exported.jpg"
: >"$work/photos/original.nef"
LUA_PATH="$here/?.lua;;" lua5.4 "$here/darktable_export.lua" "$script" "$cli" "$work/photos"
for result in original_lumivo.jpg original_lumivo_2.jpg; do
    size=$(djpeg -pnm "$work/photos/$result" | head -c 20 | sed -n 2p)
    [ "$size" = "8 8" ] || { echo "darktable export: $result does not decode" >&2; exit 1; }
done

#!/bin/sh
# Runs the GNU parallel recipes of docs/batch.md with two local slots on a
# handful of photos and checks every output: the list split into batches
# (through --sshlogin, with the local machine as the "remote" one), and a
# folder tree split into shards.
# Usage: parallel_recipe.sh LUMIVO_CLI
set -eu
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 runtime
PATH="$(dirname "$cli"):$PATH"
export PATH

fail() {
    echo "parallel recipe: $*" >&2
    exit 1
}

# Six tiny JPEG photos in a tree, made from PPM files written here.
photo() {
    mkdir -p "$(dirname "$1")"
    { printf 'P6\n8 8\n255\n'; head -c 192 /dev/urandom; } >"$work/tmp.ppm"
    cjpeg "$work/tmp.ppm" >"$1"
}
for name in a "b c" d; do photo "photos/$name.jpg"; done
for name in e f; do photo "photos/2024/$name.jpg"; done
photo "photos/2024/may/g.jpg"

# Checks that each named output exists and decodes as a JPEG of 8 x 8 pixels.
check_outputs() {
    for output in "$@"; do
        [ -f "$output" ] || fail "missing output $output"
        size=$(djpeg -pnm "$output" | head -c 20 | sed -n 2p)
        [ "$size" = "8 8" ] || fail "$output does not decode as 8 x 8 ($size)"
    done
}

# Recipe 1: one list of photos, lumivo-cli started once per batch of them
# (-X), two batches at a time on "the other machine" (here ":", the local
# one), which shares the file system.
mkdir out-list
find photos -name '*.jpg' -print0 |
    parallel --will-cite -0 -X -j2 --sshlogin 2/: --workdir "$work" \
        lumivo-cli --skip-existing -d out-list --report report-list.jsonl ||
    fail "the list recipe failed"
check_outputs out-list/a.jpg "out-list/b c.jpg" out-list/d.jpg out-list/e.jpg \
    out-list/f.jpg out-list/g.jpg
[ "$(wc -l <report-list.jsonl)" -eq 6 ] || fail "report-list.jsonl does not have 6 lines"

# Recipe 2: a folder tree split into two shards, one per slot, mirrored.
mkdir out-tree
parallel --will-cite -j2 \
    lumivo-cli -r --skip-existing -d out-tree --report report-tree-{}.jsonl --shard {}/2 photos \
    ::: 0 1 || fail "the shard recipe failed"
check_outputs out-tree/a.jpg "out-tree/b c.jpg" out-tree/d.jpg out-tree/2024/e.jpg \
    out-tree/2024/f.jpg out-tree/2024/may/g.jpg
[ "$(cat report-tree-0.jsonl report-tree-1.jsonl | wc -l)" -eq 6 ] ||
    fail "the two shards did not report 6 photos between them"
[ "$(find out-tree -type f | wc -l)" -eq 6 ] || fail "out-tree has other files"

# Run again: everything is skipped.
parallel --will-cite -j2 \
    lumivo-cli -r --skip-existing -d out-tree --report again.jsonl --shard {}/2 photos \
    ::: 0 1 || fail "the resumed shard recipe failed"
[ "$(grep -c '"status":"skipped"' again.jsonl)" -eq 6 ] || fail "a resumed run redid photos"
echo "parallel recipe: ok"

#!/bin/sh
# Shotwell offers in "Open With" (and as its external editor) the applications
# whose desktop entries declare the photo's MIME type, and starts them with
# the photo's path in place of the entry's %f or %F. This checks that Lumivo's
# desktop entry is valid and qualifies for the photo types Shotwell manages.
# Usage: shotwell_open_with.sh DESKTOP_FILE
set -eu
entry=$1
fail() {
    echo "shotwell: $*" >&2
    exit 1
}
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case " $exec_line " in
*" %f "* | *" %F "*) ;;
*) fail "Exec=$exec_line takes no file (%f or %F)" ;;
esac
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in image/jpeg image/png image/tiff image/webp; do
    case ";$mime" in
    *";$type;"*) ;;
    *) fail "MimeType does not list $type" ;;
    esac
done
grep -q '^NoDisplay=true' "$entry" && fail "the entry is hidden from application lists"
echo "shotwell open with: ok"

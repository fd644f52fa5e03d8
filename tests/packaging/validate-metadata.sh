#!/usr/bin/env bash
# validate-metadata.sh metainfo FILE SCREENSHOT_DIR | desktop FILE
#
# Runs the validator a software centre or distribution runs on the file and
# fails on anything above a pedantic note. For the metadata it also checks that
# every screenshot it names is in the repository as a PNG picture (the files
# published at those addresses). Exit status 77: the validator is not installed.
set -euo pipefail

kind="$1"
file="$2"

case "$kind" in
  metainfo)
    screenshots="$3"
    if ! command -v appstreamcli >/dev/null; then
      echo "SKIP: appstreamcli is not installed (Debian package appstream)"
      exit 77
    fi
    status=0
    report="$(appstreamcli validate --pedantic --no-net --no-color "$file" 2>&1)" || status=$?
    echo "$report"
    if [ "$status" -ne 0 ]; then
      echo "FAIL: appstreamcli exited with status $status"
      exit 1
    fi
    # E: errors, W: warnings; I: infos and P: pedantic notes are allowed, except
    # the two that a software centre acts on: an upper-case ID and a missing
    # content rating or release.
    if grep -E '^(E|W):' <<<"$report"; then
      echo "FAIL: the validator reports errors or warnings"
      exit 1
    fi
    if grep -E 'cid-contains-uppercase-letter|content-rating-missing|releases-info-missing' <<<"$report"; then
      echo "FAIL: the validator reports a problem a software centre acts on"
      exit 1
    fi
    mapfile -t images < <(grep -o '<image[^>]*>[^<]*</image>' "$file" | sed 's/<[^>]*>//g')
    if [ "${#images[@]}" -eq 0 ]; then
      echo "FAIL: the metadata names no screenshot"
      exit 1
    fi
    for url in "${images[@]}"; do
      picture="$screenshots/$(basename "$url")"
      if ! head -c 8 "$picture" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'; then
        echo "FAIL: screenshot $url: $picture is missing or not a PNG picture"
        exit 1
      fi
    done
    echo "OK: $file and its ${#images[@]} screenshots"
    ;;
  desktop)
    if ! command -v desktop-file-validate >/dev/null; then
      echo "SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)"
      exit 77
    fi
    # It prints nothing for a clean file; hints and warnings count as failures.
    report="$(desktop-file-validate "$file" 2>&1)" || { echo "$report"; exit 1; }
    if [ -n "$report" ]; then
      echo "$report"
      echo "FAIL: desktop-file-validate reports problems"
      exit 1
    fi
    echo "OK: $file"
    ;;
  *)
    echo "usage: $0 metainfo FILE SCREENSHOT_DIR | desktop FILE" >&2
    exit 2
    ;;
esac

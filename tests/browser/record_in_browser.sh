#!/usr/bin/env bash
# The record of a write as a real browser shows and prints it: krvctl report makes the page from a service
# log, in Polish and in English; headless Chromium prints each to PDF and takes a screenshot of it. The
# PDF must be one A4 page. The PDFs, their pages as pictures and the screenshots go to OUT_DIR to be
# looked at.
#   record_in_browser.sh KRVCTL OUT_DIR
set -euo pipefail

krvctl="$1"
out="$2"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# krvctl keeps its service log beside itself when its folder may be written: a copy in a folder of its own.
cp "$krvctl" "$work/krvctl"
factory=01020000000070C20000A04100507D4404000400F401F4014B52562D5445535400000000000000003412EFBEADDE040302010000000000000000000000000000
# Upper range value 10, the tag 'Pompa <P-7> & "B' (16 characters, markup that must be escaped).
written=01020000000070C20000204100507D4404000400F401F401506F6D7061203C502D373E20262022423412EFBEADDE040302010000000000000000000000000000
fingerprint=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
{
  printf 'time,serial number,device type,model,before,written,result,computer,user,program version,fingerprint\r\n'
  printf '2026-12-15T08:03:07+01:00,61001,13024,KRV-61,%s,%s,verified,BENCH-2,anna.kowalska,1.1,%s\r\n' \
    "$factory" "$written" "$fingerprint"
} >"$work/KRV-service-log.csv"

status=0
for lang in pl en; do
  page="$work/record-$lang.html"
  "$work/krvctl" report 61001 --lang "$lang" -o "$page" >/dev/null
  # One browser a picture; a private profile, no sandbox (the suite may run as root), bounded in time.
  browse() {
    timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions \
      --user-data-dir="$work/profile-$lang" "$@" "file://$page" >/dev/null 2>&1
  }
  browse --no-pdf-header-footer --print-to-pdf="$out/record-$lang.pdf"
  browse --hide-scrollbars --window-size=794,1123 --screenshot="$out/record-$lang.png"
  pages="$(pdfinfo "$out/record-$lang.pdf" | sed -n 's/^Pages: *//p')"
  size="$(pdfinfo "$out/record-$lang.pdf" | sed -n 's/^Page size: *//p')"
  echo "record-$lang.pdf: $pages page(s), $size"
  if [ "$pages" != 1 ]; then
    echo "record-$lang.pdf has $pages pages, not one" >&2
    status=1
  fi
  case "$size" in
    *"(A4)") ;;
    *) echo "record-$lang.pdf is not A4: $size" >&2; status=1 ;;
  esac
  pdftoppm -png -r 70 -singlefile "$out/record-$lang.pdf" "$out/record-$lang-pdf"
  [ -s "$out/record-$lang.png" ] || { echo "no screenshot of record-$lang.html" >&2; status=1; }
done
exit "$status"

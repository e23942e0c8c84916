#!/usr/bin/env bash
# Printing through a cups-pdf queue: tests/helpers/print_pdf.exe prints its jobs through File > Print to
# the queue that scripts/env.sh (start_pdf_printer) set up for the run, and the PDF files that come out
# are read back with poppler's tools: the pages asked for, the header (path and date), the footers, and
# a page's background colour. Exits 77 (skipped) when the run has no PDF queue.
#   check_print_pdf.sh EMULATOR TESTS_FOLDER
set -uo pipefail
helper=$2/print_pdf.exe
if [ -z "${ORVANE_PDF_PRINTER:-}" ] || [ -z "${ORVANE_PDF_OUT:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "no PDF printer in this run (scripts/test.sh starts one): skipped"
  exit 77
fi
for tool in pdfinfo pdftotext pdftoppm lpstat; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$ORVANE_PDF_OUT
rm -f "$out"/*.pdf

fail=0
check() {   # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi
}

"$(dirname "$0")/../../scripts/wine-run.sh" "$helper" "$ORVANE_PDF_PRINTER" "$(winepath -w "$work")" </dev/null
check "the helper sent every job and found the screen as before" test $? -eq 0

# The spooler and cups-pdf take seconds per job: wait until the queue is empty and three files are there.
for _ in $(seq 240); do
  n=$(find "$out" -name '*.pdf' | wc -l)
  if [ "$n" -ge 3 ] && [ -z "$(lpstat -h "$CUPS_SERVER" -o 2>/dev/null)" ]; then break; fi
  sleep 0.5
done
sleep 1
pdf_of() { find "$out" -name "*$1*.pdf" | head -1; }

pages=$(pdf_of pages)
check "the pages job became a PDF" test -n "$pages"
if [ -n "$pages" ]; then
  check "pages 2 to 4 of five are three pages" test "$(pdfinfo "$pages" | sed -n 's/^Pages: *//p')" = 3
  pdftotext -layout "$pages" "$work/pages.txt"
  # The text of page N of the PDF, with runs of blanks made one.
  page_text() { pdftotext -layout -f "$1" -l "$1" "$pages" - | tr -s ' '; }
  expect_path=$(sed -n 1p "$work/pages.expect" | tr -d '\r')
  date1=$(sed -n 2p "$work/pages.expect" | tr -d '\r')
  date2=$(sed -n 3p "$work/pages.expect" | tr -d '\r')
  for n in 1 2 3; do
    text=$(page_text "$n")
    check "page $n has the footer \"Page $((n + 1))\"" grep -q "Page $((n + 1))\$" <<<"$text"
    check "page $n has the file in its header" grep -qF "$expect_path" <<<"$text"
    check "page $n has the date in its header" grep -qF -e "$date1" -e "$date2" <<<"$text"
  done
  check "page 1 and page 5 were not printed" bash -c "! grep -qE 'Page (1|5)\$' '$work/pages.txt'"
  check "the text of page 2 begins the second page" grep -q "Line [0-9]* of the pages document" <<<"$(page_text 1)"
  check "the first line was not printed" bash -c "! grep -q 'Line 1 of the pages' '$work/pages.txt'"
fi

# The colour of page 1 right of the text of its first lines, from a coarse rendering (A4 at 20 dpi).
middle_colour() {
  pdftoppm -f 1 -l 1 -r 20 -png "$1" "$work/page" >/dev/null 2>&1 || return 1
  local png
  png=$(ls "$work"/page*.png | head -1)
  convert "$png" -crop 1x1+100+40 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
  rm -f "$work"/page*.png
}
auto=$(pdf_of auto-dark)
screen=$(pdf_of screen-dark)
check "the dark jobs became PDFs" test -n "$auto" -a -n "$screen"
if [ -n "$auto" ] && [ -n "$screen" ]; then
  colour=$(middle_colour "$auto")
  check "\"Automatic\" prints a dark theme on white ($colour)" test "$colour" = "255,255,255"
  colour=$(middle_colour "$screen")
  IFS=, read -r r g b <<<"$colour"
  check "\"As on screen\" prints the dark background ($colour)" test "$((r + g + b))" -lt 200
fi
exit $fail

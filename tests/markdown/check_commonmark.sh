#!/usr/bin/env bash
# MarkdownToHtml against reference renderers, with raw HTML and images on and the other options off:
# every example of the CommonMark spec (npm commonmark-spec, its expected HTML), random texts of
# emphasis, brackets, links and code spans (npm commonmark), and tables, strikethrough and bare URLs
# (Debian's cmark-gfm). tests/markdown/fixtures/html_compare.js writes the cases, normalises both
# sides and lists the cases that differ by design.
#   check_commonmark.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
here=$(cd "$(dirname "$0")" && pwd)
npm=${ORVANE_DEPS:-/var/cache/orvane-deps}/npm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
node "$here/fixtures/html_compare.js" write "$npm" "$work"
for set in spec generated gfm; do
  "$emulator" "$tests/markdown_tool.exe" ri "$(win "$work/$set")" "$(win "$work/$set")"
done
node "$here/fixtures/html_compare.js" compare "$npm" "$work"

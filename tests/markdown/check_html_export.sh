#!/usr/bin/env bash
# The exported HTML page for the built-in light and dark themes: it parses with npm parse5 without a
# single error and its embedded sheet passes npm css-tree's validator.
#   check_html_export.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
here=$(cd "$(dirname "$0")" && pwd)
npm=${ORVANE_DEPS:-/var/cache/orvane-deps}/npm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
"$emulator" "$tests/html_export_tool.exe" "$(win "$work")"
node "$here/fixtures/html_export_check.js" "$npm" "$work/light.html" "$work/dark.html"
node "$here/fixtures/css_validate.js" "$npm" "$work/light.css" "$work/dark.css"

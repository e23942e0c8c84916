#!/usr/bin/env bash
# The preview page's style sheets for the built-in light and dark themes: byte for byte as rebuilt from
# the theme by tests/markdown/fixtures/page_css.py, and valid by npm css-tree
# (tests/markdown/fixtures/css_validate.js), also with a font setting that tries to leave its string.
#   check_page_css.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
here=$(cd "$(dirname "$0")" && pwd)
npm=${ORVANE_DEPS:-/var/cache/orvane-deps}/npm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
mkdir "$work/plain" "$work/hostile"
"$emulator" "$tests/page_css_tool.exe" "$(win "$work/plain")"
"$emulator" "$tests/page_css_tool.exe" "$(win "$work/hostile")" 'Evil", serif}</style><script>x()</script>\'
for set in plain hostile; do
  python3 "$here/fixtures/page_css.py" "$work/$set" light dark
  node "$here/fixtures/css_validate.js" "$npm" "$work/$set"/*.css
done
if grep -l '</' "$work"/*/*.css; then echo "markup in a style sheet"; exit 1; fi

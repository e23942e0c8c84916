#!/usr/bin/env bash
# The preview page script in a real browser engine: Debian's chromium, driven by npm puppeteer-core from
# node's test runner, is served exactly the status, headers and bytes that the program's virtual host
# answers (written by preview_host_tool under Wine), with a stand-in for the WebView2 host object.
#   check_page_script.sh EMULATOR TESTS_FOLDER
# With ORVANE_PAGE_SHOTS set to a folder, also writes the sample page in the light and dark theme there.
set -euo pipefail
emulator=$1
tests=$2
here=$(cd "$(dirname "$0")" && pwd)
npm=${ORVANE_DEPS:-/var/cache/orvane-deps}/npm
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "chromium is missing (scripts/setup.sh installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }

# The assets as the build places them beside the program.
katex=$npm/katex-0.16.11/node_modules/katex/dist
mkdir -p "$work/assets/fonts" "$work/answers" "$work/doc"
cp "$katex/katex.min.js" "$katex/katex.min.css" "$npm/mermaid-11.4.1/node_modules/mermaid/dist/mermaid.min.js" \
   "$work/assets/"
cp "$katex"/fonts/*.woff2 "$work/assets/fonts/"
cp "$here/fixtures/page_image.png" "$work/doc/pic.png"

origin=https://orvane.preview
{
  echo "$origin/index.html"
  echo "$origin/page.js"
  echo "$origin/favicon.ico"   # the browser asks for it by itself
  for f in katex.min.js katex.min.css mermaid.min.js; do echo "$origin/assets/$f"; done
  for f in "$work"/assets/fonts/*.woff2; do echo "$origin/assets/fonts/$(basename "$f")"; done
  # the document's image, as the page's base address names it
  echo "$origin/file/Z${work}/doc/pic.png"
} > "$work/addresses.txt"
"$emulator" "$tests/preview_host_tool.exe" "$(win "$work/answers")" "$(win "$work/assets")" \
  "$(win "$work/doc/a.md")" "$(win "$work/addresses.txt")"

ORVANE_ANSWERS=$work/answers ORVANE_NPM=$npm ORVANE_CHROMIUM=$chromium ORVANE_DOC_BASE="$origin/file/Z${work}/doc/" \
  ORVANE_SCROLL_TABLE=$here/../data/markdown/scroll_marks.txt \
  node --test --test-reporter=spec "$here/fixtures/page_script.test.mjs"

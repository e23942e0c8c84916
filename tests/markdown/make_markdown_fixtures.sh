#!/usr/bin/env bash
# Builds the reference fixtures of the Markdown tests with tools of the build machine (installed by
# scripts/setup.sh): the block structure of the CommonMark spec's examples as npm's commonmark parses
# them, and the tables of tests/markdown/fixtures/tables.txt as Debian's cmark-gfm parses them.
#   make_markdown_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
deps=${ORVANE_DEPS:-/var/cache/orvane-deps}
py=/usr/bin/python3
[ -x "$py" ] || py=python3
rm -rf "$out"
mkdir -p "$out"
node "$here/fixtures/commonmark_blocks.js" "$out/commonmark.json" \
  "$deps/npm/commonmark-spec-0.31.2/node_modules/commonmark-spec" "$deps/npm/commonmark-0.31.2/node_modules/commonmark"
"$py" "$here/fixtures/table_reference.py" "$here/fixtures/tables.txt" "$out/tables.json"

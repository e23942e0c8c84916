#!/usr/bin/env bash
# Builds the reference fixtures of the symbol scanner with Debian's universal-ctags: real C sources
# and headers (Lua 5.4 from the dependency cache, zlib's and the C library's headers), a small C file
# of our own with lines that only look like definitions (fixtures/symbols), and Python's json package,
# each copied beside a file "<name>.tags" of "line<TAB>name" lines, the definitions ctags finds in it.
#   make_symbols_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
deps=${ORVANE_DEPS:-/var/cache/orvane-deps}
rm -rf "$out"
mkdir -p "$out/c" "$out/python"

lua=$(ls -d "$deps"/src/lua5.4-*/lua5.4-*/src 2>/dev/null | head -n 1)
[ -n "$lua" ] || { echo "No Lua 5.4 sources under $deps/src" >&2; exit 1; }
for f in lapi.c lstate.c lstrlib.c ltable.c lauxlib.c lvm.c lua.h lauxlib.h; do
  cp "$lua/$f" "$out/c/$f"
done
for f in zlib.h stdio.h string.h; do
  cp "/usr/include/$f" "$out/c/$f"
done
cp "$here"/fixtures/symbols/*.c "$out/c/"
json=$(python3 -c 'import json, os; print(os.path.dirname(json.__file__))')
for f in __init__.py decoder.py encoder.py scanner.py tool.py; do
  cp "$json/$f" "$out/python/$f"
done

for f in "$out"/c/* "$out"/python/*; do
  case $f in *.tags) continue ;; esac
  ctags -x --sort=no --_xformat='%n	%N' --kinds-C=+p --language-force="$(case $f in *.py) echo Python ;; *) echo C ;; esac)" \
    "$f" > "$f.tags"
done

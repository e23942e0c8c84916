#!/usr/bin/env bash
# The preview page protocol against native JSON readers: every message that the writer makes is read back
# by Python's json (tests/markdown/fixtures/preview_messages.py), and the flat reader answers as
# node's JSON.parse on generated objects (tests/markdown/fixtures/preview_fields.js).
#   check_preview_json.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
python3 "$here/fixtures/preview_messages.py" write "$work/texts.txt"
"$emulator" "$tests/preview_json_tool.exe" write "$(win "$work/texts.txt")" "$(win "$work/messages.txt")"
python3 "$here/fixtures/preview_messages.py" check "$work/messages.txt"
node "$here/fixtures/preview_fields.js" write "$work/objects.txt"
"$emulator" "$tests/preview_json_tool.exe" read "$(win "$work/objects.txt")" "$(win "$work/fields.txt")"
node "$here/fixtures/preview_fields.js" check "$work/objects.txt" "$work/fields.txt"

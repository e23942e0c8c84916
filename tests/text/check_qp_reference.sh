#!/usr/bin/env bash
# Orvane's quoted-printable encoding read back by Python's quopri and by qprint -d: random texts with
# long lines, trailing blanks, tabs, "=", bytes from 128 up and LF or CR LF line breaks must decode to
# themselves (the line breaks come back as CR LF), and no encoded line may be longer than 76 characters.
#   check_qp_reference.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side (winepath would start Wine for every name).
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
python3 - "$work" <<'PY'
import random, sys
rng = random.Random(4848)
pieces = [b"word", b" ", b"  ", b"\t", b"=", b"=3D", b"\xc3\xa9", b"\xff", b"\x00", b".", b"\n", b"\r\n",
          b"x" * 90, b" \n", b"\t\r\n", b"~!", bytes(range(1, 32)).replace(b"\r", b"").replace(b"\n", b"")]
for n in range(6):
    text = b"".join(rng.choice(pieces) for _ in range(3000 + n))
    open(f"{sys.argv[1]}/in{n}.txt", "wb").write(text)
PY
for input in "$work"/in*.txt; do
  encoded=${input%.txt}.qp
  "$emulator" "$tests/codec_tool.exe" qp-encode "$(win "$input")" "$(win "$encoded")"
  # Line breaks aside: the input's LF comes back as CR LF.
  python3 - "$input" "$encoded" <<'PY'
import quopri, subprocess, sys
original = open(sys.argv[1], "rb").read().replace(b"\r\n", b"\n")
encoded = open(sys.argv[2], "rb").read()
too_long = [line for line in encoded.split(b"\r\n") if len(line) > 76]
assert not too_long, f"{sys.argv[2]}: lines over 76 characters: {too_long[:2]}"
assert b"\n" not in encoded.replace(b"\r\n", b""), f"{sys.argv[2]}: a line break other than CR LF"
by_quopri = quopri.decodestring(encoded).replace(b"\r\n", b"\n")
assert by_quopri == original, f"{sys.argv[1]}: quopri decodes something else"
by_qprint = subprocess.run(["qprint", "-d"], input=encoded, capture_output=True, check=True).stdout
assert by_qprint.replace(b"\r\n", b"\n") == original, f"{sys.argv[1]}: qprint -d decodes something else"
PY
done
echo "quoted-printable: $(ls "$work"/in*.txt | wc -l) texts read back by quopri and qprint -d"

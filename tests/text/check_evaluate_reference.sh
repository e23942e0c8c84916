#!/usr/bin/env bash
# Orvane's expression evaluator against lua5.4 itself, and its number reader against printf and bc:
# - random arithmetic expressions give what print(string.format("%.15g", EXPR)) prints;
# - numbers written in decimal, hexadecimal (with and without "0x"), octal and binary, negative ones
#   included, read back to the value printf '%u %X %o' and bc with obase=2 write.
#   check_evaluate_reference.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux side (winepath would start Wine for every name).
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
tool() { "$emulator" "$tests/format_tool.exe" "$@"; }
python3 - "$work/expressions.txt" <<'PY'
import random, sys
rng = random.Random(4950)
def operand(depth):
    if depth > 2 or rng.random() < 0.4:
        return rng.choice([str(rng.randrange(1, 1000)), f"{rng.randrange(1, 100)}.{rng.randrange(100)}",
                           "math.pi", "math.sqrt(%d)" % rng.randrange(1, 50), "(-%d)" % rng.randrange(1, 9)])
    a, b = operand(depth + 1), operand(depth + 1)
    op = rng.choice(["+", "-", "*", "/", "%", "//", "^"])
    if op == "^": b = str(rng.randrange(0, 4))
    if op in ("/", "%", "//"): b = str(rng.randrange(1, 30))
    return f"({a} {op} {b})"
lines = [operand(0) for _ in range(300)] + ["2^10", "1/3", "7 // 2", "-7 % 3", "2^53 + 1", "1e15 / 7", "math.huge",
                                          "0.1+0.2", "1/8", "'10'", "1/0", "'1e2'", "-1/0"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
{
  while IFS= read -r expression; do
    printf 'print(string.format("%%.15g", %s))\n' "$expression"
  done <"$work/expressions.txt"
} >"$work/reference.lua"
lua5.4 "$work/reference.lua" >"$work/expected.txt"

python3 - "$work/numbers.txt" "$work/values.txt" <<'PY'
import random, sys
rng = random.Random(4951)
texts, values = [], []
for _ in range(150):
    v = rng.choice([rng.randrange(10), rng.randrange(2**16), rng.randrange(2**40), rng.randrange(2**63)])
    form = rng.randrange(6)
    if form == 0: text = str(v)
    elif form == 1: text = "0x%x" % v
    elif form == 2: text = "0X%X" % v
    elif form == 3: text = "0b" + bin(v)[2:]
    elif form == 4: text = "0o%o" % v
    else: text = "-" + str(v)
    if form == 5: v = -v
    texts.append(text); values.append(str(v))
texts += ["ff", "FF", "1e5", "-1", "0X1F"]
values += ["255", "255", str(0x1e5), "-1", "31"]
open(sys.argv[1], "w").write("\n".join(texts) + "\n")
open(sys.argv[2], "w").write("\n".join(values) + "\n")
PY
# bc writes the binary form of every value in one run, a line each (no line is broken at that length).
mapfile -t values <"$work/values.txt"
unsigned=()
for value in "${values[@]}"; do printf -v u '%u' "$value"; unsigned+=("$u"); done
mapfile -t binary < <({ echo "obase=2"; printf '%s\n' "${unsigned[@]}"; } | BC_LINE_LENGTH=0 bc)
[ "${#binary[@]}" = "${#values[@]}" ] || { echo "bc wrote ${#binary[@]} lines for ${#values[@]} values" >&2; exit 1; }
for i in "${!values[@]}"; do
  printf '%s %X %o %s\n' "${unsigned[i]}" "${values[i]}" "${values[i]}" "${binary[i]}"
done >"$work/bases_expected.txt"
# The evaluator and the number reader in one run of the tool.
printf 'evaluate\t%s\t%s\nnumber\t%s\t%s\n' "$(win "$work/expressions.txt")" "$(win "$work/got.txt")" \
  "$(win "$work/numbers.txt")" "$(win "$work/bases_got.txt")" >"$work/list.txt"
tool batch "$(win "$work/list.txt")"
diff -u "$work/expected.txt" "$work/got.txt" >&2 || { echo "the evaluator differs from lua5.4" >&2; exit 1; }
diff -u "$work/bases_expected.txt" "$work/bases_got.txt" >&2 || { echo "the number reader differs from printf and bc" >&2; exit 1; }
echo "evaluation: $(wc -l <"$work/expressions.txt") expressions agree with lua5.4, $(wc -l <"$work/numbers.txt") numbers with printf and bc"

#!/usr/bin/env bash
# Orvane's JSON and XML formatting against Python's json and xmllint, on generated documents:
# - Format JSON with a unit of N spaces equals python3 -m json.tool --indent N --no-ensure-ascii, and
#   both, like the minified text, load to the input's value;
# - Format XML and Minify XML of element-only documents leave the same document: xmllint --noblanks,
#   then --c14n, of input and output are equal;
# - Format XML of documents with mixed content, CDATA sections and preserved space, whose markup is
#   already written as xmllint writes it, is xmllint --format's output byte for byte: the text inside
#   such elements stays as it is.
#   check_format_reference.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool() { "$emulator" "$tests/format_tool.exe" "$@"; }
# Wine's drive Z: is the root of the Linux side; winepath would start Wine for every name, and under a
# heavy load now and then prints nothing.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
python3 - "$work" <<'PY'
import json, random, sys
rng = random.Random(4949)
words = ["a", "key", "x y", "caf\u00e9", "\u65e5\u672c", "quote \" and \\ slash", "tab\tnew\nline", "{[:,]}", ""]
def value(depth):
    kind = rng.randrange(9 if depth < 4 else 5)
    if kind == 0: return rng.randrange(-10**6, 10**6)
    if kind == 1: return rng.choice([0.5, -2.25, 1e-7, 3.14159, 1e21])
    if kind == 2: return rng.choice(words)
    if kind == 3: return rng.choice([True, False, None])
    if kind == 4: return rng.randrange(10**12)
    if kind in (5, 6): return [value(depth + 1) for _ in range(rng.randrange(4))]
    return {rng.choice(words) + str(i): value(depth + 1) for i in range(rng.randrange(4))}
for n in range(12):
    v = {"root": value(0), "list": [value(1) for _ in range(3)]}
    layout = [dict(), dict(indent=3), dict(indent="\t"), dict(separators=(" , ", " :  "))][n % 4]
    open(f"{sys.argv[1]}/doc{n}.json", "w", encoding="utf-8", newline="\r\n" if n % 3 == 0 else "\n").write(
        json.dumps(v, ensure_ascii=False, **layout))
def element(depth):
    name = rng.choice(["a", "b", "item", "x:y"])
    attrs = "".join(f' k{i}="{rng.choice(["1", "a > b", "it&apos;s"])}"' for i in range(rng.randrange(3)))
    kind = rng.randrange(4 if depth < 4 else 2)
    if kind == 0: return f"<{name}{attrs}/>"
    if kind == 1: return f"<{name}{attrs}>{rng.choice(['text', 'two words', 'caf&#233;', '1 &lt; 2'])}</{name}>"
    inner = "".join(element(depth + 1) + rng.choice(["", "\n", "  ", "\n\t"]) for _ in range(rng.randrange(1, 4)))
    return f"<{name}{attrs}>{rng.choice(['', chr(10) + '  '])}{inner}</{name}>"
for n in range(10):
    head = '<?xml version="1.0" encoding="UTF-8"?>\n' if n % 2 else ""
    comment = "<!-- a comment -->\n" if n % 3 == 0 else ""
    open(f"{sys.argv[1]}/doc{n}.xml", "w", encoding="utf-8").write(
        head + comment + '<root xmlns:x="urn:x">' + element(0) + element(1) + "</root>\n")
PY
python3 - "$work" <<'PY'
import sys
docs = [
    '<r><p>Hello <b>big</b>world</p><q/></r>',
    '<doc><title>A  title </title><body><p>One <em>two</em> three.</p><p>Four</p></body></doc>',
    '<r><pre xml:space="preserve">  line one\n  <b>two</b>\n</pre><c><![CDATA[ a < b ]]></c><d>x<![CDATA[y]]>z</d></r>',
    '<r><!-- note --><a><b><c>deep text</c></b></a><?pi data?></r>',
    '<r><p>a &amp; b <i>c</i></p><e/></r>',
    '<r>\n    <a>1</a>\n      <b k="v"/>\n  <m>  <i>x</i>  <j>y</j>  </m>\n</r>',
    '<r><list><item>one</item><item><b>two</b> and more</item></list></r>',
]
for n, doc in enumerate(docs):
    open(f"{sys.argv[1]}/mixed{n}.xml", "w", encoding="utf-8").write('<?xml version="1.0"?>\n' + doc + "\n")
PY
# Every document goes through the formatters in one run of the tool (a start of Wine takes longer than
# all the formatting): a line of the list a command, its words separated by tabs. All files are in $work.
# (The inputs are listed before any output, which would match the same names, is written.)
json_inputs=("$work"/doc*.json) xml_inputs=("$work"/doc*.xml) mixed_inputs=("$work"/mixed*.xml)
w=$(win "$work")
for input in "${json_inputs[@]}"; do
  name=${input##*/}
  stem=${name%.json}
  for unit in 1 2 4; do
    printf 'json-pretty\t%s\t%s\\%s\t%s\\%s\n' "$unit" "$w" "$name" "$w" "$stem.$unit.out"
  done
  printf 'json-minify\t%s\\%s\t%s\\%s\n' "$w" "$name" "$w" "$stem.min"
done >"$work/list.txt"
for input in "${xml_inputs[@]}"; do
  name=${input##*/}
  for style in pretty minify; do
    printf 'xml-%s\t%s\\%s\t%s\\%s\n' "$style" "$w" "$name" "$w" "${name%.xml}.$style.xml"
  done
done >>"$work/list.txt"
for input in "${mixed_inputs[@]}"; do
  name=${input##*/}
  printf 'xml-pretty\t%s\\%s\t%s\\%s\n' "$w" "$name" "$w" "${name%.xml}.out"
done >>"$work/list.txt"
tool batch "$(win "$work/list.txt")"
# The JSON documents in one Python: json.tool's own command line, run in this process with the same
# arguments as "python3 -m json.tool --indent UNIT --no-ensure-ascii IN", writes the reference to a file.
python3 - "${json_inputs[@]}" <<'PY'
import json, json.tool, sys
for path in sys.argv[1:]:
    stem = path[:-len(".json")]
    for unit in (1, 2, 4):
        out, ref = f"{stem}.{unit}.out", f"{stem}.{unit}.ref"
        sys.argv = ["json.tool", "--indent", str(unit), "--no-ensure-ascii", path, ref]
        json.tool.main()
        reference = open(ref, "rb").read().rstrip(b"\n")
        ours = open(out, "rb").read()
        assert ours == reference, f"{out}: json.tool formats otherwise\n{ours[:300]!r}\n{reference[:300]!r}"
    original = json.load(open(path, encoding="utf-8"))
    for other in (f"{stem}.2.out", f"{stem}.min"):
        assert json.load(open(other, encoding="utf-8")) == original, f"{other} loads to another value"
    minified = open(f"{stem}.min", "rb").read()
    assert b"\n" not in minified.replace(b"\\n", b""), f"{stem}.min: a line break in the minified text"
PY
c14n() { xmllint --noblanks "$1" | xmllint --c14n -; }
for input in "${xml_inputs[@]}"; do
  c14n "$input" >"${input%.xml}.c14n"
  for style in pretty minify; do
    out=${input%.xml}.$style.xml
    cmp -s "${input%.xml}.c14n" <(c14n "$out") || { echo "$out: another document than $input" >&2; cat "$out" >&2; exit 1; }
  done
done
for input in "${mixed_inputs[@]}"; do
  out=${input%.xml}.out
  # xmllint ends its output with a line break; Format XML writes none after the last line.
  cmp -s <(xmllint --format "$input") <(cat "$out"; echo) ||
    { echo "$out: not what xmllint --format makes of $input" >&2; diff <(xmllint --format "$input") <(cat "$out"; echo) >&2; exit 1; }
done
echo "formatting: ${#json_inputs[@]} JSON and $((${#xml_inputs[@]} + ${#mixed_inputs[@]})) XML documents agree with json.tool and xmllint"

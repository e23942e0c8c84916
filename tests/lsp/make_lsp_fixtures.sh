#!/usr/bin/env bash
# Makes the reference fixtures of the language-server message tests with Python:
# - uris.txt: "path<TAB>uri" lines, the URI made with urllib.parse.quote(path, safe="/:-._~") of drive
#   and UNC paths with spaces, "#", "%", punctuation and non-ASCII letters;
# - offsets.txt: "line<TAB>units:byte units:byte ..." lines, the byte offset of a UTF-16 position in a
#   line with characters outside the Basic Multilingual Plane, from Python's UTF-16 encoding.
#   make_lsp_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys, urllib.parse
out = sys.argv[1]
rng = random.Random(1106)

pieces = ["a", "Z", "src", "my file", "x#y", "100%", "50%25", "caf\u00e9", "\u00c5ngstr\u00f6m", "\u65e5\u672c\u8a9e",
          "\u0416\u0443\u043a", "na\u00efve", "a+b", "x&y=z", "(1)", "[v2]", "it's", "a,b;c", "@home", "$tmp", "!",
          "-._~", "~user", "\U0001F600 smile", "..", ".", "a b  c", "tab\u00a0nbsp"]
def name():
    return "".join(rng.choice(pieces) for _ in range(rng.randint(1, 3)))
with open(f"{out}/uris.txt", "w", encoding="utf-8", newline="\n") as f:
    for n in range(400):
        segments = [name() for _ in range(rng.randint(0, 4))]
        if n % 5 == 0:
            server = rng.choice(["srv", "build-01", "files.example", "NAS"])
            path = "\\\\" + server + "\\" + "\\".join([rng.choice(["share", "pub$", "Data"])] + segments)
            uri = "file://" + urllib.parse.quote(path.replace("\\", "/")[2:], safe="/:-._~")
        else:
            drive = rng.choice("CDEZcd") + ":"
            path = drive + "\\" + "\\".join(segments)
            uri = "file:///" + urllib.parse.quote(path.replace("\\", "/"), safe="/:-._~")
        f.write(f"{path}\t{uri}\n")

chars = ["a", "Z", " ", "\u00e9", "\u00df", "\u0416", "\u20ac", "\u65e5", "\uffe0", "\U0001F600", "\U00010348",
         "\U0001D11E", "\U0010FFFD"]
with open(f"{out}/offsets.txt", "w", encoding="utf-8", newline="\n") as f:
    for _ in range(200):
        line = "".join(rng.choice(chars) for _ in range(rng.randint(0, 24)))
        total = len(line.encode("utf-16-le")) // 2
        pairs = []
        for units in sorted({rng.randint(0, total + 3) for _ in range(8)} | {0, total, total + 1}):
            # The longest run of whole characters whose UTF-16 length is at most `units`.
            taken = 0
            while taken < len(line) and len(line[:taken + 1].encode("utf-16-le")) // 2 <= units:
                taken += 1
            pairs.append(f"{units}:{len(line[:taken].encode('utf-8'))}")
        f.write(line + "\t" + " ".join(pairs) + "\n")
PY

#!/usr/bin/env bash
# Builds the reference fixtures of the large-file reading tests on the build machine:
#  - a text with CR, LF and CR LF line breaks mixed, in several encodings written by iconv: "<name>.bin",
#    iconv's own UTF-8 reading of those bytes "<name>.utf8", and Python's count of their line breaks
#    "<name>.count";
#  - every two-byte and every four-byte BMP code of GB18030 and a few four-byte codes above the BMP
#    ("gb18030-codes.bin") with Python's decoding of them in UTF-16 LE ("gb18030-codes.utf16");
#  - files slightly above 1 MiB in each family of formats that opening tells apart ("format-<name>"), each
#    with iconv's UTF-8 reading of its text after the byte-order mark ("format-<name>.utf8"). `file` must
#    name their encoding and iconv must read every text back to the same bytes, or no fixture is made;
#    two of them (ASCII and UTF-16 LE) end every line in CR LF, one of which straddles the first megabyte's end.
#   make_large_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out" <<'PY'
import re, subprocess, sys
out = sys.argv[1]

# Lines end in every way, with empty lines, CR CR LF, and a lone CR at the very end.
breaks = ["\r\n", "\n", "\r", "\n", "\r\n", "\r\r\n", "\n\n", "\r"]
def text(lines, copies):
    body = "".join(line + breaks[i % len(breaks)] for i, line in enumerate(lines * copies))
    return body
everything = [
    "Large-file sample", "Deutsch: Grüße aus Köln, ß und Ä Ö Ü", "Français: déjà vu, œuvre, « guillemets »",
    "Русский: Съешь же ещё этих мягких французских булок", "Ελληνικά: Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
    "日本語: いろはにほへと　ちりぬるを　ｶﾀｶﾅ", "中文: 我能吞下玻璃而不伤身体。繁體字：臺灣",
    "한국어: 다람쥐 헌 쳇바퀴에 타고파", "Symbols: € ™ ∑ √ ∞ ≠ — “quotes” …", "Astral: 😀 𝄞 𠀀 🇩🇪",
]
japanese = ["Shift-JIS sample", "日本語: いろはにほへと　ちりぬるを", "カタカナ ｶﾀｶﾅ 漢字 「括弧」", "ASCII only line"]
western = ["Windows-1252 sample", "Grüße déjà œuvre ß", "€ ™ — “quotes” … ‰ Š ž Ÿ", "ASCII only line"]
cases = [("utf-16le", "UTF-16LE", everything), ("utf-16be", "UTF-16BE", everything),
         ("utf-32le", "UTF-32LE", everything), ("utf-32be", "UTF-32BE", everything),
         ("gb18030", "GB18030", everything), ("shift-jis", "CP932", japanese), ("cp1252", "CP1252", western)]
for name, charset, lines in cases:
    source = text(lines, 40).encode("utf-8")
    encoded = subprocess.run(["iconv", "-f", "UTF-8", "-t", charset], input=source, check=True, capture_output=True).stdout
    back = subprocess.run(["iconv", "-f", charset, "-t", "UTF-8"], input=encoded, check=True, capture_output=True).stdout
    open(f"{out}/{name}.bin", "wb").write(encoded)
    open(f"{out}/{name}.utf8", "wb").write(back)
    count = len(re.findall(r"\r\n|\r|\n", back.decode("utf-8")))
    open(f"{out}/{name}.count", "w").write(f"{count}\n")

# GB18030: Python's codec follows the 2000 edition of the standard, as the system's code page 54936 does.
codes = [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF) if trail != 0x7F]
def four(linear, first):
    return bytes([first + linear // 12600, 0x30 + linear // 1260 % 10, 0x81 + linear // 10 % 126, 0x30 + linear % 10])
codes += [four(linear, 0x81) for linear in range(39420)]
codes += [four(cp - 0x10000, 0x90) for cp in (0x10000, 0x1F600, 0x20000, 0x10FFFF)]
decoded = "".join(code.decode("gb18030") for code in codes)
open(f"{out}/gb18030-codes.bin", "wb").write(b"".join(codes))
open(f"{out}/gb18030-codes.utf16", "wb").write(decoded.encode("utf-16-le"))

# The format fixtures. Each: name, iconv charset, mark, line break, what `file --mime-encoding` says.
sample = ["Large-file sample", "Grüße aus Köln, déjà vu, œuvre", "Русский: Съешь же ещё", "日本語 中文 한국어",
          "€ ™ — “quotes” … ‰", "Astral: 😀 𝄞 𠀀"]
western = ["Windows-1252 sample", "Grüße déjà œuvre ß", "€ ™ — “quotes” … ‰ Š ž Ÿ", "ASCII only line"]
above = 1048576 + 5000
def lines(words, breaks, target, charset):
    out, size, i = [], 0, 0
    while size < target:
        line = f"{words[i % len(words)]} {i}{breaks[i % len(breaks)]}"
        out.append(line)
        size += len(line.encode(charset))
        i += 1
    return "".join(out)
formats = [
    ("utf8.txt", "UTF-8", b"", ["\n"], sample, "utf-8"),
    ("utf8-bom.txt", "UTF-8", b"\xEF\xBB\xBF", ["\r\n"], sample, "utf-8"),
    ("utf16le.txt", "UTF-16LE", b"\xFF\xFE", ["\r\n"], sample, "utf-16le"),
    ("utf16be.txt", "UTF-16BE", b"\xFE\xFF", ["\n"], sample, "utf-16be"),
    ("utf32le.txt", "UTF-32LE", b"\xFF\xFE\x00\x00", ["\n"], sample, "utf-32le"),
    ("utf32be.txt", "UTF-32BE", b"\x00\x00\xFE\xFF", ["\r"], sample, "utf-32be"),
    ("cp1252.txt", "CP1252", b"", ["\r\n", "\r\n", "\n"], western, "unknown-8bit"),
]
for name, charset, mark, breaks, words, mime in formats:
    body = lines(words, breaks, above, charset.lower()).encode("utf-8")
    encoded = subprocess.run(["iconv", "-f", "UTF-8", "-t", charset], input=body, check=True, capture_output=True).stdout
    back = subprocess.run(["iconv", "-f", charset, "-t", "UTF-8"], input=encoded, check=True, capture_output=True).stdout
    again = subprocess.run(["iconv", "-f", "UTF-8", "-t", charset], input=back, check=True, capture_output=True).stdout
    if back != body or again != encoded:
        sys.exit(f"iconv does not read {name} back to the same bytes")
    open(f"{out}/format-{name}", "wb").write(mark + encoded)
    open(f"{out}/format-{name}.utf8", "wb").write(back)
# A binary file: bytes of every value, NULs among them, read byte for byte as Latin-1.
binary = bytes(range(256)) * ((above + 255) // 256)
open(f"{out}/format-binary.bin", "wb").write(binary)
open(f"{out}/format-binary.bin.utf8", "wb").write(
    subprocess.run(["iconv", "-f", "ISO-8859-1", "-t", "UTF-8"], input=binary, check=True, capture_output=True).stdout)
# The first megabyte holds no line break at all.
unbroken = b"x" * (1048576 + 300) + b"".join(b"line %d\n" % i for i in range(400))
open(f"{out}/format-unbroken.txt", "wb").write(unbroken)
open(f"{out}/format-unbroken.txt.utf8", "wb").write(unbroken)
# Every line ends in CR LF, and the first megabyte that opening samples ends between a CR and its LF.
def split_crlf(mark, charset, unit):
    parts, size, i = [], len(mark), 0
    while True:
        line = f"a CR LF line {i}\r\n".encode(charset)
        if size + len(line) > 1048576 - 200:
            break
        parts.append(line)
        size += len(line)
        i += 1
    parts.append(("x" * ((1048576 - unit - size) // unit) + "\r\n").encode(charset))
    parts += [f"after the sample {j}\r\n".encode(charset) for j in range(200)]
    data = mark + b"".join(parts)
    if data[1048576 - unit:1048576 + unit] != "\r\n".encode(charset):
        sys.exit("the CR LF does not straddle the first megabyte's end")
    return data
for name, mark, charset, iconv_name, unit in [("crlf-split.txt", b"", "ascii", "ASCII", 1),
                                              ("utf16le-crlf-split.txt", b"\xFF\xFE", "utf-16-le", "UTF-16LE", 2)]:
    data = split_crlf(mark, charset, unit)
    open(f"{out}/format-{name}", "wb").write(data)
    open(f"{out}/format-{name}.utf8", "wb").write(
        subprocess.run(["iconv", "-f", iconv_name, "-t", "UTF-8"], input=data[len(mark):], check=True,
                       capture_output=True).stdout)
formats += [("binary.bin", "", b"", [], [], "binary"), ("unbroken.txt", "", b"", [], [], "us-ascii"),
            ("crlf-split.txt", "", b"", [], [], "us-ascii"), ("utf16le-crlf-split.txt", "", b"", [], [], "utf-16le")]
for name, *_, mime in formats:
    said = subprocess.run(["file", "-b", "--mime-encoding", f"{out}/format-{name}"], check=True, capture_output=True,
                          text=True).stdout.strip()
    if said != mime:
        sys.exit(f"file takes format-{name} for {said}, not {mime}")
PY

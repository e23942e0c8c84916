#!/usr/bin/env bash
# Makes the reference fixtures of the codec and digest tests with tools of the build machine:
# Python's urllib.parse.quote, html.entities.html5, html.unescape and json.dumps, base64 -w0, basenc
# --base64url, md5sum, sha1sum, sha256sum, sha512sum and rhash --crc32.
#   make_codecs_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 - "$out" <<'PY'
import html, html.entities, json, random, sys, urllib.parse
out = sys.argv[1]
rng = random.Random(48)

def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

# Every byte value, then random bytes.
url_input = bytes(range(256)) + bytes(rng.randrange(256) for _ in range(4000))
write("url_input.bin", url_input)
write("url_expected.txt", urllib.parse.quote(url_input, safe=""))

# The names Orvane's HTML decoder knows, each with the UTF-8 of its HTML5 value in hex.
names = ("amp lt gt quot apos nbsp copy reg trade hellip mdash ndash lsquo rsquo ldquo rdquo laquo raquo "
         "euro pound yen cent sect deg plusmn times divide middot para bull micro frac12 frac14 frac34 iexcl "
         "iquest szlig auml ouml uuml Auml Ouml Uuml eacute egrave agrave aacute ccedil ntilde larr rarr uarr "
         "darr hearts infin ne le ge alpha beta gamma delta pi sigma omega shy").split()
write("html_names.txt", "".join(f"{n} {html.entities.html5[n + ';'].encode('utf-8').hex()}\n" for n in names))

# Numeric references to characters html.unescape keeps as they are, decimal and hexadecimal.
def code_point():
    while True:
        lo, hi = rng.choice([(0x20, 0x7E), (0xA0, 0xD7FF), (0xE000, 0xFDCF), (0xFDF0, 0xFFFD), (0x10000, 0x10FFFD)])
        cp = rng.randint(lo, hi)
        if cp & 0xFFFE != 0xFFFE:
            return cp
refs = []
for _ in range(600):
    cp = code_point()
    form = rng.randrange(3)
    refs.append(f"&#{cp};" if form == 0 else f"&#{'x' if form == 1 else 'X'}{cp:x};")
numeric = " ".join(refs)
write("html_numeric_input.txt", numeric)
write("html_numeric_expected.txt", html.unescape(numeric))

# Characters of every UTF-8 length but no quote, backslash or control character, which JSON escapes.
def unicode_char():
    while True:
        cp = rng.choice([rng.randint(0x20, 0x7E), rng.randint(0x80, 0x7FF), rng.randint(0x800, 0xFFFD),
                         rng.randint(0x10000, 0x10FFFF)])
        if cp not in (0x22, 0x5C) and not 0xD800 <= cp <= 0xDFFF:
            return chr(cp)
text = "".join(unicode_char() for _ in range(3000))
write("unicode_input.txt", text)
write("unicode_expected.txt", json.dumps(text, ensure_ascii=True)[1:-1])

write("base64_input.bin", bytes(range(256)) + bytes(rng.randrange(256) for _ in range(3001)))

# Files for the digests: nothing, the CRC-32 check string, the FIPS two-block message, and random bytes
# across several pieces of any buffer.
write("digest_empty.bin", b"")
write("digest_check.bin", b"123456789")
write("digest_fips.bin", b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
write("digest_random.bin", bytes(rng.randrange(256) for _ in range(1_000_003)))
PY
base64 -w0 "$out/base64_input.bin" > "$out/base64_expected.txt"
basenc --base64url "$out/base64_input.bin" > "$out/base64url.txt"
for f in "$out"/digest_*.bin; do
  name=$(basename "$f" .bin)
  {
    echo "CRC32 $(rhash --crc32 --simple "$f" | cut -d' ' -f1)"
    echo "MD5 $(md5sum "$f" | cut -d' ' -f1)"
    echo "SHA1 $(sha1sum "$f" | cut -d' ' -f1)"
    echo "SHA256 $(sha256sum "$f" | cut -d' ' -f1)"
    echo "SHA512 $(sha512sum "$f" | cut -d' ' -f1)"
  } > "$out/$name.sums"
done

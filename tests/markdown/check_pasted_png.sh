#!/usr/bin/env bash
# The PNG files that the Markdown image paste makes of clipboard bitmaps, read by Debian's pngcheck
# and Python's PIL: a 2×2 CF_DIB whose alpha bytes are all 0 is saved opaque, and a 2×2 CF_DIBV5 keeps
# its alpha, each pixel as it was (tests/markdown/MdImageTestSupport.h holds the same pixels).
#   check_pasted_png.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$emulator" "$tests/md_png_tool.exe" "Z:${work//\//\\}"
pngcheck -q "$work/zero_alpha.png" "$work/real_alpha.png"
python3 - "$work" <<'PY'
import sys
from PIL import Image

work = sys.argv[1]
expected = {
    "zero_alpha.png": [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)],
    "real_alpha.png": [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 64), (255, 255, 255, 32)],
}
failed = False
for name, pixels in expected.items():
    image = Image.open(f"{work}/{name}")
    image.load()
    got = list(image.convert("RGBA").getdata())
    if image.size != (2, 2) or got != pixels:
        print(f"{name}: {image.size} {image.mode} {got}, expected {pixels}")
        failed = True
sys.exit(1 if failed else 0)
PY

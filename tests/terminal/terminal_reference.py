#!/usr/bin/env python3
"""Replays the recorded terminal captures (tests/data/terminal/NAME.bin) through pyte, an independent
VT emulator, and writes what it shows after each point where tmux's screen was taken:

    NAME.pyte:  for each "at SIZE" line of NAME.tmux, in order,
                at SIZE cursor X Y
                24 rows of text, trailing blanks trimmed
                24 lines "look RUNS": the runs of cells whose look is not the default, each
                    FIRST-LAST:FG/BG/FLAGS with colours as "default" or six hex digits and the flags
                    from "biur" (bold, italic, underline, reverse); a blank cell that is not
                    reversed has only its background

Also writes keys.tsv: the key capabilities of the xterm-256color terminfo entry (infocmp -1x), one
"NAME<TAB>hex bytes" line each.

    terminal_reference.py DATADIR OUTDIR
"""
import os
import subprocess
import sys

import pyte

# pyte names the eight ANSI colours; xterm's values for them.
NAMED = {
    "black": "000000", "red": "cd0000", "green": "00cd00", "brown": "cdcd00",
    "blue": "0000ee", "magenta": "cd00cd", "cyan": "00cdcd", "white": "e5e5e5",
}


class Screen(pyte.Screen):
    """pyte's screen, kept from failing on a private SGR (CSI ? Pm m, which vim and htop send): that
    sequence is ignored, as xterm ignores it."""

    def select_graphic_rendition(self, *attrs, private=False):
        if not private:
            super().select_graphic_rendition(*attrs)


def colour(value):
    return NAMED.get(value, value)


def look(char):
    flags = "".join(f for f, on in (("b", char.bold), ("i", char.italics), ("u", char.underscore),
                                    ("r", char.reverse)) if on)
    fg, bg = colour(char.fg), colour(char.bg)
    if char.data == " " and not char.reverse:
        # A blank shows only its background: pyte erases with the whole pen, other terminals with
        # its background alone.
        fg, flags = "default", ""
    if fg == "default" and bg == "default" and not flags:
        return None
    return f"{fg}/{bg}/{flags}"


def looks(screen, y):
    runs = []
    line = screen.buffer[y]
    x = 0
    while x < screen.columns:
        key = look(line[x])
        end = x
        while end + 1 < screen.columns and look(line[end + 1]) == key:
            end += 1
        if key is not None:
            runs.append(f"{x}-{end}:{key}")
        x = end + 1
    return "look " + " ".join(runs)


def replay(data, name, out):
    points = []
    with open(os.path.join(data, name + ".tmux"), encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("at "):
                points.append(int(line.split()[1]))
    with open(os.path.join(data, name + ".bin"), "rb") as f:
        stream_bytes = f.read()
    screen = Screen(80, 24)
    stream = pyte.ByteStream(screen)
    done = 0
    lines = []
    for size in points:
        stream.feed(stream_bytes[done:size])
        done = size
        lines.append(f"at {size} cursor {min(screen.cursor.x, screen.columns - 1)} {screen.cursor.y}")
        lines.extend(row.rstrip(" ") for row in screen.display)
        lines.extend(looks(screen, y) for y in range(screen.lines))
    with open(os.path.join(out, name + ".pyte"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def keys(out):
    text = subprocess.run(["infocmp", "-1x", "xterm-256color"], check=True, capture_output=True,
                          text=True).stdout
    rows = []
    for line in text.splitlines():
        line = line.strip().rstrip(",")
        if not line.startswith("k") or "=" not in line:
            continue
        name, value = line.split("=", 1)
        raw = bytearray()
        i = 0
        while i < len(value):
            c = value[i]
            if c == "\\" and i + 1 < len(value):
                nxt = value[i + 1]
                if nxt == "E":
                    raw.append(0x1B)
                elif nxt.isdigit():
                    raw.append(int(value[i + 1:i + 4], 8))
                    i += 2
                else:
                    raw.append(ord({"r": "\r", "n": "\n", "t": "\t"}.get(nxt, nxt)))
                i += 2
            elif c == "^" and i + 1 < len(value):
                raw.append(0x7F if value[i + 1] == "?" else ord(value[i + 1]) & 0x1F)
                i += 2
            else:
                raw.append(ord(c))
                i += 1
        rows.append(f"{name}\t{raw.hex()}")
    with open(os.path.join(out, "keys.tsv"), "w", newline="\n") as f:
        f.write("\n".join(rows) + "\n")


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for entry in sorted(os.listdir(data)):
        if entry.endswith(".bin"):
            replay(data, entry[:-4], out)
    keys(out)


if __name__ == "__main__":
    main()

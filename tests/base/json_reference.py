#!/usr/bin/env python3
"""Writes reference results for the JSON parser and writer, taken from Python's json module.

Usage: json_reference.py OUTPUT

Each line of OUTPUT is one case, its fields separated by spaces, byte strings in hexadecimal:
  V <text> <expected>   the text parses; <expected> is what json::Write gives for its value
  R <text>              the text is refused
  D <bits> <text> <expected>
                        the text parses to the double with these 64 bits (16 hex digits);
                        <expected> is what json::Write gives for it

Python's json module is the judge of acceptance and of values. Where Orvane's parser is stricter
by design, the verdict is adapted here, and only here:
  - nesting deeper than 256 arrays and objects is refused;
  - numbers that overflow a double, or round to zero from non-zero digits, are refused;
  - NaN and Infinity literals are refused (json.loads takes them by default);
  - escaped lone surrogates become U+FFFD, and object names are compared after that change;
  - integers outside the signed 64-bit range are doubles.
The cases are generated from a fixed seed, so every run writes the same file.
"""

import json
import math
import random
import struct
import sys
from decimal import Decimal

MAX_DEPTH = 256
INT64_MIN, INT64_MAX = -(2 ** 63), 2 ** 63 - 1


class Refused(Exception):
    pass


class Obj:
    def __init__(self, pairs):
        self.pairs = pairs


def fix_surrogates(s):
    return "".join("\ufffd" if 0xD800 <= ord(ch) <= 0xDFFF else ch for ch in s)


def object_hook(pairs):
    merged = {}
    for name, value in pairs:
        merged[fix_surrogates(name)] = value  # a dict keeps the first position and the last value
    return Obj(list(merged.items()))


def parse_float(text):
    value = float(text)
    if math.isinf(value):
        raise Refused()
    mantissa = text.lower().split("e")[0]
    if value == 0.0 and any(c in "123456789" for c in mantissa):
        raise Refused()
    return value


def parse_int(text):
    n = int(text)
    if INT64_MIN <= n <= INT64_MAX:
        return n
    try:
        return float(n)
    except OverflowError:
        raise Refused()


def parse_constant(name):
    raise Refused()


def depth(v):
    if isinstance(v, list):
        return 1 + max((depth(x) for x in v), default=0)
    if isinstance(v, Obj):
        return 1 + max((depth(x) for _, x in v.pairs), default=0)
    return 0


def reference(data):
    """The value of the bytes as Orvane's parser should see it, or Refused."""
    try:
        text = data.decode("utf-8")  # strict: no overlong forms, surrogates or values past U+10FFFF
    except UnicodeDecodeError:
        raise Refused()
    try:
        value = json.loads(text, object_pairs_hook=object_hook, parse_float=parse_float, parse_int=parse_int,
                           parse_constant=parse_constant)
    except (json.JSONDecodeError, RecursionError):
        raise Refused()
    if depth(value) > MAX_DEPTH:
        raise Refused()
    return value


# ---- What json::Write gives, written independently of it ----

def shortest_double(x):
    if math.isnan(x) or math.isinf(x):
        return "null"
    sign = "-" if math.copysign(1.0, x) < 0 else ""
    if x == 0:
        return sign + "0.0"
    # repr gives the shortest digits that read back as the same double.
    t = Decimal(repr(abs(x))).as_tuple()
    digits = "".join(map(str, t.digits)).lstrip("0")
    exp = t.exponent
    stripped = digits.rstrip("0")
    exp += len(digits) - len(stripped)
    digits = stripped
    n = len(digits)
    # plain form
    if exp >= 0:
        plain = digits + "0" * exp
    elif n + exp > 0:
        plain = digits[: n + exp] + "." + digits[n + exp:]
    else:
        plain = "0." + "0" * (-exp - n) + digits
    # exponent form: d.ddd e±XX
    sci = n - 1 + exp
    mant = digits[0] + ("." + digits[1:] if n > 1 else "")
    expo = mant + "e" + ("-" if sci < 0 else "+") + "%02d" % abs(sci)
    text = plain if len(plain) <= len(expo) else expo
    if "." not in text and "e" not in text:
        text += ".0"
    return sign + text


def write_string(s):
    out = ['"']
    for ch in fix_surrogates(s):
        c = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch in "\b\t\n\f\r":
            out.append({"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}[ch])
        elif c < 0x20 or 0x7F <= c <= 0x9F:
            out.append("\\u%04x" % c)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write(v):
    if v is None:
        return "null"
    if v is True:
        return "true"
    if v is False:
        return "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return shortest_double(v)
    if isinstance(v, str):
        return write_string(v)
    if isinstance(v, list):
        return "[" + ",".join(write(x) for x in v) + "]"
    if isinstance(v, Obj):
        return "{" + ",".join(write_string(k) + ":" + write(x) for k, x in v.pairs) + "}"
    raise TypeError(type(v))


# ---- Cases ----

HAND_MADE = [
    b"", b" ", b"\t\r\n ", b"null", b"true", b"false", b" null ", b"nul", b"truex", b"True", b"NULL",
    b"0", b"-0", b"01", b"-01", b"1.", b"-", b"--1", b"+1", b".5", b"1.5", b"1e5", b"1E+5", b"1e-5", b"1e",
    b"1e+", b"0.0", b"-0.0", b"1.0e0", b"0e0", b"00", b"0x10", b"1_000", b"9223372036854775807",
    b"9223372036854775808", b"-9223372036854775808", b"-9223372036854775809",
    b"123456789012345678901234567890", b"1e400", b"-1e400", b"1e-400", b"0e-400", b"0.000e999", b"5e-324",
    b"2e-324", b"3e-324", b"1.7976931348623157e308", b"1.7976931348623159e308", b"2.2250738585072011e-308",
    b"NaN", b"Infinity", b"-Infinity", b"[NaN]",
    b"[]", b"{}", b"[ ]", b"{ }", b"[1,]", b"[1 2]", b"[,1]", b"[1,,2]", b"[", b"]", b"[1", b"[1,",
    b'{"a" 1}', b"{,}", b'{"a":1,}', b'{"a":1 "b":2}', b"{a:1}", b"{'a':1}", b'{"a"}', b'{"a":}', b'{"a":1',
    b'{"a":1,"b":2,"a":3}', b'{"a":1,"a":2,"a":3}', b'{"b":[],"a":{},"b":null,"c":1,"a":0}',
    b'{"x":{"a":1,"a":2},"x":{"b":3,"b":4}}', b'{"\\ud800":1,"\\udc00":2}', b'{"\\u0061":1,"a":2}',
    b'""', b'"', b'"abc', b'"\\"', b'"\\\\"', b'"\\/"', b'"\\b\\f\\n\\r\\t"', b'"\\a"', b'"\\x41"', b'"\\U0041"',
    b'"\\u"', b'"\\u12"', b'"\\u12g4"', b'"\\u00e9"', b'"\\u00E9"', b'"\\u0000"', b'"a\\u0000b"',
    b'"\\ud83d\\ude00"', b'"\\ude00"', b'"\\ud83d"', b'"\\ud83dx"', b'"\\ud83d\\u0041"', b'"\\ud83d\\ud83d\\ude00"',
    b'"\\ud83d\\"', b'"\\uDBFF\\uDFFF"', b'"\\u0080\\u009f\\u00a0"', b'"\\u007f"',
    b'"a\tb"', b'"a\nb"', b'"\x1f"', b'"\x7f"', b'"\xc0\x80"', b'"\xc2\x80"', b'"\xc2\x85"', b'"\xed\xa0\x80"',
    b'"\xef\xbf\xbd"', b'"\xf4\x8f\xbf\xbf"', b'"\xf4\x90\x80\x80"', b'"\xf0\x8f\xbf\xbf"', b'"\xe0\x9f\xbf"',
    b'"\xff"', b'"\x80"', b'"\xe2\x82"', b'"\xe2\x82\xac"', b'"\xf0\x9f\x98"', b'"\xf0\x9f\x98\x80"',
    b"\xef\xbb\xbf{}", b"{}\xef\xbb\xbf", b"\xc2\xa0null", b"\x0bnull", b"\x0cnull", b"null\x00", b"/*x*/1",
    b"[1]//", b"[1] [2]", b"1 2", b'"a" "b"', b"[true,false,null]", b"[-0,0.5,-1.25e-3]",
    b"[" * 256 + b"]" * 256, b"[" * 257 + b"]" * 257, b'{"a":' * 256 + b"1" + b"}" * 256,
    b'{"a":' * 257 + b"1" + b"}" * 257, b"[" * 255 + b"{}" + b"]" * 255, b"[" * 256 + b"{}" + b"]" * 256,
]

INTERESTING_BYTES = b' \t\r\n"\\/[]{},:-+.0123456789eEtfnulrsabx\x00\x1f\x7f\x80\xbf\xc0\xc2\xe0\xed\xef\xf0\xf4\xff'


def random_string(rng):
    pool = ["a", "Z", " ", '"', "\\", "/", "\b", "\t", "\n", "\f", "\r", "\x00", "\x01", "\x1f", "\x7f",
            "\x80", "\x85", "\x9f", "\xa0", "\u00e9", "\u20ac", "\u2028", "\ufeff", "\uffff", "\U0001F600",
            "\U0010FFFF", "\ud800", "\udc00"]
    return "".join(rng.choice(pool) for _ in range(rng.randint(0, 8)))


def random_double(rng):
    while True:
        x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if math.isfinite(x):
            return x


def random_number_text(rng):
    kind = rng.randint(0, 6)
    if kind == 0:
        return str(rng.randint(-10 ** 6, 10 ** 6))
    if kind == 1:
        return str(rng.choice([-1, 1]) * rng.randint(2 ** 62, 2 ** 65))
    if kind == 2:
        return repr(random_double(rng))
    if kind == 3:
        return "%.*e" % (rng.randint(0, 25), random_double(rng))
    if kind == 4:
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 40)))
        digits = digits.lstrip("0") or "0"
        frac = "".join(rng.choice("0123456789") for _ in range(rng.randint(0, 30)))
        text = ("-" if rng.random() < 0.3 else "") + digits + ("." + frac if frac else "")
        if rng.random() < 0.6:
            text += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 340))
        return text
    if kind == 5:
        return repr(rng.choice([0.1, 0.2, 0.3, 1e21, 1e22, 1e23, 5e-324, 2.2250738585072014e-308,
                                1.7976931348623157e308, 123456789012345680.0, 1e16, 1e15, 0.5, -0.0]))
    return repr(rng.randint(1, 2 ** 53) * 2.0 ** rng.randint(-1074, 971))


def write_random(v, rng):
    """Serialises a value with varied white space, escapes and number forms."""
    ws = lambda: rng.choice(["", "", " ", "\n", "\t ", "\r\n"])
    if isinstance(v, list):
        return "[" + ws() + ("," + ws()).join(write_random(x, rng) + ws() for x in v) + "]"
    if isinstance(v, Obj):
        return "{" + ws() + ",".join(ws() + write_random(k, rng) + ws() + ":" + ws() + write_random(x, rng) + ws()
                                     for k, x in v.pairs) + "}"
    if isinstance(v, str):
        out = ['"']
        for ch in v:
            c = ord(ch)
            if ch in '"\\' or c < 0x20 or 0xD800 <= c <= 0xDFFF or rng.random() < 0.15:
                if c > 0xFFFF:
                    c -= 0x10000
                    out.append("\\u%04X\\u%04x" % (0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)))
                elif ch in "\"\\/\b\f\n\r\t" and rng.random() < 0.7:
                    out.append(json.dumps(ch)[1:-1] if ch != "/" else "\\/")
                else:
                    out.append(("\\u%04x" if rng.random() < 0.5 else "\\u%04X") % c)
            else:
                out.append(ch)
        out.append('"')
        return "".join(out)
    if isinstance(v, tuple):  # a number kept as text
        return v[0]
    return json.dumps(v)


def random_tree(rng, depth=0):
    r = rng.random()
    if depth > 4 or r < 0.45:
        return rng.choice([None, True, False, random_string(rng), (random_number_text(rng),),
                           (random_number_text(rng),)])
    if r < 0.72:
        return [random_tree(rng, depth + 1) for _ in range(rng.randint(0, 5))]
    names = ["a", "b", "", "\u00e9", "a"]
    return Obj([(rng.choice(names + [random_string(rng)]), random_tree(rng, depth + 1))
                for _ in range(rng.randint(0, 5))])


def mutate(data, rng):
    data = bytearray(data)
    op = rng.randint(0, 3)
    i = rng.randint(0, len(data)) if data else 0
    if op == 0 and data:
        del data[min(i, len(data) - 1)]
    elif op == 1:
        data[i:i] = bytes([rng.choice(INTERESTING_BYTES)])
    elif op == 2 and data:
        data[min(i, len(data) - 1)] = rng.choice(INTERESTING_BYTES)
    else:
        data = data[:i]
    return bytes(data)


def main():
    rng = random.Random(20240807)
    lines = []

    def add(data):
        try:
            value = reference(data)
            lines.append("V %s %s" % (data.hex() or "-", write(value).encode("utf-8").hex()))
        except Refused:
            lines.append("R %s" % (data.hex() or "-"))

    for data in HAND_MADE:
        add(data)
    for _ in range(1500):
        text = write_random(random_tree(rng), rng).encode("utf-8", "surrogatepass")
        add(text)
        for _ in range(2):
            add(mutate(text, rng))
    for _ in range(600):
        add(random_number_text(rng).encode())
    for n in (255, 256, 257, 300):
        add(("[" * n + "]" * n).encode())
        add(("[" * n + "]" * (n - 1)).encode())

    # Doubles: exact bits of the parse and the shortest text of the writer.
    doubles = [0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
               1.7976931348623157e308, 0.1, 0.2, 0.1 + 0.2, 1e21, 1e22, 1e23, 9007199254740993.0, 1e16, 1e15,
               123456789012345680.0, 0.0001, 0.00001, 100.0, 5.0, 1.5, 2.0 ** 63, 2.0 ** 64, -(2.0 ** 63)]
    doubles += [random_double(rng) for _ in range(3000)]
    doubles += [rng.randint(1, 2 ** 53) * 2.0 ** rng.randint(-80, 80) for _ in range(1000)]
    doubles += [float("%.*g" % (rng.randint(1, 17), random_double(rng))) for _ in range(1000)]
    for x in doubles:
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        forms = [repr(x), "%.17e" % x, "%.25g" % x]
        for text in forms:
            if "." not in text and "e" not in text and "n" not in text:
                text += ".0"
            lines.append("D %016x %s %s" % (bits, text.encode().hex(), shortest_double(x).encode().hex()))

    with open(sys.argv[1], "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes, from the hand-made WebView2 declarations, a base class per interface whose every method
answers E_NOTIMPL, so that the fake runtime overrides only what it plays.

make_stubs.py <WebView2Api.h> <out.h> Interface...
"""
import re
import sys

header, out, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
text = open(header, encoding="utf-8").read()
text = re.sub(r"//[^\n]*", "", text)
text = re.sub(r"#define(?:[^\n]*\\\n)*[^\n]*", "", text)

structs = {}
for m in re.finditer(r"struct\s+(\w+)\s*:\s*(\w+)\s*\{(.*?)\n\};", text, re.S):
    name, base, body = m.group(1), m.group(2), m.group(3)
    methods = []
    for item in re.finditer(
        r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;|ORVANE_WV2_EVENT\((\w+),\s*(\w+)\)",
        body, re.S):
        if item.group(1):
            methods.append((item.group(1), " ".join(item.group(2).split())))
        else:
            event, handler = item.group(3), item.group(4)
            methods.append(("add_" + event, f"{handler}* handler, EventRegistrationToken* token"))
            methods.append(("remove_" + event, "EventRegistrationToken token"))
    structs[name] = (base, methods)


def chain(name):
    methods = []
    while name in structs:
        base, own = structs[name]
        methods = own + methods
        name = base
    return methods


lines = ["// Written by make_stubs.py from src/markdown/WebView2Api.h: do not edit.", "#pragma once",
         '#include "markdown/WebView2Api.h"', "#pragma GCC diagnostic push",
         '#pragma GCC diagnostic ignored "-Wunused-parameter"']
for name in wanted:
    if name not in structs:
        sys.exit(f"make_stubs.py: no interface {name}")
    lines.append(f"struct Stub_{name} : {name} {{")
    for method, params in chain(name):
        lines.append(f"    HRESULT STDMETHODCALLTYPE {method}({params}) override {{ return E_NOTIMPL; }}")
    lines.append("};")
lines.append("#pragma GCC diagnostic pop")
new = "\n".join(lines) + "\n"
try:
    old = open(out, encoding="utf-8").read()
except OSError:
    old = None
if old != new:
    open(out, "w", encoding="utf-8").write(new)

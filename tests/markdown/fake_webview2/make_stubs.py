#!/usr/bin/env python3
"""Writes, from the hand-made WebView2 declarations, a base class per interface whose every method
answers E_NOTIMPL, so that the fake runtime overrides only what it plays.

make_stubs.py <WebView2Api.h> <out.h> Interface...
"""
import sys

from webview2_header import Header, write_if_changed

header, out, wanted = Header(sys.argv[1]), sys.argv[2], sys.argv[3:]

lines = ["// Written by make_stubs.py from src/markdown/WebView2Api.h: do not edit.", "#pragma once",
         '#include "markdown/WebView2Api.h"', "#pragma GCC diagnostic push",
         '#pragma GCC diagnostic ignored "-Wunused-parameter"']
for name in wanted:
    if name not in header.interfaces:
        sys.exit(f"make_stubs.py: no interface {name}")
    lines.append(f"struct Stub_{name} : {name} {{")
    for method, params in header.chain(name):
        lines.append(f"    HRESULT STDMETHODCALLTYPE {method}({params}) override {{ return E_NOTIMPL; }}")
    lines.append("};")
lines.append("#pragma GCC diagnostic pop")
write_if_changed(out, "\n".join(lines) + "\n")

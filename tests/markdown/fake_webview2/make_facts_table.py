#!/usr/bin/env python3
"""Writes, from the hand-made WebView2 declarations, a table of everything they declare, with the
vtable slot and parameter kinds of each method, the IIDs, the enumeration values and the structure
members as the compiler lays them out, for the test that holds them against the SDK's facts.

make_facts_table.py <WebView2Api.h> <out.h>
"""
import sys

from webview2_header import Header, write_if_changed

header, out = Header(sys.argv[1]), sys.argv[2]

lines = ["// Written by make_facts_table.py from src/markdown/WebView2Api.h: do not edit.", "#pragma once",
         "#include <cstddef>", "#include <type_traits>", '#include "markdown/WebView2Api.h"',
         '#include "markdown/WebView2Layout.h"', "", "namespace wv2layout {", ""]
for name, (base, _) in header.interfaces.items():
    lines.append(f"static_assert(std::is_base_of_v<{base}, {name}>);")
lines += ["", "inline const Interface kInterfaces[] = {"]
for name, (base, methods) in header.interfaces.items():
    lines.append(f'    {{"{name}", "{base}", {{')
    for method, _ in methods:
        lines.append(f'        Method("{method}", &{name}::{method}),')
    lines.append("    }},")
lines += ["};", "", "inline const Iid kIids[] = {"]
lines += [f'    {{"{name}", IID_{name}}},' for name in header.iids]
lines += ["};", "", "inline const EnumConstant kEnumConstants[] = {"]
for enum, constants in header.enums:
    lines += [f'    {{"{enum}", "{c}", static_cast<long long>({c})}},' for c in constants]
lines += ["};", "", "inline const Structure kStructures[] = {"]
for struct, members in header.structs:
    fields = ", ".join(f'{{"{m}", sizeof({struct}::{m}), offsetof({struct}, {m})}}' for m in members)
    lines.append(f'    {{"{struct}", {{{fields}}}}},')
lines += ["};", "", "inline const Function kLoader[] = {"]
lines += [f'    Function("{name}", {name}Fn{{}}),' for name in header.loader]
lines += ["};", "", "}  // namespace wv2layout"]
write_if_changed(out, "\n".join(lines) + "\n")

"""Reads the hand-made WebView2 declarations of src/markdown/WebView2Api.h: the interfaces (handlers
included) with their bases and their own methods in order, the IIDs, the enumerations, the structures
and the loader's entry points. make_stubs.py and make_facts_table.py write what the tests need from it.
"""
import re


class Header:
    def __init__(self, path):
        text = open(path, encoding="utf-8").read()
        text = re.sub(r"//[^\n]*", "", text)
        # The handlers are made by a macro: one interface with Invoke each, and its IID.
        self.handlers = []
        for m in re.finditer(r"^ORVANE_WV2_HANDLER\((\w+),\s*\"[0-9a-f-]+\",\s*(.*?)\)\s*$", text, re.M | re.S):
            self.handlers.append((m.group(1), " ".join(m.group(2).split())))
        text = re.sub(r"#define(?:[^\n]*\\\n)*[^\n]*", "", text)

        self.interfaces = {}  # name -> (base, [(method, parameters)]), in the header's order
        for m in re.finditer(r"struct\s+(\w+)\s*:\s*(\w+)\s*\{(.*?)\n\};", text, re.S):
            name, base, body = m.group(1), m.group(2), m.group(3)
            methods = []
            for item in re.finditer(
                    r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;"
                    r"|ORVANE_WV2_EVENT\((\w+),\s*(\w+)\)", body, re.S):
                if item.group(1):
                    methods.append((item.group(1), " ".join(item.group(2).split())))
                else:
                    event, handler = item.group(3), item.group(4)
                    methods.append(("add_" + event, f"{handler}* handler, EventRegistrationToken* token"))
                    methods.append(("remove_" + event, "EventRegistrationToken token"))
            self.interfaces[name] = (base, methods)
        for name, parameters in self.handlers:
            self.interfaces[name] = ("IUnknown", [("Invoke", parameters)])

        self.iids = re.findall(r"inline\s+constexpr\s+IID\s+IID_(\w+)\s*=", text)
        self.iids += [name for name, _ in self.handlers]

        self.enums = []  # (enumeration, [constants])
        for m in re.finditer(r"enum\s+(\w+)\s*\{(.*?)\};", text, re.S):
            self.enums.append((m.group(1), re.findall(r"(\w+)\s*=", m.group(2))))

        self.structs = []  # (structure, [members in order])
        for m in re.finditer(r"struct\s+(\w+)\s*\{([^{}]*?)\};", text, re.S):
            members = []
            for declaration in m.group(2).split(";"):
                words = declaration.replace(",", " , ").split()
                if not words:
                    continue
                # "UINT32 RepeatCount, ScanCode": the type, then the names.
                members += [w for w in words[1:] if w != ","]
            self.structs.append((m.group(1), members))

        self.loader = re.findall(r"using\s+(\w+)Fn\s*=", text)

    def chain(self, name):
        """Every method of an interface's vtable after IUnknown's, in order."""
        methods = []
        while name in self.interfaces:
            base, own = self.interfaces[name]
            methods = own + methods
            name = base
        return methods


def write_if_changed(path, text):
    """Writes a generated file only when its text changed, so that what includes it is not rebuilt."""
    try:
        old = open(path, encoding="utf-8").read()
    except OSError:
        old = None
    if old != text:
        open(path, "w", encoding="utf-8").write(text)

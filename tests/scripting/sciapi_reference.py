#!/usr/bin/env python3
# The reference of the editor object's Scintilla table: Scintilla's own reader of its interface
# description (Face.py) lists every function, getter and setter with its message number, kind and the
# type codes of its result and parameters, one line each:
#   name message kind result wParam lParam
#   sciapi_reference.py FACE_PY SCINTILLA_IFACE OUT
import importlib.util
import sys

face_py, iface, out = sys.argv[1:4]
found = importlib.util.spec_from_file_location("Face", face_py)
Face = importlib.util.module_from_spec(found)
found.loader.exec_module(Face)

KINDS = {"fun": 0, "get": 1, "set": 2}
STRUCTURES = {"cells", "textrange", "textrangefull", "findtext", "findtextfull", "formatrange", "formatrangefull"}


def code(t):
    if t in ("", "void"):
        return 0
    if t == "bool":
        return 2
    if t == "string":
        return 3
    if t == "stringresult":
        return 4
    if t in STRUCTURES:
        return 5
    if t == "pointer":
        return 6
    if t in ("int", "position", "line", "colour", "colouralpha", "keymod") or Face.IsEnumeration(t):
        return 1
    raise SystemExit("unknown type " + t)


face = Face.Face()
face.ReadFromFile(iface)
with open(out, "w") as f:
    for name in face.order:
        feature = face.features[name]
        kind = KINDS.get(feature["FeatureType"])
        if kind is None:
            continue
        f.write("%s %s %d %d %d %d\n" % (name, feature["Value"], kind, code(feature["ReturnType"]),
                                         code(feature["Param1Type"]), code(feature["Param2Type"])))

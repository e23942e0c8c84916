// The Scintilla interface as scripts call it: every function, getter and setter of the linked
// Scintilla's interface description, one row each, generated at build time (cmake/SciApi.cmake) and
// sorted by name in byte order. The editor object (EditorObject.h) looks names up here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Kinds of a row, as the interface description names them "fun", "get" and "set".
enum SciKind : uint32_t { kSciFunction = 0, kSciGetter = 1, kSciSetter = 2 };

// Type codes of a result, a wParam and an lParam.
enum SciType : uint32_t {
    kSciAbsent = 0,
    kSciInteger = 1,  // every integer-valued type: int, position, line, colour, enumerations, flag sets
    kSciBoolean = 2,
    kSciString = 3,        // NUL-terminated text
    kSciStringResult = 4,  // a buffer the control fills
    kSciStructure = 5,     // cells, text ranges, find texts, format ranges
    kSciPointer = 6,
};

// Flags of a row.
enum : uint32_t {
    // The wParam is the byte length of the string lParam (the interface names the parameter "length"):
    // AddText, ReplaceTarget, SearchInTarget, GetCurLine, ...
    kSciLengthArgument = 1,
};

struct SciApiRow {
    const char* name;
    uint32_t message;
    uint32_t kind;
    uint32_t result;
    uint32_t wParam;
    uint32_t lParam;
    uint32_t flags;
};

extern const SciApiRow SciApi[];
extern const size_t SciApiCount;

// The row of that exact name (binary search in byte order), or null.
const SciApiRow* FindSciRow(std::string_view name);
// The row of that message number, or null.
const SciApiRow* FindSciMessage(uint32_t message);

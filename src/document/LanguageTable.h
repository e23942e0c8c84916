// The built-in language table, loaded by the registry after Normal Text, Log File and CSV.
#pragma once
#include <cstddef>

// One row; absent texts are null.
struct BuiltinLanguage {
    const char* id;
    const wchar_t* displayName;  // English; translated when loaded
    const char* lexer;
    const wchar_t* extensions;   // ";"-separated
    const wchar_t* fileNames;    // ";"-separated
    const char* lineComment;
    const char* blockStart;
    const char* blockEnd;
    const char* properties;      // "key=value;key=value"
    const char* keywords[9];     // words separated by single spaces, for keyword sets 0-8
};

const BuiltinLanguage* BuiltinLanguages();
size_t BuiltinLanguageCount();

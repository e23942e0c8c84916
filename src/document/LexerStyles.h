// The lexer-style catalogue: which theme style role colours each style of a lexer.
#pragma once
#include <string_view>

// One lexer style and the theme style role (a StyleRole number, 0-52) that colours it.
struct LexerStylePair {
    unsigned char style;
    unsigned char role;
};

// One row of the catalogue: a lexer name and its style mapping.
struct LexerStyles {
    const char* lexer;
    const LexerStylePair* pairs;
    int count;
};

// The row of a lexer name (exact, case-sensitive), the program's own lexers first; null when unknown.
const LexerStyles* FindLexerStyles(std::string_view lexer);

// The whole catalogue in order: the program's own rows first, then the Lexilla rows.
const LexerStyles* LexerStyleRows();
int LexerStyleRowCount();

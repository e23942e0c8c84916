#include "document/LexerStyles.h"

namespace {

// Theme style roles, numbered as the theme's style slots.
enum Role : unsigned char {
    Default, Comment, CommentLine, CommentDoc, CommentDocKeyword, CommentDocKeywordError, Number, Keyword, Keyword2,
    Keyword3, Keyword4, Type, String, Character, StringVerbatim, StringUnclosed, Regex, Escape, Interpolation,
    Operator, Identifier, Preprocessor, Label, Function, Variable, Constant, Builtin, Attribute, Tag, TagUnknown,
    AttributeUnknown, Entity, CData, Heading, Emphasis, Strong, Code, Link, Quote, ListItem, Added, Deleted, Changed,
    Section, Key, Value, Error, Special, LogTime, LogError, LogWarning, LogInfo, LogDebug,
};

constexpr LexerStylePair kLog[] = {{0, Default},    {1, LogTime},    {2, LogError}, {3, LogError},
                                   {4, LogWarning}, {5, LogWarning}, {6, LogInfo},  {7, LogDebug}};
constexpr LexerStylePair kCsv[] = {{0, Default}, {9, Operator}};

#define ROW(name, pairs) {name, pairs, static_cast<int>(sizeof(pairs) / sizeof(pairs[0]))}

// The program's own lexers first, then Lexilla's.
const LexerStyles kRows[] = {
    ROW("orvane.log", kLog),
    ROW("orvane.csv", kCsv),
};
constexpr int kOwnRows = 2;

}  // namespace

const LexerStyles* LexerStyleRows() { return kRows; }

int LexerStyleRowCount() { return static_cast<int>(sizeof(kRows) / sizeof(kRows[0])); }

const LexerStyles* FindLexerStyles(std::string_view lexer) {
    const int count = LexerStyleRowCount();
    for (int i = 0; i < kOwnRows && i < count; ++i)
        if (lexer == kRows[i].lexer) return &kRows[i];
    for (int i = kOwnRows; i < count; ++i)
        if (lexer == kRows[i].lexer) return &kRows[i];
    return nullptr;
}

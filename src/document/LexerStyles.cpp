/*
 * Translates the style numbers that lexers put on text into the roles a theme colours. Each array
 * pairs one lexer's numbers with roles, and kRows ties an array and its length to the lexer's
 * name. FindLexerStyles scans kRows for an exact name and returns a pointer into it, which
 * Languages.cpp keeps in each language. Supporting another lexer therefore takes both an array and
 * a row. The data is constant, so lookups need no set-up and no particular order of calls.
 */
#include "document/LexerStyles.h"

#include "lexilla/SciLexer.h"

namespace {

// Theme style roles, numbered as the theme's style slots.
enum Role : unsigned char {
    // The values come from position alone: Default is 0, Number 6, Keyword 7, String 12, Operator
    // 19 and the last one, LogDebug, 52. Inserting or moving a name shifts those after it, so the
    // theme's slots have to change in step. The enum is unscoped, which lets the tables below use
    // the bare names.
    Default, Comment, CommentLine, CommentDoc, CommentDocKeyword, CommentDocKeywordError, Number, Keyword, Keyword2,
    Keyword3, Keyword4, Type, String, Character, StringVerbatim, StringUnclosed, Regex, Escape, Interpolation,
    Operator, Identifier, Preprocessor, Label, Function, Variable, Constant, Builtin, Attribute, Tag, TagUnknown,
    AttributeUnknown, Entity, CData, Heading, Emphasis, Strong, Code, Link, Quote, ListItem, Added, Deleted, Changed,
    Section, Key, Value, Error, Special, LogTime, LogError, LogWarning, LogInfo, LogDebug,
};

// The program's own lexers.
constexpr LexerStylePair kLogStyles[] = {{0, Default},    {1, LogTime},    {2, LogError}, {3, LogError},
                                         {4, LogWarning}, {5, LogWarning}, {6, LogInfo},  {7, LogDebug}};
// Numbers 1 to 8 have no role in this row. An own lexer can set styles beyond its row through the
// applyStyles function it registers.
constexpr LexerStylePair kCsvStyles[] = {{0, Default}, {9, Operator}};

// Lexilla's lexers, by lexer name.
constexpr LexerStylePair kA68kStyles[] = {
    {SCE_A68K_DEFAULT, Default}, {SCE_A68K_COMMENT, Comment}, {SCE_A68K_NUMBER_DEC, Number},
    {SCE_A68K_NUMBER_BIN, Number}, {SCE_A68K_NUMBER_HEX, Number}, {SCE_A68K_STRING1, String},
    {SCE_A68K_OPERATOR, Operator}, {SCE_A68K_CPUINSTRUCTION, Keyword}, {SCE_A68K_EXTINSTRUCTION, Keyword3},
    {SCE_A68K_REGISTER, Keyword2}, {SCE_A68K_DIRECTIVE, Preprocessor}, {SCE_A68K_MACRO_ARG, Variable},
    {SCE_A68K_LABEL, Label}, {SCE_A68K_STRING2, String}, {SCE_A68K_IDENTIFIER, Identifier},
    {SCE_A68K_MACRO_DECLARATION, Preprocessor}, {SCE_A68K_COMMENT_WORD, CommentDocKeyword},
    {SCE_A68K_COMMENT_SPECIAL, CommentDocKeyword}, {SCE_A68K_COMMENT_DOXYGEN, CommentDoc}
};

// Word, processor and command styles share Keyword, while slash and star commands get Keyword2 and
// Keyword3 and so stay distinguishable. The role choices match those of kApdlStyles one for one,
// only with this lexer's own constants.
constexpr LexerStylePair kAbaqusStyles[] = {
    {SCE_ABAQUS_DEFAULT, Default}, {SCE_ABAQUS_COMMENT, Comment}, {SCE_ABAQUS_COMMENTBLOCK, Comment},
    {SCE_ABAQUS_NUMBER, Number}, {SCE_ABAQUS_STRING, String}, {SCE_ABAQUS_OPERATOR, Operator},
    {SCE_ABAQUS_WORD, Keyword}, {SCE_ABAQUS_PROCESSOR, Keyword}, {SCE_ABAQUS_COMMAND, Keyword},
    {SCE_ABAQUS_SLASHCOMMAND, Keyword2}, {SCE_ABAQUS_STARCOMMAND, Keyword3}, {SCE_ABAQUS_ARGUMENT, Variable},
    {SCE_ABAQUS_FUNCTION, Function}
};

// Block openers and their end share Keyword2, so the two ends of a block look alike and differ
// from ordinary words. A task marker takes CommentDocKeyword, which sets it off from the comment
// text around it.
constexpr LexerStylePair kAblStyles[] = {
    {SCE_ABL_DEFAULT, Default}, {SCE_ABL_NUMBER, Number}, {SCE_ABL_WORD, Keyword}, {SCE_ABL_STRING, String},
    {SCE_ABL_CHARACTER, Character}, {SCE_ABL_PREPROCESSOR, Preprocessor}, {SCE_ABL_OPERATOR, Operator},
    {SCE_ABL_IDENTIFIER, Identifier}, {SCE_ABL_BLOCK, Keyword2}, {SCE_ABL_END, Keyword2},
    {SCE_ABL_COMMENT, Comment}, {SCE_ABL_TASKMARKER, CommentDocKeyword}, {SCE_ABL_LINECOMMENT, CommentLine}
};

// An unfinished character literal and an unfinished string both become StringUnclosed, so a theme
// needs one warning colour for the two. Text the lexer calls illegal goes to Error, and delimiters
// are treated as operators.
constexpr LexerStylePair kAdaStyles[] = {
    {SCE_ADA_DEFAULT, Default}, {SCE_ADA_WORD, Keyword}, {SCE_ADA_IDENTIFIER, Identifier}, {SCE_ADA_NUMBER, Number},
    {SCE_ADA_DELIMITER, Operator}, {SCE_ADA_CHARACTER, Character}, {SCE_ADA_CHARACTEREOL, StringUnclosed},
    {SCE_ADA_STRING, String}, {SCE_ADA_STRINGEOL, StringUnclosed}, {SCE_ADA_LABEL, Label},
    {SCE_ADA_COMMENTLINE, CommentLine}, {SCE_ADA_ILLEGAL, Error}
};

// Comment lines and comment blocks collapse into Comment, and three command-like styles collapse
// into Keyword. Only the slash and star forms keep separate keyword roles. kAbaqusStyles makes the
// same choices, so the two languages look alike under a theme.
constexpr LexerStylePair kApdlStyles[] = {
    {SCE_APDL_DEFAULT, Default}, {SCE_APDL_COMMENT, Comment}, {SCE_APDL_COMMENTBLOCK, Comment},
    {SCE_APDL_NUMBER, Number}, {SCE_APDL_STRING, String}, {SCE_APDL_OPERATOR, Operator}, {SCE_APDL_WORD, Keyword},
    {SCE_APDL_PROCESSOR, Keyword}, {SCE_APDL_COMMAND, Keyword}, {SCE_APDL_SLASHCOMMAND, Keyword2},
    {SCE_APDL_STARCOMMAND, Keyword3}, {SCE_APDL_ARGUMENT, Variable}, {SCE_APDL_FUNCTION, Function}
};

// This lexer emits the SCE_ASM_ numbers, the same set that "asm" uses, and the pairs equal those
// of kAsmStyles. The arrays are separate, so a change meant for both assemblers has to be made in
// both places.
constexpr LexerStylePair kAsStyles[] = {
    {SCE_ASM_DEFAULT, Default}, {SCE_ASM_COMMENT, Comment}, {SCE_ASM_NUMBER, Number}, {SCE_ASM_STRING, String},
    {SCE_ASM_OPERATOR, Operator}, {SCE_ASM_IDENTIFIER, Identifier}, {SCE_ASM_CPUINSTRUCTION, Keyword},
    {SCE_ASM_MATHINSTRUCTION, Keyword2}, {SCE_ASM_REGISTER, Keyword2}, {SCE_ASM_DIRECTIVE, Preprocessor},
    {SCE_ASM_DIRECTIVEOPERAND, Keyword4}, {SCE_ASM_COMMENTBLOCK, Comment}, {SCE_ASM_CHARACTER, Character},
    {SCE_ASM_STRINGEOL, StringUnclosed}, {SCE_ASM_EXTINSTRUCTION, Keyword3},
    {SCE_ASM_COMMENTDIRECTIVE, CommentDocKeyword}
};

// The six header levels share Heading, so a theme cannot colour them by depth. Inline and block
// literals both become StringVerbatim, code and passthrough blocks both become Code, and an
// attribute's name and its value get different roles.
constexpr LexerStylePair kAsciidocStyles[] = {
    {SCE_ASCIIDOC_DEFAULT, Default}, {SCE_ASCIIDOC_STRONG1, Strong}, {SCE_ASCIIDOC_STRONG2, Strong},
    {SCE_ASCIIDOC_EM1, Emphasis}, {SCE_ASCIIDOC_EM2, Emphasis}, {SCE_ASCIIDOC_HEADER1, Heading},
    {SCE_ASCIIDOC_HEADER2, Heading}, {SCE_ASCIIDOC_HEADER3, Heading}, {SCE_ASCIIDOC_HEADER4, Heading},
    {SCE_ASCIIDOC_HEADER5, Heading}, {SCE_ASCIIDOC_HEADER6, Heading}, {SCE_ASCIIDOC_ULIST_ITEM, ListItem},
    {SCE_ASCIIDOC_OLIST_ITEM, ListItem}, {SCE_ASCIIDOC_BLOCKQUOTE, Quote}, {SCE_ASCIIDOC_LINK, Link},
    {SCE_ASCIIDOC_CODEBK, Code}, {SCE_ASCIIDOC_PASSBK, Code}, {SCE_ASCIIDOC_COMMENT, Comment},
    {SCE_ASCIIDOC_COMMENTBK, Comment}, {SCE_ASCIIDOC_LITERAL, StringVerbatim},
    {SCE_ASCIIDOC_LITERALBK, StringVerbatim}, {SCE_ASCIIDOC_ATTRIB, Attribute}, {SCE_ASCIIDOC_ATTRIBVAL, Value},
    {SCE_ASCIIDOC_MACRO, Preprocessor}
};

// Processor instructions take Keyword and extended instructions Keyword3, while maths instructions
// share Keyword2 with registers. A directive is a Preprocessor item, but its operand gets Keyword4
// so the two parts can be told apart. A comment directive is lifted out of the comment colour
// through CommentDocKeyword.
constexpr LexerStylePair kAsmStyles[] = {
    {SCE_ASM_DEFAULT, Default}, {SCE_ASM_COMMENT, Comment}, {SCE_ASM_NUMBER, Number}, {SCE_ASM_STRING, String},
    {SCE_ASM_OPERATOR, Operator}, {SCE_ASM_IDENTIFIER, Identifier}, {SCE_ASM_CPUINSTRUCTION, Keyword},
    {SCE_ASM_MATHINSTRUCTION, Keyword2}, {SCE_ASM_REGISTER, Keyword2}, {SCE_ASM_DIRECTIVE, Preprocessor},
    {SCE_ASM_DIRECTIVEOPERAND, Keyword4}, {SCE_ASM_COMMENTBLOCK, Comment}, {SCE_ASM_CHARACTER, Character},
    {SCE_ASM_STRINGEOL, StringUnclosed}, {SCE_ASM_EXTINSTRUCTION, Keyword3},
    {SCE_ASM_COMMENTDIRECTIVE, CommentDocKeyword}
};

// Object identifiers count as constants and scalars as variables. Descriptors use Keyword2 and
// types use Type, so neither is mixed up with the language's plain keywords, which keep Keyword.
constexpr LexerStylePair kAsn1Styles[] = {
    {SCE_ASN1_DEFAULT, Default}, {SCE_ASN1_COMMENT, Comment}, {SCE_ASN1_IDENTIFIER, Identifier},
    {SCE_ASN1_STRING, String}, {SCE_ASN1_OID, Constant}, {SCE_ASN1_SCALAR, Variable}, {SCE_ASN1_KEYWORD, Keyword},
    {SCE_ASN1_ATTRIBUTE, Attribute}, {SCE_ASN1_DESCRIPTOR, Keyword2}, {SCE_ASN1_TYPE, Type},
    {SCE_ASN1_OPERATOR, Operator}
};

// A documentation line has its own style and becomes CommentDoc, while plain line and block
// comments keep separate roles. The second word list maps to Keyword2, apart from the first.
constexpr LexerStylePair kAsyStyles[] = {
    {SCE_ASY_DEFAULT, Default}, {SCE_ASY_COMMENT, Comment}, {SCE_ASY_COMMENTLINE, CommentLine},
    {SCE_ASY_NUMBER, Number}, {SCE_ASY_WORD, Keyword}, {SCE_ASY_STRING, String}, {SCE_ASY_CHARACTER, Character},
    {SCE_ASY_OPERATOR, Operator}, {SCE_ASY_IDENTIFIER, Identifier}, {SCE_ASY_STRINGEOL, StringUnclosed},
    {SCE_ASY_COMMENTLINEDOC, CommentDoc}, {SCE_ASY_WORD2, Keyword2}
};

// Several styles are merged here: macros with preprocessor lines, the SENT style with ordinary
// strings, and SPECIAL with EXPAND. COM objects borrow the Type role, and the UDF style takes
// Keyword4, leaving Keyword for the language's own words.
constexpr LexerStylePair kAu3Styles[] = {
    {SCE_AU3_DEFAULT, Default}, {SCE_AU3_COMMENT, Comment}, {SCE_AU3_COMMENTBLOCK, Comment},
    {SCE_AU3_NUMBER, Number}, {SCE_AU3_FUNCTION, Function}, {SCE_AU3_KEYWORD, Keyword},
    {SCE_AU3_MACRO, Preprocessor}, {SCE_AU3_STRING, String}, {SCE_AU3_OPERATOR, Operator},
    {SCE_AU3_VARIABLE, Variable}, {SCE_AU3_SENT, String}, {SCE_AU3_PREPROCESSOR, Preprocessor},
    {SCE_AU3_SPECIAL, Special}, {SCE_AU3_EXPAND, Special}, {SCE_AU3_COMOBJ, Type}, {SCE_AU3_UDF, Keyword4}
};

// WORD and WORD1 both become Keyword. Roles exist for only four keyword levels, so WORD4, WORD5
// and WORD6 all end at Keyword4 and look the same, although the lexer numbers them separately.
constexpr LexerStylePair kAveStyles[] = {
    {SCE_AVE_DEFAULT, Default}, {SCE_AVE_COMMENT, Comment}, {SCE_AVE_NUMBER, Number}, {SCE_AVE_WORD, Keyword},
    {SCE_AVE_STRING, String}, {SCE_AVE_ENUM, Constant}, {SCE_AVE_STRINGEOL, StringUnclosed},
    {SCE_AVE_IDENTIFIER, Identifier}, {SCE_AVE_OPERATOR, Operator}, {SCE_AVE_WORD1, Keyword},
    {SCE_AVE_WORD2, Keyword2}, {SCE_AVE_WORD3, Keyword3}, {SCE_AVE_WORD4, Keyword4}, {SCE_AVE_WORD5, Keyword4},
    {SCE_AVE_WORD6, Keyword4}
};

// The COMMENTBLOCKN style looks the same as an ordinary block comment. Filters and plugins share
// Builtin, script functions have Function, and clip properties are shown as variables.
// User-defined words take Keyword4, away from the built-in names.
constexpr LexerStylePair kAvsStyles[] = {
    {SCE_AVS_DEFAULT, Default}, {SCE_AVS_COMMENTBLOCK, Comment}, {SCE_AVS_COMMENTBLOCKN, Comment},
    {SCE_AVS_COMMENTLINE, CommentLine}, {SCE_AVS_NUMBER, Number}, {SCE_AVS_OPERATOR, Operator},
    {SCE_AVS_IDENTIFIER, Identifier}, {SCE_AVS_STRING, String}, {SCE_AVS_TRIPLESTRING, StringVerbatim},
    {SCE_AVS_KEYWORD, Keyword}, {SCE_AVS_FILTER, Builtin}, {SCE_AVS_PLUGIN, Builtin}, {SCE_AVS_FUNCTION, Function},
    {SCE_AVS_CLIPPROP, Variable}, {SCE_AVS_USERDFN, Keyword4}
};

// Nine word styles meet four keyword roles: the first three keep one each, and WORD4 to WORD9
// share Keyword4. Table, domain and object definitions count as types, a function definition looks
// like a function, and a define joins the preprocessor lines.
constexpr LexerStylePair kBaanStyles[] = {
    {SCE_BAAN_DEFAULT, Default}, {SCE_BAAN_COMMENT, Comment}, {SCE_BAAN_COMMENTDOC, CommentDoc},
    {SCE_BAAN_NUMBER, Number}, {SCE_BAAN_WORD, Keyword}, {SCE_BAAN_STRING, String},
    {SCE_BAAN_PREPROCESSOR, Preprocessor}, {SCE_BAAN_OPERATOR, Operator}, {SCE_BAAN_IDENTIFIER, Identifier},
    {SCE_BAAN_STRINGEOL, StringUnclosed}, {SCE_BAAN_WORD2, Keyword2}, {SCE_BAAN_WORD3, Keyword3},
    {SCE_BAAN_WORD4, Keyword4}, {SCE_BAAN_WORD5, Keyword4}, {SCE_BAAN_WORD6, Keyword4}, {SCE_BAAN_WORD7, Keyword4},
    {SCE_BAAN_WORD8, Keyword4}, {SCE_BAAN_WORD9, Keyword4}, {SCE_BAAN_TABLEDEF, Type}, {SCE_BAAN_TABLESQL, Type},
    {SCE_BAAN_FUNCTION, Function}, {SCE_BAAN_DOMDEF, Type}, {SCE_BAAN_FUNCDEF, Function},
    {SCE_BAAN_OBJECTDEF, Type}, {SCE_BAAN_DEFINEDEF, Preprocessor}
};

// The constants carry the SCE_SH_ prefix although the row is named "bash". Scalars and parameter
// expansions both count as variables. Backticks, here-document delimiters and here-document bodies
// share StringVerbatim, which keeps them apart from ordinary quoted strings.
constexpr LexerStylePair kBashStyles[] = {
    {SCE_SH_DEFAULT, Default}, {SCE_SH_ERROR, Error}, {SCE_SH_COMMENTLINE, CommentLine}, {SCE_SH_NUMBER, Number},
    {SCE_SH_WORD, Keyword}, {SCE_SH_STRING, String}, {SCE_SH_CHARACTER, Character}, {SCE_SH_OPERATOR, Operator},
    {SCE_SH_IDENTIFIER, Identifier}, {SCE_SH_SCALAR, Variable}, {SCE_SH_PARAM, Variable},
    {SCE_SH_BACKTICKS, StringVerbatim}, {SCE_SH_HERE_DELIM, StringVerbatim}, {SCE_SH_HERE_Q, StringVerbatim}
};

// WORD and COMMAND share Keyword, so internal words and commands are not told apart. The HIDE
// style is treated as an operator here, whereas kTcmdStyles gives its own HIDE style the Comment
// role.
constexpr LexerStylePair kBatchStyles[] = {
    {SCE_BAT_DEFAULT, Default}, {SCE_BAT_COMMENT, Comment}, {SCE_BAT_WORD, Keyword}, {SCE_BAT_LABEL, Label},
    {SCE_BAT_HIDE, Operator}, {SCE_BAT_COMMAND, Keyword}, {SCE_BAT_IDENTIFIER, Identifier},
    {SCE_BAT_OPERATOR, Operator}
};

// An entry type the lexer does not know becomes Error, which makes a misspelt one stand out from
// the Keyword colour of known types. The citation key, the field name and the field value each
// have a role of their own.
constexpr LexerStylePair kBibStyles[] = {
    {SCE_BIBTEX_DEFAULT, Default}, {SCE_BIBTEX_ENTRY, Keyword}, {SCE_BIBTEX_UNKNOWN_ENTRY, Error},
    {SCE_BIBTEX_KEY, Key}, {SCE_BIBTEX_PARAMETER, Variable}, {SCE_BIBTEX_VALUE, Value},
    {SCE_BIBTEX_COMMENT, Comment}
};

// The SCE_B_ numbers are shared by the BASIC dialects: this array, kFreebasicStyles,
// kPowerbasicStyles, kPurebasicStyles, kVbStyles and kVbscriptStyles hold the same pairs. Each
// dialect has its own array and row, so a colour changed for one does not reach the others.
constexpr LexerStylePair kBlitzbasicStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// Uses the SCE_C_ numbers of the C++ lexer but not quite its roles: UUID is a Constant and WORD2
// is Keyword2, where kCppStyles has Number and Type. kCOBOLStyles, kTACLStyles and kTALStyles
// repeat these same pairs.
constexpr LexerStylePair kBullantStyles[] = {
    {SCE_C_DEFAULT, Default}, {SCE_C_COMMENT, Comment}, {SCE_C_COMMENTLINE, CommentLine},
    {SCE_C_COMMENTDOC, CommentDoc}, {SCE_C_NUMBER, Number}, {SCE_C_WORD, Keyword}, {SCE_C_STRING, String},
    {SCE_C_CHARACTER, Character}, {SCE_C_UUID, Constant}, {SCE_C_PREPROCESSOR, Preprocessor},
    {SCE_C_OPERATOR, Operator}, {SCE_C_IDENTIFIER, Identifier}, {SCE_C_STRINGEOL, StringUnclosed},
    {SCE_C_VERBATIM, StringVerbatim}, {SCE_C_REGEX, Regex}, {SCE_C_COMMENTLINEDOC, CommentDoc},
    {SCE_C_WORD2, Keyword2}, {SCE_C_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_C_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_C_GLOBALCLASS, Type},
    {SCE_C_STRINGRAW, StringVerbatim}, {SCE_C_TRIPLEVERBATIM, StringVerbatim}, {SCE_C_HASHQUOTEDSTRING, String},
    {SCE_C_PREPROCESSORCOMMENT, Comment}, {SCE_C_PREPROCESSORCOMMENTDOC, CommentDoc}, {SCE_C_USERLITERAL, Number},
    {SCE_C_TASKMARKER, CommentDocKeyword}, {SCE_C_ESCAPESEQUENCE, Escape}
};

// The four comment styles, COMMENT to COMMENT3, all become Comment, so the lexer's distinction
// between them does not show. White space has a number of its own and is given Default, and line
// numbers are coloured as ordinary numbers.
constexpr LexerStylePair kCamlStyles[] = {
    {SCE_CAML_DEFAULT, Default}, {SCE_CAML_IDENTIFIER, Identifier}, {SCE_CAML_TAGNAME, Tag},
    {SCE_CAML_KEYWORD, Keyword}, {SCE_CAML_KEYWORD2, Keyword2}, {SCE_CAML_KEYWORD3, Keyword3},
    {SCE_CAML_LINENUM, Number}, {SCE_CAML_OPERATOR, Operator}, {SCE_CAML_NUMBER, Number},
    {SCE_CAML_CHAR, Character}, {SCE_CAML_WHITE, Default}, {SCE_CAML_STRING, String}, {SCE_CAML_COMMENT, Comment},
    {SCE_CAML_COMMENT1, Comment}, {SCE_CAML_COMMENT2, Comment}, {SCE_CAML_COMMENT3, Comment}
};

// Three word lists keep three separate keyword roles, so none of them is merged. Labels get Label
// instead of Identifier, which makes branch targets easy to find among the instructions.
constexpr LexerStylePair kCilStyles[] = {
    {SCE_CIL_DEFAULT, Default}, {SCE_CIL_COMMENT, Comment}, {SCE_CIL_COMMENTLINE, CommentLine},
    {SCE_CIL_WORD, Keyword}, {SCE_CIL_WORD2, Keyword2}, {SCE_CIL_WORD3, Keyword3}, {SCE_CIL_STRING, String},
    {SCE_CIL_LABEL, Label}, {SCE_CIL_OPERATOR, Operator}, {SCE_CIL_IDENTIFIER, Identifier},
    {SCE_CIL_STRINGEOL, StringUnclosed}
};

// Integer and real constants share Number, and picture strings look like other strings. Deprecated
// words borrow Deleted, a role that diff text also uses. Runtime expressions take Interpolation,
// and standard equates are shown as constants.
constexpr LexerStylePair kClarionStyles[] = {
    {SCE_CLW_DEFAULT, Default}, {SCE_CLW_LABEL, Label}, {SCE_CLW_COMMENT, Comment}, {SCE_CLW_STRING, String},
    {SCE_CLW_USER_IDENTIFIER, Identifier}, {SCE_CLW_INTEGER_CONSTANT, Number}, {SCE_CLW_REAL_CONSTANT, Number},
    {SCE_CLW_PICTURE_STRING, String}, {SCE_CLW_KEYWORD, Keyword}, {SCE_CLW_COMPILER_DIRECTIVE, Preprocessor},
    {SCE_CLW_RUNTIME_EXPRESSIONS, Interpolation}, {SCE_CLW_BUILTIN_PROCEDURES_FUNCTION, Function},
    {SCE_CLW_STRUCTURE_DATA_TYPE, Type}, {SCE_CLW_ATTRIBUTE, Attribute}, {SCE_CLW_STANDARD_EQUATE, Constant},
    {SCE_CLW_ERROR, Error}, {SCE_CLW_DEPRECATED, Deleted}
};

// The three quoting styles collapse into String, but a variable inside a string has its own number
// and becomes Interpolation, so it remains visible there. Loop definitions are coloured as
// keywords, whereas conditional and macro definitions are coloured as preprocessor lines.
constexpr LexerStylePair kCmakeStyles[] = {
    {SCE_CMAKE_DEFAULT, Default}, {SCE_CMAKE_COMMENT, Comment}, {SCE_CMAKE_STRINGDQ, String},
    {SCE_CMAKE_STRINGLQ, String}, {SCE_CMAKE_STRINGRQ, String}, {SCE_CMAKE_COMMANDS, Keyword},
    {SCE_CMAKE_PARAMETERS, Variable}, {SCE_CMAKE_VARIABLE, Variable}, {SCE_CMAKE_USERDEFINED, Keyword4},
    {SCE_CMAKE_WHILEDEF, Keyword}, {SCE_CMAKE_FOREACHDEF, Keyword}, {SCE_CMAKE_IFDEFINEDEF, Preprocessor},
    {SCE_CMAKE_MACRODEF, Preprocessor}, {SCE_CMAKE_STRINGVAR, Interpolation}, {SCE_CMAKE_NUMBER, Number}
};

// The row for this array is spelt "COBOL" in capitals, and the lookup compares case, so a language
// must name its lexer the same way. The numbers are the SCE_C_ ones, with UUID as Constant and
// WORD2 as Keyword2.
constexpr LexerStylePair kCOBOLStyles[] = {
    {SCE_C_DEFAULT, Default}, {SCE_C_COMMENT, Comment}, {SCE_C_COMMENTLINE, CommentLine},
    {SCE_C_COMMENTDOC, CommentDoc}, {SCE_C_NUMBER, Number}, {SCE_C_WORD, Keyword}, {SCE_C_STRING, String},
    {SCE_C_CHARACTER, Character}, {SCE_C_UUID, Constant}, {SCE_C_PREPROCESSOR, Preprocessor},
    {SCE_C_OPERATOR, Operator}, {SCE_C_IDENTIFIER, Identifier}, {SCE_C_STRINGEOL, StringUnclosed},
    {SCE_C_VERBATIM, StringVerbatim}, {SCE_C_REGEX, Regex}, {SCE_C_COMMENTLINEDOC, CommentDoc},
    {SCE_C_WORD2, Keyword2}, {SCE_C_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_C_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_C_GLOBALCLASS, Type},
    {SCE_C_STRINGRAW, StringVerbatim}, {SCE_C_TRIPLEVERBATIM, StringVerbatim}, {SCE_C_HASHQUOTEDSTRING, String},
    {SCE_C_PREPROCESSORCOMMENT, Comment}, {SCE_C_PREPROCESSORCOMMENTDOC, CommentDoc}, {SCE_C_USERLITERAL, Number},
    {SCE_C_TASKMARKER, CommentDocKeyword}, {SCE_C_ESCAPESEQUENCE, Escape}
};

// A verbose regular expression can contain comments, and those have their own style mapped to
// Comment, so they remain readable inside the Regex colour. Instance properties count as
// variables. Raw and triple-quoted strings join the verbatim ones.
constexpr LexerStylePair kCoffeescriptStyles[] = {
    {SCE_COFFEESCRIPT_DEFAULT, Default}, {SCE_COFFEESCRIPT_COMMENT, Comment},
    {SCE_COFFEESCRIPT_COMMENTLINE, CommentLine}, {SCE_COFFEESCRIPT_COMMENTDOC, CommentDoc},
    {SCE_COFFEESCRIPT_NUMBER, Number}, {SCE_COFFEESCRIPT_WORD, Keyword}, {SCE_COFFEESCRIPT_STRING, String},
    {SCE_COFFEESCRIPT_CHARACTER, Character}, {SCE_COFFEESCRIPT_UUID, Constant},
    {SCE_COFFEESCRIPT_PREPROCESSOR, Preprocessor}, {SCE_COFFEESCRIPT_OPERATOR, Operator},
    {SCE_COFFEESCRIPT_IDENTIFIER, Identifier}, {SCE_COFFEESCRIPT_STRINGEOL, StringUnclosed},
    {SCE_COFFEESCRIPT_VERBATIM, StringVerbatim}, {SCE_COFFEESCRIPT_REGEX, Regex},
    {SCE_COFFEESCRIPT_COMMENTLINEDOC, CommentDoc}, {SCE_COFFEESCRIPT_WORD2, Keyword2},
    {SCE_COFFEESCRIPT_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_COFFEESCRIPT_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_COFFEESCRIPT_GLOBALCLASS, Type},
    {SCE_COFFEESCRIPT_STRINGRAW, StringVerbatim}, {SCE_COFFEESCRIPT_TRIPLEVERBATIM, StringVerbatim},
    {SCE_COFFEESCRIPT_COMMENTBLOCK, Comment}, {SCE_COFFEESCRIPT_VERBOSE_REGEX, Regex},
    {SCE_COFFEESCRIPT_VERBOSE_REGEX_COMMENT, Comment}, {SCE_COFFEESCRIPT_INSTANCEPROPERTY, Variable}
};

// Directive names take Keyword and their parameters Value, so the two halves of a setting differ.
// File extensions borrow Type, and IP addresses are shown as constants, apart from plain numbers.
constexpr LexerStylePair kConfStyles[] = {
    {SCE_CONF_DEFAULT, Default}, {SCE_CONF_COMMENT, Comment}, {SCE_CONF_NUMBER, Number},
    {SCE_CONF_IDENTIFIER, Identifier}, {SCE_CONF_EXTENSION, Type}, {SCE_CONF_PARAMETER, Value},
    {SCE_CONF_STRING, String}, {SCE_CONF_OPERATOR, Operator}, {SCE_CONF_IP, Constant},
    {SCE_CONF_DIRECTIVE, Keyword}
};

// WORD2 becomes Type here, the same role as GLOBALCLASS, so a language's second keyword list is
// coloured like type names. This is where the table departs from the other SCE_C_ tables, together
// with UUID, which is a Number here and a Constant there.
constexpr LexerStylePair kCppStyles[] = {
    {SCE_C_DEFAULT, Default}, {SCE_C_COMMENT, Comment}, {SCE_C_COMMENTLINE, CommentLine},
    {SCE_C_COMMENTDOC, CommentDoc}, {SCE_C_NUMBER, Number}, {SCE_C_WORD, Keyword}, {SCE_C_STRING, String},
    {SCE_C_CHARACTER, Character}, {SCE_C_UUID, Number}, {SCE_C_PREPROCESSOR, Preprocessor},
    {SCE_C_OPERATOR, Operator}, {SCE_C_IDENTIFIER, Identifier}, {SCE_C_STRINGEOL, StringUnclosed},
    {SCE_C_VERBATIM, StringVerbatim}, {SCE_C_REGEX, Regex}, {SCE_C_COMMENTLINEDOC, CommentDoc}, {SCE_C_WORD2, Type},
    {SCE_C_COMMENTDOCKEYWORD, CommentDocKeyword}, {SCE_C_COMMENTDOCKEYWORDERROR, CommentDocKeywordError},
    {SCE_C_GLOBALCLASS, Type}, {SCE_C_STRINGRAW, StringVerbatim}, {SCE_C_TRIPLEVERBATIM, StringVerbatim},
    {SCE_C_HASHQUOTEDSTRING, String}, {SCE_C_PREPROCESSORCOMMENT, Comment},
    {SCE_C_PREPROCESSORCOMMENTDOC, CommentDoc}, {SCE_C_USERLITERAL, Number}, {SCE_C_TASKMARKER, CommentDocKeyword},
    {SCE_C_ESCAPESEQUENCE, Escape}
};

// Audio-rate, control-rate, init-rate and global variables share Variable with parameters, so the
// rate of a variable is not visible by colour. Instrument and opcode styles share Keyword, header
// statements move to Keyword2, and user keywords to Keyword4.
constexpr LexerStylePair kCsoundStyles[] = {
    {SCE_CSOUND_DEFAULT, Default}, {SCE_CSOUND_COMMENT, Comment}, {SCE_CSOUND_NUMBER, Number},
    {SCE_CSOUND_OPERATOR, Operator}, {SCE_CSOUND_INSTR, Keyword}, {SCE_CSOUND_IDENTIFIER, Identifier},
    {SCE_CSOUND_OPCODE, Keyword}, {SCE_CSOUND_HEADERSTMT, Keyword2}, {SCE_CSOUND_USERKEYWORD, Keyword4},
    {SCE_CSOUND_COMMENTBLOCK, Comment}, {SCE_CSOUND_PARAM, Variable}, {SCE_CSOUND_ARATE_VAR, Variable},
    {SCE_CSOUND_KRATE_VAR, Variable}, {SCE_CSOUND_IRATE_VAR, Variable}, {SCE_CSOUND_GLOBAL_VAR, Variable},
    {SCE_CSOUND_STRINGEOL, StringUnclosed}
};

// Pseudo-classes and property names the lexer does not know become Error, so typing mistakes show
// up. The three identifier levels look alike. Pseudo-classes and pseudo-elements keep separate
// roles, but the three EXTENDED styles all share Keyword4.
constexpr LexerStylePair kCssStyles[] = {
    {SCE_CSS_DEFAULT, Default}, {SCE_CSS_TAG, Tag}, {SCE_CSS_CLASS, Type}, {SCE_CSS_PSEUDOCLASS, Keyword2},
    {SCE_CSS_UNKNOWN_PSEUDOCLASS, Error}, {SCE_CSS_OPERATOR, Operator}, {SCE_CSS_IDENTIFIER, Identifier},
    {SCE_CSS_UNKNOWN_IDENTIFIER, Error}, {SCE_CSS_VALUE, Value}, {SCE_CSS_COMMENT, Comment}, {SCE_CSS_ID, Constant},
    {SCE_CSS_IMPORTANT, Special}, {SCE_CSS_DIRECTIVE, Preprocessor}, {SCE_CSS_DOUBLESTRING, String},
    {SCE_CSS_SINGLESTRING, Character}, {SCE_CSS_IDENTIFIER2, Identifier}, {SCE_CSS_ATTRIBUTE, Attribute},
    {SCE_CSS_IDENTIFIER3, Identifier}, {SCE_CSS_PSEUDOELEMENT, Keyword3}, {SCE_CSS_EXTENDED_IDENTIFIER, Keyword4},
    {SCE_CSS_EXTENDED_PSEUDOCLASS, Keyword4}, {SCE_CSS_EXTENDED_PSEUDOELEMENT, Keyword4},
    {SCE_CSS_GROUP_RULE, Preprocessor}, {SCE_CSS_VARIABLE, Variable}
};

// The word styles run WORD, WORD2 and WORD3, then TYPEDEF with the Type role, and WORD5 to WORD7
// share Keyword4. Nested comments look like block comments. Of the two extra string forms, STRINGB
// stays a String and STRINGR counts as verbatim.
constexpr LexerStylePair kDStyles[] = {
    {SCE_D_DEFAULT, Default}, {SCE_D_COMMENT, Comment}, {SCE_D_COMMENTLINE, CommentLine},
    {SCE_D_COMMENTDOC, CommentDoc}, {SCE_D_COMMENTNESTED, Comment}, {SCE_D_NUMBER, Number}, {SCE_D_WORD, Keyword},
    {SCE_D_WORD2, Keyword2}, {SCE_D_WORD3, Keyword3}, {SCE_D_TYPEDEF, Type}, {SCE_D_STRING, String},
    {SCE_D_STRINGEOL, StringUnclosed}, {SCE_D_CHARACTER, Character}, {SCE_D_OPERATOR, Operator},
    {SCE_D_IDENTIFIER, Identifier}, {SCE_D_COMMENTLINEDOC, CommentDoc},
    {SCE_D_COMMENTDOCKEYWORD, CommentDocKeyword}, {SCE_D_COMMENTDOCKEYWORDERROR, CommentDocKeywordError},
    {SCE_D_STRINGB, String}, {SCE_D_STRINGR, StringVerbatim}, {SCE_D_WORD5, Keyword4}, {SCE_D_WORD6, Keyword4},
    {SCE_D_WORD7, Keyword4}
};

// dart: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kDartStyles[] = {
    {0, Default}, {1, CommentLine}, {2, CommentDoc}, {3, Comment}, {4, CommentDoc}, {5, Character}, {6, String},
    {7, StringVerbatim}, {8, StringVerbatim}, {9, StringVerbatim}, {10, StringVerbatim}, {11, StringVerbatim},
    {12, StringVerbatim}, {13, Escape}, {14, Identifier}, {15, Interpolation}, {16, Operator}, {17, Interpolation},
    {18, Constant}, {19, Constant}, {20, Number}, {21, Key}, {22, Attribute}, {23, Keyword}, {24, Keyword2},
    {25, Keyword3}, {26, Type}
};

// Both preprocessor styles share one role, as do decimal and hexadecimal numbers. Scope words take
// Keyword2, which separates them from other keywords. Meta tags borrow Attribute, image references
// borrow Link, and ICODE text is shown as Code.
constexpr LexerStylePair kDataflexStyles[] = {
    {SCE_DF_DEFAULT, Default}, {SCE_DF_IDENTIFIER, Identifier}, {SCE_DF_METATAG, Attribute}, {SCE_DF_IMAGE, Link},
    {SCE_DF_COMMENTLINE, CommentLine}, {SCE_DF_PREPROCESSOR, Preprocessor}, {SCE_DF_PREPROCESSOR2, Preprocessor},
    {SCE_DF_NUMBER, Number}, {SCE_DF_HEXNUMBER, Number}, {SCE_DF_WORD, Keyword}, {SCE_DF_STRING, String},
    {SCE_DF_STRINGEOL, StringUnclosed}, {SCE_DF_SCOPEWORD, Keyword2}, {SCE_DF_OPERATOR, Operator},
    {SCE_DF_ICODE, Code}
};

// For a diff of patches the role follows the last part of the style's name: PATCH_ADD and
// REMOVED_PATCH_ADD are both Added, PATCH_DELETE and REMOVED_PATCH_DELETE both Deleted. File
// headers use Heading, and position lines are shown as constants.
constexpr LexerStylePair kDiffStyles[] = {
    {SCE_DIFF_DEFAULT, Default}, {SCE_DIFF_COMMENT, Comment}, {SCE_DIFF_COMMAND, Keyword},
    {SCE_DIFF_HEADER, Heading}, {SCE_DIFF_POSITION, Constant}, {SCE_DIFF_DELETED, Deleted}, {SCE_DIFF_ADDED, Added},
    {SCE_DIFF_CHANGED, Changed}, {SCE_DIFF_PATCH_ADD, Added}, {SCE_DIFF_PATCH_DELETE, Deleted},
    {SCE_DIFF_REMOVED_PATCH_ADD, Added}, {SCE_DIFF_REMOVED_PATCH_DELETE, Deleted}
};

// Two string styles share String, and an unfinished string is kept apart as StringUnclosed. The
// three word lists each have their own keyword role. The row's name is written in capitals and
// must be matched that way.
constexpr LexerStylePair kDMAPStyles[] = {
    {SCE_DMAP_DEFAULT, Default}, {SCE_DMAP_COMMENT, Comment}, {SCE_DMAP_NUMBER, Number}, {SCE_DMAP_STRING1, String},
    {SCE_DMAP_STRING2, String}, {SCE_DMAP_STRINGEOL, StringUnclosed}, {SCE_DMAP_OPERATOR, Operator},
    {SCE_DMAP_IDENTIFIER, Identifier}, {SCE_DMAP_WORD, Keyword}, {SCE_DMAP_WORD2, Keyword2},
    {SCE_DMAP_WORD3, Keyword3}
};

// Major and minor words the lexer marks as unsupported go to Error, while supported ones take
// Keyword and Keyword2. Plain keywords share the role of major words. The row's name is in
// capitals, which the exact comparison requires.
constexpr LexerStylePair kDMISStyles[] = {
    {SCE_DMIS_DEFAULT, Default}, {SCE_DMIS_COMMENT, Comment}, {SCE_DMIS_STRING, String}, {SCE_DMIS_NUMBER, Number},
    {SCE_DMIS_KEYWORD, Keyword}, {SCE_DMIS_MAJORWORD, Keyword}, {SCE_DMIS_MINORWORD, Keyword2},
    {SCE_DMIS_UNSUPPORTED_MAJOR, Error}, {SCE_DMIS_UNSUPPORTED_MINOR, Error}, {SCE_DMIS_LABEL, Label}
};

// Word styles count from 0: WORD0 and WORD1 share Keyword, WORD2 and WORD3 have their own roles,
// and WORD4 and WORD5 share Keyword4. The table also carries change marks, where moved text is
// shown like changed text because no role exists for a move.
constexpr LexerStylePair kEclStyles[] = {
    {SCE_ECL_DEFAULT, Default}, {SCE_ECL_COMMENT, Comment}, {SCE_ECL_COMMENTLINE, CommentLine},
    {SCE_ECL_NUMBER, Number}, {SCE_ECL_STRING, String}, {SCE_ECL_WORD0, Keyword}, {SCE_ECL_OPERATOR, Operator},
    {SCE_ECL_CHARACTER, Character}, {SCE_ECL_UUID, Constant}, {SCE_ECL_PREPROCESSOR, Preprocessor},
    {SCE_ECL_UNKNOWN, Error}, {SCE_ECL_IDENTIFIER, Identifier}, {SCE_ECL_STRINGEOL, StringUnclosed},
    {SCE_ECL_VERBATIM, StringVerbatim}, {SCE_ECL_REGEX, Regex}, {SCE_ECL_COMMENTLINEDOC, CommentDoc},
    {SCE_ECL_WORD1, Keyword}, {SCE_ECL_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_ECL_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_ECL_WORD2, Keyword2}, {SCE_ECL_WORD3, Keyword3},
    {SCE_ECL_WORD4, Keyword4}, {SCE_ECL_WORD5, Keyword4}, {SCE_ECL_COMMENTDOC, CommentDoc}, {SCE_ECL_ADDED, Added},
    {SCE_ECL_DELETED, Deleted}, {SCE_ECL_CHANGED, Changed}, {SCE_ECL_MOVED, Changed}
};

// The segment terminator and the element, composite and release separators all become Operator, so
// the punctuation recedes behind the data. UNA and UNH segments are picked out as keywords from
// the ordinary segment starts, which use Section. A malformed segment becomes Error.
constexpr LexerStylePair kEdifactStyles[] = {
    {SCE_EDI_DEFAULT, Default}, {SCE_EDI_SEGMENTSTART, Section}, {SCE_EDI_SEGMENTEND, Operator},
    {SCE_EDI_SEP_ELEMENT, Operator}, {SCE_EDI_SEP_COMPOSITE, Operator}, {SCE_EDI_SEP_RELEASE, Operator},
    {SCE_EDI_UNA, Keyword}, {SCE_EDI_UNH, Keyword}, {SCE_EDI_BADSEGMENT, Error}
};

// Comments exist only as a line style here. The pairs are the same as in kEiffelkwStyles, because
// both lexers emit the SCE_EIFFEL_ numbers; a colour meant for both has to be changed twice.
constexpr LexerStylePair kEiffelStyles[] = {
    {SCE_EIFFEL_DEFAULT, Default}, {SCE_EIFFEL_COMMENTLINE, CommentLine}, {SCE_EIFFEL_NUMBER, Number},
    {SCE_EIFFEL_WORD, Keyword}, {SCE_EIFFEL_STRING, String}, {SCE_EIFFEL_CHARACTER, Character},
    {SCE_EIFFEL_OPERATOR, Operator}, {SCE_EIFFEL_IDENTIFIER, Identifier}, {SCE_EIFFEL_STRINGEOL, StringUnclosed}
};

// A separate array is needed only because rows are found by their full lexer name: "eiffelkw" does
// not match the "eiffel" row. The roles are those of kEiffelStyles, so switching between the two
// lexers does not change how a style number is coloured.
constexpr LexerStylePair kEiffelkwStyles[] = {
    {SCE_EIFFEL_DEFAULT, Default}, {SCE_EIFFEL_COMMENTLINE, CommentLine}, {SCE_EIFFEL_NUMBER, Number},
    {SCE_EIFFEL_WORD, Keyword}, {SCE_EIFFEL_STRING, String}, {SCE_EIFFEL_CHARACTER, Character},
    {SCE_EIFFEL_OPERATOR, Operator}, {SCE_EIFFEL_IDENTIFIER, Identifier}, {SCE_EIFFEL_STRINGEOL, StringUnclosed}
};

// The quoted form of an atom, macro, record or node name has a number of its own but gets the role
// of the unquoted form, so quoting does not change the colour. Function and module comments are
// line comments, documentation comments are CommentDoc, and a macro within them is
// CommentDocKeyword.
constexpr LexerStylePair kErlangStyles[] = {
    {SCE_ERLANG_DEFAULT, Default}, {SCE_ERLANG_COMMENT, Comment}, {SCE_ERLANG_VARIABLE, Variable},
    {SCE_ERLANG_NUMBER, Number}, {SCE_ERLANG_KEYWORD, Keyword}, {SCE_ERLANG_STRING, String},
    {SCE_ERLANG_OPERATOR, Operator}, {SCE_ERLANG_ATOM, Constant}, {SCE_ERLANG_FUNCTION_NAME, Function},
    {SCE_ERLANG_CHARACTER, Character}, {SCE_ERLANG_MACRO, Preprocessor}, {SCE_ERLANG_RECORD, Type},
    {SCE_ERLANG_PREPROC, Preprocessor}, {SCE_ERLANG_NODE_NAME, Constant},
    {SCE_ERLANG_COMMENT_FUNCTION, CommentLine}, {SCE_ERLANG_COMMENT_MODULE, CommentLine},
    {SCE_ERLANG_COMMENT_DOC, CommentDoc}, {SCE_ERLANG_COMMENT_DOC_MACRO, CommentDocKeyword},
    {SCE_ERLANG_ATOM_QUOTED, Constant}, {SCE_ERLANG_MACRO_QUOTED, Preprocessor}, {SCE_ERLANG_RECORD_QUOTED, Type},
    {SCE_ERLANG_NODE_NAME_QUOTED, Constant}, {SCE_ERLANG_BIFS, Builtin}, {SCE_ERLANG_MODULES, Builtin},
    {SCE_ERLANG_MODULES_ATT, Attribute}, {SCE_ERLANG_UNKNOWN, Error}
};

// The message formats of the various compilers and tools mostly share Error, since what matters is
// that the line reports a problem. Diff lines reuse Added, Deleted and Changed. Commands, include
// traces and source excerpts have other roles, so they do not look like errors.
constexpr LexerStylePair kErrorlistStyles[] = {
    {SCE_ERR_DEFAULT, Default}, {SCE_ERR_PYTHON, Error}, {SCE_ERR_GCC, Error}, {SCE_ERR_MS, Error},
    {SCE_ERR_CMD, Keyword}, {SCE_ERR_BORLAND, Error}, {SCE_ERR_PERL, Error}, {SCE_ERR_NET, Error},
    {SCE_ERR_LUA, Error}, {SCE_ERR_CTAG, Tag}, {SCE_ERR_DIFF_CHANGED, Changed}, {SCE_ERR_DIFF_ADDITION, Added},
    {SCE_ERR_DIFF_DELETION, Deleted}, {SCE_ERR_DIFF_MESSAGE, Changed}, {SCE_ERR_PHP, Error}, {SCE_ERR_ELF, Error},
    {SCE_ERR_IFC, Error}, {SCE_ERR_IFORT, Error}, {SCE_ERR_ABSF, Error}, {SCE_ERR_TIDY, Error},
    {SCE_ERR_JAVA_STACK, Error}, {SCE_ERR_VALUE, Value}, {SCE_ERR_GCC_INCLUDED_FROM, Special},
    {SCE_ERR_ESCSEQ, Escape}, {SCE_ERR_ESCSEQ_UNKNOWN, Error}, {SCE_ERR_GCC_EXCERPT, Code}
};

// Braces have a style of their own but are coloured with the operators. The three word lists keep
// three distinct keyword roles, and documentation comments are separated from plain block and line
// comments.
constexpr LexerStylePair kEscriptStyles[] = {
    {SCE_ESCRIPT_DEFAULT, Default}, {SCE_ESCRIPT_COMMENT, Comment}, {SCE_ESCRIPT_COMMENTLINE, CommentLine},
    {SCE_ESCRIPT_COMMENTDOC, CommentDoc}, {SCE_ESCRIPT_NUMBER, Number}, {SCE_ESCRIPT_WORD, Keyword},
    {SCE_ESCRIPT_STRING, String}, {SCE_ESCRIPT_OPERATOR, Operator}, {SCE_ESCRIPT_IDENTIFIER, Identifier},
    {SCE_ESCRIPT_BRACE, Operator}, {SCE_ESCRIPT_WORD2, Keyword2}, {SCE_ESCRIPT_WORD3, Keyword3}
};

// escseq: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kEscseqStyles[] = {
    {0, Default}
};

// Fixed-form and free-form Fortran emit the same SCE_F_ numbers, and this array equals
// kFortranStyles. The continuation mark is treated as an operator, and statement labels take
// Label, so neither is mistaken for part of the statement.
constexpr LexerStylePair kF77Styles[] = {
    {SCE_F_DEFAULT, Default}, {SCE_F_COMMENT, Comment}, {SCE_F_NUMBER, Number}, {SCE_F_STRING1, String},
    {SCE_F_STRING2, String}, {SCE_F_STRINGEOL, StringUnclosed}, {SCE_F_OPERATOR, Operator},
    {SCE_F_IDENTIFIER, Identifier}, {SCE_F_WORD, Keyword}, {SCE_F_WORD2, Keyword2}, {SCE_F_WORD3, Keyword3},
    {SCE_F_PREPROCESSOR, Preprocessor}, {SCE_F_OPERATOR2, Operator}, {SCE_F_LABEL, Label},
    {SCE_F_CONTINUATION, Operator}
};

constexpr LexerStylePair kFcSTStyles[] = {
    {SCE_STTXT_DEFAULT, Default}, {SCE_STTXT_COMMENT, Comment}, {SCE_STTXT_COMMENTLINE, CommentLine},
    {SCE_STTXT_KEYWORD, Keyword}, {SCE_STTXT_TYPE, Type}, {SCE_STTXT_FUNCTION, Function}, {SCE_STTXT_FB, Builtin},
    {SCE_STTXT_NUMBER, Number}, {SCE_STTXT_HEXNUMBER, Number}, {SCE_STTXT_PRAGMA, Preprocessor},
    {SCE_STTXT_OPERATOR, Operator}, {SCE_STTXT_CHARACTER, Character}, {SCE_STTXT_STRING1, String},
    {SCE_STTXT_STRING2, String}, {SCE_STTXT_STRINGEOL, StringUnclosed}, {SCE_STTXT_IDENTIFIER, Identifier},
    {SCE_STTXT_DATETIME, Constant}, {SCE_STTXT_VARS, Variable}, {SCE_STTXT_PRAGMAS, Preprocessor}
};

// The lexer has a second group of numbers ending in _C. Each of them gets the role of its
// counterpart without the suffix, for example KEYWORD2_C and KEYWORD2 are both Keyword2, so the
// two groups look the same. Disabled code is coloured as a comment, and word operators like
// symbols.
constexpr LexerStylePair kFlagshipStyles[] = {
    {SCE_FS_DEFAULT, Default}, {SCE_FS_COMMENT, Comment}, {SCE_FS_COMMENTLINE, CommentLine},
    {SCE_FS_COMMENTDOC, CommentDoc}, {SCE_FS_COMMENTLINEDOC, CommentDoc},
    {SCE_FS_COMMENTDOCKEYWORD, CommentDocKeyword}, {SCE_FS_COMMENTDOCKEYWORDERROR, CommentDocKeywordError},
    {SCE_FS_KEYWORD, Keyword}, {SCE_FS_KEYWORD2, Keyword2}, {SCE_FS_KEYWORD3, Keyword3},
    {SCE_FS_KEYWORD4, Keyword4}, {SCE_FS_NUMBER, Number}, {SCE_FS_STRING, String},
    {SCE_FS_PREPROCESSOR, Preprocessor}, {SCE_FS_OPERATOR, Operator}, {SCE_FS_IDENTIFIER, Identifier},
    {SCE_FS_DATE, Constant}, {SCE_FS_STRINGEOL, StringUnclosed}, {SCE_FS_CONSTANT, Constant},
    {SCE_FS_WORDOPERATOR, Operator}, {SCE_FS_DISABLEDCODE, Comment}, {SCE_FS_DEFAULT_C, Default},
    {SCE_FS_COMMENTDOC_C, CommentDoc}, {SCE_FS_COMMENTLINEDOC_C, CommentDoc}, {SCE_FS_KEYWORD_C, Keyword},
    {SCE_FS_KEYWORD2_C, Keyword2}, {SCE_FS_NUMBER_C, Number}, {SCE_FS_STRING_C, String},
    {SCE_FS_PREPROCESSOR_C, Preprocessor}, {SCE_FS_OPERATOR_C, Operator}, {SCE_FS_IDENTIFIER_C, Identifier},
    {SCE_FS_STRINGEOL_C, StringUnclosed}
};

// Control words and ordinary keywords share Keyword. Defining words go straight to Keyword3, and
// both kinds of prefix word to Keyword4, so Keyword2 is unused in this table. Locals are marked
// with Special.
constexpr LexerStylePair kForthStyles[] = {
    {SCE_FORTH_DEFAULT, Default}, {SCE_FORTH_COMMENT, Comment}, {SCE_FORTH_COMMENT_ML, Comment},
    {SCE_FORTH_IDENTIFIER, Identifier}, {SCE_FORTH_CONTROL, Keyword}, {SCE_FORTH_KEYWORD, Keyword},
    {SCE_FORTH_DEFWORD, Keyword3}, {SCE_FORTH_PREWORD1, Keyword4}, {SCE_FORTH_PREWORD2, Keyword4},
    {SCE_FORTH_NUMBER, Number}, {SCE_FORTH_STRING, String}, {SCE_FORTH_LOCALE, Special}
};

// Both string delimiters give String, and the second operator style joins the first. The
// unfinished string is the one literal form kept apart. The array repeats kF77Styles, so keep the
// two in step if both forms should look alike.
constexpr LexerStylePair kFortranStyles[] = {
    {SCE_F_DEFAULT, Default}, {SCE_F_COMMENT, Comment}, {SCE_F_NUMBER, Number}, {SCE_F_STRING1, String},
    {SCE_F_STRING2, String}, {SCE_F_STRINGEOL, StringUnclosed}, {SCE_F_OPERATOR, Operator},
    {SCE_F_IDENTIFIER, Identifier}, {SCE_F_WORD, Keyword}, {SCE_F_WORD2, Keyword2}, {SCE_F_WORD3, Keyword3},
    {SCE_F_PREPROCESSOR, Preprocessor}, {SCE_F_OPERATOR2, Operator}, {SCE_F_LABEL, Label},
    {SCE_F_CONTINUATION, Operator}
};

// Hexadecimal and binary numbers have their own SCE_B_ styles but share Number with decimal ones,
// so the base of a number does not affect its colour. The pairs are those of the other BASIC
// tables.
constexpr LexerStylePair kFreebasicStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// Format specifiers take Escape, which lifts them out of the string that contains them. Quoted
// identifiers look like plain ones. Of the five keyword styles, the fourth and fifth share
// Keyword4, the last of the four keyword roles.
constexpr LexerStylePair kFsharpStyles[] = {
    {SCE_FSHARP_DEFAULT, Default}, {SCE_FSHARP_KEYWORD, Keyword}, {SCE_FSHARP_KEYWORD2, Keyword2},
    {SCE_FSHARP_KEYWORD3, Keyword3}, {SCE_FSHARP_KEYWORD4, Keyword4}, {SCE_FSHARP_KEYWORD5, Keyword4},
    {SCE_FSHARP_IDENTIFIER, Identifier}, {SCE_FSHARP_QUOT_IDENTIFIER, Identifier}, {SCE_FSHARP_COMMENT, Comment},
    {SCE_FSHARP_COMMENTLINE, CommentLine}, {SCE_FSHARP_PREPROCESSOR, Preprocessor}, {SCE_FSHARP_LINENUM, Number},
    {SCE_FSHARP_OPERATOR, Operator}, {SCE_FSHARP_NUMBER, Number}, {SCE_FSHARP_CHARACTER, Character},
    {SCE_FSHARP_STRING, String}, {SCE_FSHARP_VERBATIM, StringVerbatim}, {SCE_FSHARP_QUOTATION, String},
    {SCE_FSHARP_ATTRIBUTE, Attribute}, {SCE_FSHARP_FORMAT_SPEC, Escape}
};

// The four keyword styles match the four keyword roles one to one, so nothing is merged.
// Characters and strings differ, and an unfinished string has a separate role from a finished one.
constexpr LexerStylePair kGapStyles[] = {
    {SCE_GAP_DEFAULT, Default}, {SCE_GAP_IDENTIFIER, Identifier}, {SCE_GAP_KEYWORD, Keyword},
    {SCE_GAP_KEYWORD2, Keyword2}, {SCE_GAP_KEYWORD3, Keyword3}, {SCE_GAP_KEYWORD4, Keyword4},
    {SCE_GAP_STRING, String}, {SCE_GAP_CHAR, Character}, {SCE_GAP_OPERATOR, Operator}, {SCE_GAP_COMMENT, Comment},
    {SCE_GAP_NUMBER, Number}, {SCE_GAP_STRINGEOL, StringUnclosed}
};

// The layout follows the Python lexer's styles, with both triple-quoted forms as verbatim strings
// and annotations as attributes. One difference from kPythonStyles is the second word list, which
// takes Keyword2 here and Builtin there.
constexpr LexerStylePair kGdscriptStyles[] = {
    {SCE_GD_DEFAULT, Default}, {SCE_GD_COMMENTLINE, CommentLine}, {SCE_GD_NUMBER, Number}, {SCE_GD_STRING, String},
    {SCE_GD_CHARACTER, Character}, {SCE_GD_WORD, Keyword}, {SCE_GD_TRIPLE, StringVerbatim},
    {SCE_GD_TRIPLEDOUBLE, StringVerbatim}, {SCE_GD_CLASSNAME, Type}, {SCE_GD_FUNCNAME, Function},
    {SCE_GD_OPERATOR, Operator}, {SCE_GD_IDENTIFIER, Identifier}, {SCE_GD_COMMENTBLOCK, Comment},
    {SCE_GD_STRINGEOL, StringUnclosed}, {SCE_GD_WORD2, Keyword2}, {SCE_GD_ANNOTATION, Attribute}
};

// Controls and commands share Keyword, whereas events take Keyword2 and attributes Attribute, so
// the structure of a window description can be followed by colour. Global names are shown as
// variables.
constexpr LexerStylePair kGui4cliStyles[] = {
    {SCE_GC_DEFAULT, Default}, {SCE_GC_COMMENTLINE, CommentLine}, {SCE_GC_COMMENTBLOCK, Comment},
    {SCE_GC_GLOBAL, Variable}, {SCE_GC_EVENT, Keyword2}, {SCE_GC_ATTRIBUTE, Attribute}, {SCE_GC_CONTROL, Keyword},
    {SCE_GC_COMMAND, Keyword}, {SCE_GC_STRING, String}, {SCE_GC_OPERATOR, Operator}
};

// Class, module, instance and capitalised names all become Type, while data declarations take
// Value and imports Preprocessor. The three block comment styles look the same. The literate
// styles are listed here too, because the SCE_HA_ numbers also serve kLiteratehaskellStyles.
constexpr LexerStylePair kHaskellStyles[] = {
    {SCE_HA_DEFAULT, Default}, {SCE_HA_IDENTIFIER, Identifier}, {SCE_HA_KEYWORD, Keyword}, {SCE_HA_NUMBER, Number},
    {SCE_HA_STRING, String}, {SCE_HA_CHARACTER, Character}, {SCE_HA_CLASS, Type}, {SCE_HA_MODULE, Type},
    {SCE_HA_CAPITAL, Type}, {SCE_HA_DATA, Value}, {SCE_HA_IMPORT, Preprocessor}, {SCE_HA_OPERATOR, Operator},
    {SCE_HA_INSTANCE, Type}, {SCE_HA_COMMENTLINE, CommentLine}, {SCE_HA_COMMENTBLOCK, Comment},
    {SCE_HA_COMMENTBLOCK2, Comment}, {SCE_HA_COMMENTBLOCK3, Comment}, {SCE_HA_PRAGMA, Preprocessor},
    {SCE_HA_PREPROCESSOR, Preprocessor}, {SCE_HA_STRINGEOL, StringUnclosed}, {SCE_HA_RESERVED_OPERATOR, Operator},
    {SCE_HA_LITERATE_COMMENT, Comment}, {SCE_HA_LITERATE_CODEDELIM, Special}
};

// The standard interface, plug-in functions and plug-in methods share Builtin, so supplied names
// stand apart from the user's identifiers. Block strings count as verbatim, and hexadecimal
// numbers look like decimal ones.
constexpr LexerStylePair kHollywoodStyles[] = {
    {SCE_HOLLYWOOD_DEFAULT, Default}, {SCE_HOLLYWOOD_COMMENT, Comment}, {SCE_HOLLYWOOD_COMMENTBLOCK, Comment},
    {SCE_HOLLYWOOD_NUMBER, Number}, {SCE_HOLLYWOOD_KEYWORD, Keyword}, {SCE_HOLLYWOOD_STDAPI, Builtin},
    {SCE_HOLLYWOOD_PLUGINAPI, Builtin}, {SCE_HOLLYWOOD_PLUGINMETHOD, Builtin}, {SCE_HOLLYWOOD_STRING, String},
    {SCE_HOLLYWOOD_STRINGBLOCK, StringVerbatim}, {SCE_HOLLYWOOD_PREPROCESSOR, Preprocessor},
    {SCE_HOLLYWOOD_OPERATOR, Operator}, {SCE_HOLLYWOOD_IDENTIFIER, Identifier}, {SCE_HOLLYWOOD_CONSTANT, Constant},
    {SCE_HOLLYWOOD_HEXNUMBER, Number}
};

// One lexer colours the markup and the scripts embedded in it, so the table joins several number
// groups: SCE_H_ for markup and SGML, SCE_HJ_ and SCE_HJA_, SCE_HB_ and SCE_HBA_, SCE_HP_ and
// SCE_HPA_, and SCE_HPHP_. The two groups of each pair get equal roles. A PHP variable is a
// Variable on its own but an Interpolation inside a string.
constexpr LexerStylePair kHypertextStyles[] = {
    {SCE_H_DEFAULT, Default}, {SCE_H_TAG, Tag}, {SCE_H_TAGUNKNOWN, TagUnknown}, {SCE_H_ATTRIBUTE, Attribute},
    {SCE_H_ATTRIBUTEUNKNOWN, AttributeUnknown}, {SCE_H_NUMBER, Number}, {SCE_H_DOUBLESTRING, String},
    {SCE_H_SINGLESTRING, Character}, {SCE_H_OTHER, Identifier}, {SCE_H_COMMENT, Comment}, {SCE_H_ENTITY, Entity},
    {SCE_H_TAGEND, Tag}, {SCE_H_XMLSTART, Tag}, {SCE_H_XMLEND, Tag}, {SCE_H_SCRIPT, Tag}, {SCE_H_ASP, Preprocessor},
    {SCE_H_ASPAT, Preprocessor}, {SCE_H_CDATA, CData}, {SCE_H_QUESTION, Preprocessor}, {SCE_H_VALUE, Value},
    {SCE_H_XCCOMMENT, Comment}, {SCE_H_SGML_DEFAULT, Default}, {SCE_H_SGML_COMMAND, Keyword},
    {SCE_H_SGML_1ST_PARAM, Keyword2}, {SCE_H_SGML_DOUBLESTRING, String}, {SCE_H_SGML_SIMPLESTRING, Character},
    {SCE_H_SGML_ERROR, Error}, {SCE_H_SGML_SPECIAL, Special}, {SCE_H_SGML_ENTITY, Entity},
    {SCE_H_SGML_COMMENT, Comment}, {SCE_H_SGML_1ST_PARAM_COMMENT, Comment}, {SCE_H_SGML_BLOCK_DEFAULT, Default},
    {SCE_HJ_START, Keyword}, {SCE_HJ_DEFAULT, Default}, {SCE_HJ_COMMENT, Comment},
    {SCE_HJ_COMMENTLINE, CommentLine}, {SCE_HJ_COMMENTDOC, CommentDoc}, {SCE_HJ_NUMBER, Number},
    {SCE_HJ_WORD, Keyword}, {SCE_HJ_KEYWORD, Keyword}, {SCE_HJ_DOUBLESTRING, String},
    {SCE_HJ_SINGLESTRING, Character}, {SCE_HJ_SYMBOLS, Constant}, {SCE_HJ_STRINGEOL, StringUnclosed},
    {SCE_HJ_REGEX, Regex}, {SCE_HJA_START, Keyword}, {SCE_HJA_DEFAULT, Default}, {SCE_HJA_COMMENT, Comment},
    {SCE_HJA_COMMENTLINE, CommentLine}, {SCE_HJA_COMMENTDOC, CommentDoc}, {SCE_HJA_NUMBER, Number},
    {SCE_HJA_WORD, Keyword}, {SCE_HJA_KEYWORD, Keyword}, {SCE_HJA_DOUBLESTRING, String},
    {SCE_HJA_SINGLESTRING, Character}, {SCE_HJA_SYMBOLS, Constant}, {SCE_HJA_STRINGEOL, StringUnclosed},
    {SCE_HJA_REGEX, Regex}, {SCE_HB_START, Keyword}, {SCE_HB_DEFAULT, Default}, {SCE_HB_COMMENTLINE, CommentLine},
    {SCE_HB_NUMBER, Number}, {SCE_HB_WORD, Keyword}, {SCE_HB_STRING, String}, {SCE_HB_IDENTIFIER, Identifier},
    {SCE_HB_STRINGEOL, StringUnclosed}, {SCE_HBA_START, Keyword}, {SCE_HBA_DEFAULT, Default},
    {SCE_HBA_COMMENTLINE, CommentLine}, {SCE_HBA_NUMBER, Number}, {SCE_HBA_WORD, Keyword}, {SCE_HBA_STRING, String},
    {SCE_HBA_IDENTIFIER, Identifier}, {SCE_HBA_STRINGEOL, StringUnclosed}, {SCE_HP_START, Keyword},
    {SCE_HP_DEFAULT, Default}, {SCE_HP_COMMENTLINE, CommentLine}, {SCE_HP_NUMBER, Number}, {SCE_HP_STRING, String},
    {SCE_HP_CHARACTER, Character}, {SCE_HP_WORD, Keyword}, {SCE_HP_TRIPLE, StringVerbatim},
    {SCE_HP_TRIPLEDOUBLE, StringVerbatim}, {SCE_HP_CLASSNAME, Type}, {SCE_HP_DEFNAME, Function},
    {SCE_HP_OPERATOR, Operator}, {SCE_HP_IDENTIFIER, Identifier}, {SCE_HPHP_COMPLEX_VARIABLE, Variable},
    {SCE_HPA_START, Keyword}, {SCE_HPA_DEFAULT, Default}, {SCE_HPA_COMMENTLINE, CommentLine},
    {SCE_HPA_NUMBER, Number}, {SCE_HPA_STRING, String}, {SCE_HPA_CHARACTER, Character}, {SCE_HPA_WORD, Keyword},
    {SCE_HPA_TRIPLE, StringVerbatim}, {SCE_HPA_TRIPLEDOUBLE, StringVerbatim}, {SCE_HPA_CLASSNAME, Type},
    {SCE_HPA_DEFNAME, Function}, {SCE_HPA_OPERATOR, Operator}, {SCE_HPA_IDENTIFIER, Identifier},
    {SCE_HPHP_DEFAULT, Default}, {SCE_HPHP_HSTRING, String}, {SCE_HPHP_SIMPLESTRING, Character},
    {SCE_HPHP_WORD, Keyword}, {SCE_HPHP_NUMBER, Number}, {SCE_HPHP_VARIABLE, Variable}, {SCE_HPHP_COMMENT, Comment},
    {SCE_HPHP_COMMENTLINE, CommentLine}, {SCE_HPHP_HSTRING_VARIABLE, Interpolation}, {SCE_HPHP_OPERATOR, Operator}
};

// A wrong byte count or checksum becomes Error, unlike the Number and Special of correct ones, so
// a damaged record shows at once. Odd and even data bytes alternate between Value and String,
// which makes the byte pairs countable by eye. kSrecStyles and kTehexStyles use the same SCE_HEX_
// pairs.
constexpr LexerStylePair kIhexStyles[] = {
    {SCE_HEX_DEFAULT, Default}, {SCE_HEX_RECSTART, Keyword}, {SCE_HEX_RECTYPE, Type},
    {SCE_HEX_RECTYPE_UNKNOWN, Error}, {SCE_HEX_BYTECOUNT, Number}, {SCE_HEX_BYTECOUNT_WRONG, Error},
    {SCE_HEX_NOADDRESS, Default}, {SCE_HEX_DATAADDRESS, Constant}, {SCE_HEX_RECCOUNT, Number},
    {SCE_HEX_STARTADDRESS, Constant}, {SCE_HEX_ADDRESSFIELD_UNKNOWN, Error}, {SCE_HEX_EXTENDEDADDRESS, Constant},
    {SCE_HEX_DATA_ODD, Value}, {SCE_HEX_DATA_EVEN, String}, {SCE_HEX_DATA_UNKNOWN, Error},
    {SCE_HEX_DATA_EMPTY, Default}, {SCE_HEX_CHECKSUM, Special}, {SCE_HEX_CHECKSUM_WRONG, Error},
    {SCE_HEX_GARBAGE, Error}
};

// Script sections bring their own comment and keyword numbers, the _PASCAL ones, which take the
// same roles as those of the set-up sections. Inline expansions use Interpolation, so they remain
// visible within a value. User keywords are kept apart as Keyword4.
constexpr LexerStylePair kInnoStyles[] = {
    {SCE_INNO_DEFAULT, Default}, {SCE_INNO_COMMENT, Comment}, {SCE_INNO_KEYWORD, Keyword},
    {SCE_INNO_PARAMETER, Variable}, {SCE_INNO_SECTION, Section}, {SCE_INNO_PREPROC, Preprocessor},
    {SCE_INNO_INLINE_EXPANSION, Interpolation}, {SCE_INNO_COMMENT_PASCAL, Comment},
    {SCE_INNO_KEYWORD_PASCAL, Keyword}, {SCE_INNO_KEYWORD_USER, Keyword4}, {SCE_INNO_STRING_DOUBLE, String},
    {SCE_INNO_STRING_SINGLE, Character}, {SCE_INNO_IDENTIFIER, Identifier}
};

// A property name takes Key and a string value takes String, although both are quoted text in the
// file; this is what makes the structure of an object readable. Full and compact addresses both
// become Link, and linked-data keywords are separated from the ordinary ones.
constexpr LexerStylePair kJsonStyles[] = {
    {SCE_JSON_DEFAULT, Default}, {SCE_JSON_NUMBER, Number}, {SCE_JSON_STRING, String},
    {SCE_JSON_STRINGEOL, StringUnclosed}, {SCE_JSON_PROPERTYNAME, Key}, {SCE_JSON_ESCAPESEQUENCE, Escape},
    {SCE_JSON_LINECOMMENT, CommentLine}, {SCE_JSON_BLOCKCOMMENT, Comment}, {SCE_JSON_OPERATOR, Operator},
    {SCE_JSON_URI, Link}, {SCE_JSON_COMPACTIRI, Link}, {SCE_JSON_KEYWORD, Keyword}, {SCE_JSON_LDKEYWORD, Keyword2},
    {SCE_JSON_ERROR, Error}
};

// Documentation strings take CommentDoc, not String, so they read as comments. Interpolated parts
// stand out from their string. A command literal is verbatim while a string literal is a String.
// Brackets and type operators join the operators, and the four keyword styles have one role each.
constexpr LexerStylePair kJuliaStyles[] = {
    {SCE_JULIA_DEFAULT, Default}, {SCE_JULIA_COMMENT, Comment}, {SCE_JULIA_NUMBER, Number},
    {SCE_JULIA_KEYWORD1, Keyword}, {SCE_JULIA_KEYWORD2, Keyword2}, {SCE_JULIA_KEYWORD3, Keyword3},
    {SCE_JULIA_CHAR, Character}, {SCE_JULIA_OPERATOR, Operator}, {SCE_JULIA_BRACKET, Operator},
    {SCE_JULIA_IDENTIFIER, Identifier}, {SCE_JULIA_STRING, String}, {SCE_JULIA_SYMBOL, Constant},
    {SCE_JULIA_MACRO, Preprocessor}, {SCE_JULIA_STRINGINTERP, Interpolation}, {SCE_JULIA_DOCSTRING, CommentDoc},
    {SCE_JULIA_STRINGLITERAL, String}, {SCE_JULIA_COMMAND, Keyword}, {SCE_JULIA_COMMANDLITERAL, StringVerbatim},
    {SCE_JULIA_TYPEANNOT, Type}, {SCE_JULIA_LEXERROR, Error}, {SCE_JULIA_KEYWORD4, Keyword4},
    {SCE_JULIA_TYPEOPERATOR, Operator}
};

// Both quoting styles give String, and stream comments look like line comments. Macros are shown
// as preprocessor items, which separates them from variables, and functions do not share the
// keyword colour.
constexpr LexerStylePair kKixStyles[] = {
    {SCE_KIX_DEFAULT, Default}, {SCE_KIX_COMMENT, Comment}, {SCE_KIX_STRING1, String}, {SCE_KIX_STRING2, String},
    {SCE_KIX_NUMBER, Number}, {SCE_KIX_VAR, Variable}, {SCE_KIX_MACRO, Preprocessor}, {SCE_KIX_KEYWORD, Keyword},
    {SCE_KIX_FUNCTIONS, Function}, {SCE_KIX_OPERATOR, Operator}, {SCE_KIX_COMMENTSTREAM, Comment},
    {SCE_KIX_IDENTIFIER, Identifier}
};

// Functions and variables inside a string both use Interpolation, in contrast to the Function and
// Variable roles they have outside one. WORD and KEYWORD are merged into Keyword, while function
// keywords are set apart as Keyword2.
constexpr LexerStylePair kKvircStyles[] = {
    {SCE_KVIRC_DEFAULT, Default}, {SCE_KVIRC_COMMENT, Comment}, {SCE_KVIRC_COMMENTBLOCK, Comment},
    {SCE_KVIRC_STRING, String}, {SCE_KVIRC_WORD, Keyword}, {SCE_KVIRC_KEYWORD, Keyword},
    {SCE_KVIRC_FUNCTION_KEYWORD, Keyword2}, {SCE_KVIRC_FUNCTION, Function}, {SCE_KVIRC_VARIABLE, Variable},
    {SCE_KVIRC_NUMBER, Number}, {SCE_KVIRC_OPERATOR, Operator}, {SCE_KVIRC_STRING_FUNCTION, Interpolation},
    {SCE_KVIRC_STRING_VARIABLE, Interpolation}
};

// Tags, maths and comments each have two styles, and the second of each pair takes the role of the
// first, so both forms look alike. Short commands are coloured as full commands, and a command's
// options move to Keyword2.
constexpr LexerStylePair kLatexStyles[] = {
    {SCE_L_DEFAULT, Default}, {SCE_L_COMMAND, Keyword}, {SCE_L_TAG, Tag}, {SCE_L_MATH, Special},
    {SCE_L_COMMENT, Comment}, {SCE_L_TAG2, Tag}, {SCE_L_MATH2, Special}, {SCE_L_COMMENT2, Comment},
    {SCE_L_VERBATIM, StringVerbatim}, {SCE_L_SHORTCMD, Keyword}, {SCE_L_SPECIAL, Special}, {SCE_L_CMDOPT, Keyword2},
    {SCE_L_ERROR, Error}
};

// KEYWORD and KEYWORD_KW are kept apart as Keyword and Keyword2. Symbols are treated as constants
// and the special style as Special, so neither merges with identifiers. Multi-line comments share
// the role of ordinary ones.
constexpr LexerStylePair kLispStyles[] = {
    {SCE_LISP_DEFAULT, Default}, {SCE_LISP_COMMENT, Comment}, {SCE_LISP_NUMBER, Number},
    {SCE_LISP_KEYWORD, Keyword}, {SCE_LISP_KEYWORD_KW, Keyword2}, {SCE_LISP_SYMBOL, Constant},
    {SCE_LISP_STRING, String}, {SCE_LISP_STRINGEOL, StringUnclosed}, {SCE_LISP_IDENTIFIER, Identifier},
    {SCE_LISP_OPERATOR, Operator}, {SCE_LISP_SPECIAL, Special}, {SCE_LISP_MULTI_COMMENT, Comment}
};

// In a literate file the prose is styled as LITERATE_COMMENT and so takes Comment, and the marks
// that delimit code take Special. The remaining pairs are needed for the code itself and equal
// those of kHaskellStyles.
constexpr LexerStylePair kLiteratehaskellStyles[] = {
    {SCE_HA_DEFAULT, Default}, {SCE_HA_IDENTIFIER, Identifier}, {SCE_HA_KEYWORD, Keyword}, {SCE_HA_NUMBER, Number},
    {SCE_HA_STRING, String}, {SCE_HA_CHARACTER, Character}, {SCE_HA_CLASS, Type}, {SCE_HA_MODULE, Type},
    {SCE_HA_CAPITAL, Type}, {SCE_HA_DATA, Value}, {SCE_HA_IMPORT, Preprocessor}, {SCE_HA_OPERATOR, Operator},
    {SCE_HA_INSTANCE, Type}, {SCE_HA_COMMENTLINE, CommentLine}, {SCE_HA_COMMENTBLOCK, Comment},
    {SCE_HA_COMMENTBLOCK2, Comment}, {SCE_HA_COMMENTBLOCK3, Comment}, {SCE_HA_PRAGMA, Preprocessor},
    {SCE_HA_PREPROCESSOR, Preprocessor}, {SCE_HA_STRINGEOL, StringUnclosed}, {SCE_HA_RESERVED_OPERATOR, Operator},
    {SCE_HA_LITERATE_COMMENT, Comment}, {SCE_HA_LITERATE_CODEDELIM, Special}
};

// Test results borrow the diff roles: a pass is Added and a fail is Deleted, so they follow
// whatever colours the theme gives to those two. An abort is separated from a plain failure by
// using Error.
constexpr LexerStylePair kLotStyles[] = {
    {SCE_LOT_DEFAULT, Default}, {SCE_LOT_HEADER, Heading}, {SCE_LOT_BREAK, Special}, {SCE_LOT_SET, Keyword},
    {SCE_LOT_PASS, Added}, {SCE_LOT_FAIL, Deleted}, {SCE_LOT_ABORT, Error}
};

// Four word lists map to the four keyword roles without merging. An unfinished string has its own
// role, so a missing quote can be seen at the end of the line.
constexpr LexerStylePair kLoutStyles[] = {
    {SCE_LOUT_DEFAULT, Default}, {SCE_LOUT_COMMENT, Comment}, {SCE_LOUT_NUMBER, Number}, {SCE_LOUT_WORD, Keyword},
    {SCE_LOUT_WORD2, Keyword2}, {SCE_LOUT_WORD3, Keyword3}, {SCE_LOUT_WORD4, Keyword4}, {SCE_LOUT_STRING, String},
    {SCE_LOUT_OPERATOR, Operator}, {SCE_LOUT_IDENTIFIER, Identifier}, {SCE_LOUT_STRINGEOL, StringUnclosed}
};

// Eight word lists meet four keyword roles: the first three stay distinct, and WORD4 to WORD8
// share Keyword4. Long-bracket strings are verbatim, which separates them from the two quoted
// forms, and goto labels take Label.
constexpr LexerStylePair kLuaStyles[] = {
    {SCE_LUA_DEFAULT, Default}, {SCE_LUA_COMMENT, Comment}, {SCE_LUA_COMMENTLINE, CommentLine},
    {SCE_LUA_COMMENTDOC, CommentDoc}, {SCE_LUA_NUMBER, Number}, {SCE_LUA_WORD, Keyword}, {SCE_LUA_STRING, String},
    {SCE_LUA_CHARACTER, Character}, {SCE_LUA_LITERALSTRING, StringVerbatim}, {SCE_LUA_PREPROCESSOR, Preprocessor},
    {SCE_LUA_OPERATOR, Operator}, {SCE_LUA_IDENTIFIER, Identifier}, {SCE_LUA_STRINGEOL, StringUnclosed},
    {SCE_LUA_WORD2, Keyword2}, {SCE_LUA_WORD3, Keyword3}, {SCE_LUA_WORD4, Keyword4}, {SCE_LUA_WORD5, Keyword4},
    {SCE_LUA_WORD6, Keyword4}, {SCE_LUA_WORD7, Keyword4}, {SCE_LUA_WORD8, Keyword4}, {SCE_LUA_LABEL, Label}
};

// Bracket, brace and square-bracket blocks all become Operator. Flow words share Keyword with the
// ordinary ones, and container words take Keyword2. A keyword the lexer does not recognise becomes
// Error instead of passing as an identifier.
constexpr LexerStylePair kMagiksfStyles[] = {
    {SCE_MAGIK_DEFAULT, Default}, {SCE_MAGIK_COMMENT, Comment}, {SCE_MAGIK_STRING, String},
    {SCE_MAGIK_CHARACTER, Character}, {SCE_MAGIK_NUMBER, Number}, {SCE_MAGIK_IDENTIFIER, Identifier},
    {SCE_MAGIK_OPERATOR, Operator}, {SCE_MAGIK_FLOW, Keyword}, {SCE_MAGIK_CONTAINER, Keyword2},
    {SCE_MAGIK_BRACKET_BLOCK, Operator}, {SCE_MAGIK_BRACE_BLOCK, Operator}, {SCE_MAGIK_SQBRACKET_BLOCK, Operator},
    {SCE_MAGIK_UNKNOWN_KEYWORD, Error}, {SCE_MAGIK_KEYWORD, Keyword}, {SCE_MAGIK_PRAGMA, Preprocessor},
    {SCE_MAGIK_SYMBOL, Constant}, {SCE_MAGIK_HYPER_COMMENT, Comment}
};

// The identifier style takes Variable here, not Identifier as in many other tables. Targets use
// Label. An identifier left open at the end of a line becomes Error, since StringUnclosed is meant
// for strings.
constexpr LexerStylePair kMakefileStyles[] = {
    {SCE_MAKE_DEFAULT, Default}, {SCE_MAKE_COMMENT, Comment}, {SCE_MAKE_PREPROCESSOR, Preprocessor},
    {SCE_MAKE_IDENTIFIER, Variable}, {SCE_MAKE_OPERATOR, Operator}, {SCE_MAKE_TARGET, Label},
    {SCE_MAKE_IDEOL, Error}
};

// The line-begin style is plain text and takes Default. Struck-out text borrows Deleted, while
// rules and the PRECHAR style share Special. The six heading levels share a single role, as do the
// two strong, the two emphasis and the three code styles.
constexpr LexerStylePair kMarkdownStyles[] = {
    {SCE_MARKDOWN_DEFAULT, Default}, {SCE_MARKDOWN_LINE_BEGIN, Default}, {SCE_MARKDOWN_STRONG1, Strong},
    {SCE_MARKDOWN_STRONG2, Strong}, {SCE_MARKDOWN_EM1, Emphasis}, {SCE_MARKDOWN_EM2, Emphasis},
    {SCE_MARKDOWN_HEADER1, Heading}, {SCE_MARKDOWN_HEADER2, Heading}, {SCE_MARKDOWN_HEADER3, Heading},
    {SCE_MARKDOWN_HEADER4, Heading}, {SCE_MARKDOWN_HEADER5, Heading}, {SCE_MARKDOWN_HEADER6, Heading},
    {SCE_MARKDOWN_PRECHAR, Special}, {SCE_MARKDOWN_ULIST_ITEM, ListItem}, {SCE_MARKDOWN_OLIST_ITEM, ListItem},
    {SCE_MARKDOWN_BLOCKQUOTE, Quote}, {SCE_MARKDOWN_STRIKEOUT, Deleted}, {SCE_MARKDOWN_HRULE, Special},
    {SCE_MARKDOWN_LINK, Link}, {SCE_MARKDOWN_CODE, Code}, {SCE_MARKDOWN_CODE2, Code}, {SCE_MARKDOWN_CODEBK, Code}
};

// Single- and double-quoted strings look the same, and commands are coloured as keywords. The
// pairs are repeated in kOctaveStyles, whose lexer emits the same SCE_MATLAB_ numbers.
constexpr LexerStylePair kMatlabStyles[] = {
    {SCE_MATLAB_DEFAULT, Default}, {SCE_MATLAB_COMMENT, Comment}, {SCE_MATLAB_COMMAND, Keyword},
    {SCE_MATLAB_NUMBER, Number}, {SCE_MATLAB_KEYWORD, Keyword}, {SCE_MATLAB_STRING, String},
    {SCE_MATLAB_OPERATOR, Operator}, {SCE_MATLAB_IDENTIFIER, Identifier}, {SCE_MATLAB_DOUBLEQUOTESTRING, String}
};

// This is the only table here without a Default pair. Text is either an operator, a literal, a
// command, a variable or unknown, and unknown text takes Error. The command terminator is coloured
// with the operators.
constexpr LexerStylePair kMaximaStyles[] = {
    {SCE_MAXIMA_OPERATOR, Operator}, {SCE_MAXIMA_COMMANDENDING, Operator}, {SCE_MAXIMA_COMMENT, Comment},
    {SCE_MAXIMA_NUMBER, Number}, {SCE_MAXIMA_STRING, String}, {SCE_MAXIMA_COMMAND, Keyword},
    {SCE_MAXIMA_VARIABLE, Variable}, {SCE_MAXIMA_UNKNOWN, Error}
};

// Plain text takes Default, so only commands and structure are coloured. Groups borrow Section and
// symbols Constant. The choices agree with kTexStyles, which lacks the EXTRA style that is merged
// into Special here.
constexpr LexerStylePair kMetapostStyles[] = {
    {SCE_METAPOST_DEFAULT, Default}, {SCE_METAPOST_SPECIAL, Special}, {SCE_METAPOST_GROUP, Section},
    {SCE_METAPOST_SYMBOL, Constant}, {SCE_METAPOST_COMMAND, Keyword}, {SCE_METAPOST_TEXT, Default},
    {SCE_METAPOST_EXTRA, Special}
};

// The opcode field passes through several styles: the general and valid ones take Keyword, the
// stretches before and after take Keyword2, and an unknown opcode becomes Error. Leading white
// space serves as the default style, references are shown as links, and hexadecimal numbers look
// like decimal ones.
constexpr LexerStylePair kMmixalStyles[] = {
    {SCE_MMIXAL_LEADWS, Default}, {SCE_MMIXAL_COMMENT, Comment}, {SCE_MMIXAL_LABEL, Label},
    {SCE_MMIXAL_OPCODE, Keyword}, {SCE_MMIXAL_OPCODE_PRE, Keyword2}, {SCE_MMIXAL_OPCODE_VALID, Keyword},
    {SCE_MMIXAL_OPCODE_UNKNOWN, Error}, {SCE_MMIXAL_OPCODE_POST, Keyword2}, {SCE_MMIXAL_OPERANDS, Identifier},
    {SCE_MMIXAL_NUMBER, Number}, {SCE_MMIXAL_REF, Link}, {SCE_MMIXAL_CHAR, Character}, {SCE_MMIXAL_STRING, String},
    {SCE_MMIXAL_REGISTER, Keyword2}, {SCE_MMIXAL_HEX, Number}, {SCE_MMIXAL_OPERATOR, Operator},
    {SCE_MMIXAL_SYMBOL, Constant}, {SCE_MMIXAL_INCLUDE, Preprocessor}
};

constexpr LexerStylePair kModulaStyles[] = {
    {SCE_MODULA_DEFAULT, Default}, {SCE_MODULA_COMMENT, Comment}, {SCE_MODULA_DOXYCOMM, CommentDoc},
    {SCE_MODULA_DOXYKEY, CommentDocKeyword}, {SCE_MODULA_KEYWORD, Keyword}, {SCE_MODULA_RESERVED, Keyword},
    {SCE_MODULA_NUMBER, Number}, {SCE_MODULA_BASENUM, Number}, {SCE_MODULA_FLOAT, Number},
    {SCE_MODULA_STRING, String}, {SCE_MODULA_STRSPEC, Escape}, {SCE_MODULA_CHAR, Character},
    {SCE_MODULA_CHARSPEC, Character}, {SCE_MODULA_PROC, Function}, {SCE_MODULA_PRAGMA, Preprocessor},
    {SCE_MODULA_PRGKEY, Keyword}, {SCE_MODULA_OPERATOR, Operator}, {SCE_MODULA_BADSTR, Error}
};

// Both column-name styles take Key, so columns stand apart from other identifiers. System tables
// join the data types, including the style for preferred default types. Local and global variables
// look alike, and stored procedures look like functions.
constexpr LexerStylePair kMssqlStyles[] = {
    {SCE_MSSQL_DEFAULT, Default}, {SCE_MSSQL_COMMENT, Comment}, {SCE_MSSQL_LINE_COMMENT, CommentLine},
    {SCE_MSSQL_NUMBER, Number}, {SCE_MSSQL_STRING, String}, {SCE_MSSQL_OPERATOR, Operator},
    {SCE_MSSQL_IDENTIFIER, Identifier}, {SCE_MSSQL_VARIABLE, Variable}, {SCE_MSSQL_COLUMN_NAME, Key},
    {SCE_MSSQL_STATEMENT, Keyword}, {SCE_MSSQL_DATATYPE, Type}, {SCE_MSSQL_SYSTABLE, Type},
    {SCE_MSSQL_GLOBAL_VARIABLE, Variable}, {SCE_MSSQL_FUNCTION, Function}, {SCE_MSSQL_STORED_PROCEDURE, Function},
    {SCE_MSSQL_DEFAULT_PREF_DATATYPE, Type}, {SCE_MSSQL_COLUMN_NAME_2, Key}
};

// A system variable the lexer knows becomes Builtin while an unknown one remains a Variable, so a
// misspelt name loses the special colour. Quoted identifiers look like plain ones and not like
// strings. The three user lists share Keyword4, and hidden commands take Keyword2.
constexpr LexerStylePair kMysqlStyles[] = {
    {SCE_MYSQL_DEFAULT, Default}, {SCE_MYSQL_COMMENT, Comment}, {SCE_MYSQL_COMMENTLINE, CommentLine},
    {SCE_MYSQL_VARIABLE, Variable}, {SCE_MYSQL_SYSTEMVARIABLE, Variable}, {SCE_MYSQL_KNOWNSYSTEMVARIABLE, Builtin},
    {SCE_MYSQL_NUMBER, Number}, {SCE_MYSQL_MAJORKEYWORD, Keyword}, {SCE_MYSQL_KEYWORD, Keyword},
    {SCE_MYSQL_DATABASEOBJECT, Type}, {SCE_MYSQL_PROCEDUREKEYWORD, Keyword2}, {SCE_MYSQL_STRING, String},
    {SCE_MYSQL_SQSTRING, Character}, {SCE_MYSQL_DQSTRING, String}, {SCE_MYSQL_OPERATOR, Operator},
    {SCE_MYSQL_FUNCTION, Function}, {SCE_MYSQL_IDENTIFIER, Identifier}, {SCE_MYSQL_QUOTEDIDENTIFIER, Identifier},
    {SCE_MYSQL_USER1, Keyword4}, {SCE_MYSQL_USER2, Keyword4}, {SCE_MYSQL_USER3, Keyword4},
    {SCE_MYSQL_HIDDENCOMMAND, Keyword2}, {SCE_MYSQL_PLACEHOLDER, Variable}
};

// This lexer has its own SCE_NIM_ numbers, unlike "nimrod", which uses the Python ones. Malformed
// numbers have a separate style that becomes Error. Backtick-quoted names and triple-quoted
// strings share StringVerbatim, and both documentation comment forms share CommentDoc.
constexpr LexerStylePair kNimStyles[] = {
    {SCE_NIM_DEFAULT, Default}, {SCE_NIM_COMMENT, Comment}, {SCE_NIM_COMMENTDOC, CommentDoc},
    {SCE_NIM_COMMENTLINE, CommentLine}, {SCE_NIM_COMMENTLINEDOC, CommentDoc}, {SCE_NIM_NUMBER, Number},
    {SCE_NIM_STRING, String}, {SCE_NIM_CHARACTER, Character}, {SCE_NIM_WORD, Keyword},
    {SCE_NIM_TRIPLE, StringVerbatim}, {SCE_NIM_TRIPLEDOUBLE, StringVerbatim}, {SCE_NIM_BACKTICKS, StringVerbatim},
    {SCE_NIM_FUNCNAME, Function}, {SCE_NIM_STRINGEOL, StringUnclosed}, {SCE_NIM_NUMERROR, Error},
    {SCE_NIM_OPERATOR, Operator}, {SCE_NIM_IDENTIFIER, Identifier}
};

// Borrows the SCE_P_ numbers but differs from kPythonStyles in several roles: WORD2 is Keyword2,
// not Builtin; the triple formatted strings are verbatim and FCHARACTER is a Character, not
// Interpolation; and an attribute after a dot gets Attribute instead of Identifier.
constexpr LexerStylePair kNimrodStyles[] = {
    {SCE_P_DEFAULT, Default}, {SCE_P_COMMENTLINE, CommentLine}, {SCE_P_NUMBER, Number}, {SCE_P_STRING, String},
    {SCE_P_CHARACTER, Character}, {SCE_P_WORD, Keyword}, {SCE_P_TRIPLE, StringVerbatim},
    {SCE_P_TRIPLEDOUBLE, StringVerbatim}, {SCE_P_CLASSNAME, Type}, {SCE_P_DEFNAME, Function},
    {SCE_P_OPERATOR, Operator}, {SCE_P_IDENTIFIER, Identifier}, {SCE_P_COMMENTBLOCK, Comment},
    {SCE_P_STRINGEOL, StringUnclosed}, {SCE_P_WORD2, Keyword2}, {SCE_P_DECORATOR, Attribute},
    {SCE_P_FSTRING, Interpolation}, {SCE_P_FCHARACTER, Character}, {SCE_P_FTRIPLE, StringVerbatim},
    {SCE_P_FTRIPLEDOUBLE, StringVerbatim}, {SCE_P_ATTRIBUTE, Attribute}
};

// nix: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kNixStyles[] = {
    {0, Default}, {1, CommentLine}, {2, Comment}, {3, String}, {4, StringVerbatim}, {5, Escape}, {6, Identifier},
    {7, Operator}, {8, Interpolation}, {9, Number}, {10, Key}, {11, Link}, {12, Keyword}, {13, Constant},
    {14, Builtin}, {15, Keyword4}
};

// Task comments take CommentDocKeyword, so they stand out from ordinary comments. Modifiers and
// environment names share Keyword2. The asterisk is coloured as an operator, which separates it
// from the numbers it stands among.
constexpr LexerStylePair kNncrontabStyles[] = {
    {SCE_NNCRONTAB_DEFAULT, Default}, {SCE_NNCRONTAB_COMMENT, Comment}, {SCE_NNCRONTAB_TASK, CommentDocKeyword},
    {SCE_NNCRONTAB_SECTION, Section}, {SCE_NNCRONTAB_KEYWORD, Keyword}, {SCE_NNCRONTAB_MODIFIER, Keyword2},
    {SCE_NNCRONTAB_ASTERISK, Operator}, {SCE_NNCRONTAB_NUMBER, Number}, {SCE_NNCRONTAB_STRING, String},
    {SCE_NNCRONTAB_ENVIRONMENT, Keyword2}, {SCE_NNCRONTAB_IDENTIFIER, Identifier}
};

// Sections and subsections take Section, but section groups and PageEx blocks share Label with
// real labels. A function's definition and its use look the same. A variable in a string takes
// Interpolation, and the three quoting styles give one String colour.
constexpr LexerStylePair kNsisStyles[] = {
    {SCE_NSIS_DEFAULT, Default}, {SCE_NSIS_COMMENT, Comment}, {SCE_NSIS_STRINGDQ, String},
    {SCE_NSIS_STRINGLQ, String}, {SCE_NSIS_STRINGRQ, String}, {SCE_NSIS_FUNCTION, Function},
    {SCE_NSIS_VARIABLE, Variable}, {SCE_NSIS_LABEL, Label}, {SCE_NSIS_USERDEFINED, Keyword4},
    {SCE_NSIS_SECTIONDEF, Section}, {SCE_NSIS_SUBSECTIONDEF, Section}, {SCE_NSIS_IFDEFINEDEF, Preprocessor},
    {SCE_NSIS_MACRODEF, Preprocessor}, {SCE_NSIS_STRINGVAR, Interpolation}, {SCE_NSIS_NUMBER, Number},
    {SCE_NSIS_SECTIONGROUP, Label}, {SCE_NSIS_PAGEEX, Label}, {SCE_NSIS_FUNCTIONDEF, Function},
    {SCE_NSIS_COMMENTBOX, Comment}
};

// Octave's lexer emits the SCE_MATLAB_ numbers, so this array equals kMatlabStyles. It exists
// separately because the lookup finds "octave" as its own row, and it has to be edited too when
// both languages should change.
constexpr LexerStylePair kOctaveStyles[] = {
    {SCE_MATLAB_DEFAULT, Default}, {SCE_MATLAB_COMMENT, Comment}, {SCE_MATLAB_COMMAND, Keyword},
    {SCE_MATLAB_NUMBER, Number}, {SCE_MATLAB_KEYWORD, Keyword}, {SCE_MATLAB_STRING, String},
    {SCE_MATLAB_OPERATOR, Operator}, {SCE_MATLAB_IDENTIFIER, Identifier}, {SCE_MATLAB_DOUBLEQUOTESTRING, String}
};

// Spaces and the default style have separate numbers, and both map to Default so that neither is
// left without a role. Sorts are shown as types, parameters as variables, and Boolean constants as
// constants.
constexpr LexerStylePair kOpalStyles[] = {
    {SCE_OPAL_SPACE, Default}, {SCE_OPAL_COMMENT_BLOCK, Comment}, {SCE_OPAL_COMMENT_LINE, CommentLine},
    {SCE_OPAL_INTEGER, Number}, {SCE_OPAL_KEYWORD, Keyword}, {SCE_OPAL_SORT, Type}, {SCE_OPAL_STRING, String},
    {SCE_OPAL_PAR, Variable}, {SCE_OPAL_BOOL_CONST, Constant}, {SCE_OPAL_DEFAULT, Default}
};

// Types and objects share Type, and functions and methods share Function, so the object form
// differs from the plain one only for properties, which take Attribute. Global names are
// variables. The two quote characters give different roles, Character and String.
constexpr LexerStylePair kOscriptStyles[] = {
    {SCE_OSCRIPT_DEFAULT, Default}, {SCE_OSCRIPT_LINE_COMMENT, CommentLine}, {SCE_OSCRIPT_BLOCK_COMMENT, Comment},
    {SCE_OSCRIPT_DOC_COMMENT, CommentDoc}, {SCE_OSCRIPT_PREPROCESSOR, Preprocessor}, {SCE_OSCRIPT_NUMBER, Number},
    {SCE_OSCRIPT_SINGLEQUOTE_STRING, Character}, {SCE_OSCRIPT_DOUBLEQUOTE_STRING, String},
    {SCE_OSCRIPT_CONSTANT, Constant}, {SCE_OSCRIPT_IDENTIFIER, Identifier}, {SCE_OSCRIPT_GLOBAL, Variable},
    {SCE_OSCRIPT_KEYWORD, Keyword}, {SCE_OSCRIPT_OPERATOR, Operator}, {SCE_OSCRIPT_LABEL, Label},
    {SCE_OSCRIPT_TYPE, Type}, {SCE_OSCRIPT_FUNCTION, Function}, {SCE_OSCRIPT_OBJECT, Type},
    {SCE_OSCRIPT_PROPERTY, Attribute}, {SCE_OSCRIPT_METHOD, Function}
};

// The two comment delimiters and the two preprocessor forms are merged in pairs, so the delimiter
// does not change the colour. Hexadecimal numbers look like decimal ones. Inline assembler takes
// Preprocessor, which marks it off from Pascal code.
constexpr LexerStylePair kPascalStyles[] = {
    {SCE_PAS_DEFAULT, Default}, {SCE_PAS_IDENTIFIER, Identifier}, {SCE_PAS_COMMENT, Comment},
    {SCE_PAS_COMMENT2, Comment}, {SCE_PAS_COMMENTLINE, CommentLine}, {SCE_PAS_PREPROCESSOR, Preprocessor},
    {SCE_PAS_PREPROCESSOR2, Preprocessor}, {SCE_PAS_NUMBER, Number}, {SCE_PAS_HEXNUMBER, Number},
    {SCE_PAS_WORD, Keyword}, {SCE_PAS_STRING, String}, {SCE_PAS_STRINGEOL, StringUnclosed},
    {SCE_PAS_CHARACTER, Character}, {SCE_PAS_OPERATOR, Operator}, {SCE_PAS_ASM, Preprocessor}
};

// A style whose name ends in _VAR marks a variable inside quoted text and takes Interpolation, so
// it shows up in strings, patterns and here-documents alike. The quote operators are coloured by
// their effect: q as Character, qq as String, qr as Regex, and qw and qx as verbatim. The data
// section after the program is shown as a comment.
constexpr LexerStylePair kPerlStyles[] = {
    {SCE_PL_DEFAULT, Default}, {SCE_PL_ERROR, Error}, {SCE_PL_COMMENTLINE, CommentLine}, {SCE_PL_POD, CommentDoc},
    {SCE_PL_NUMBER, Number}, {SCE_PL_WORD, Keyword}, {SCE_PL_STRING, String}, {SCE_PL_CHARACTER, Character},
    {SCE_PL_PUNCTUATION, Operator}, {SCE_PL_PREPROCESSOR, Preprocessor}, {SCE_PL_OPERATOR, Operator},
    {SCE_PL_IDENTIFIER, Identifier}, {SCE_PL_SCALAR, Variable}, {SCE_PL_ARRAY, Variable}, {SCE_PL_HASH, Variable},
    {SCE_PL_SYMBOLTABLE, Variable}, {SCE_PL_VARIABLE_INDEXER, Variable}, {SCE_PL_REGEX, Regex},
    {SCE_PL_REGSUBST, Regex}, {SCE_PL_LONGQUOTE, StringVerbatim}, {SCE_PL_BACKTICKS, StringVerbatim},
    {SCE_PL_DATASECTION, Comment}, {SCE_PL_HERE_DELIM, StringVerbatim}, {SCE_PL_HERE_Q, StringVerbatim},
    {SCE_PL_HERE_QQ, StringVerbatim}, {SCE_PL_HERE_QX, StringVerbatim}, {SCE_PL_STRING_Q, Character},
    {SCE_PL_STRING_QQ, String}, {SCE_PL_STRING_QX, StringVerbatim}, {SCE_PL_STRING_QR, Regex},
    {SCE_PL_STRING_QW, StringVerbatim}, {SCE_PL_POD_VERB, CommentDoc}, {SCE_PL_SUB_PROTOTYPE, Type},
    {SCE_PL_FORMAT_IDENT, Function}, {SCE_PL_FORMAT, String}, {SCE_PL_STRING_VAR, Interpolation},
    {SCE_PL_XLAT, Regex}, {SCE_PL_REGEX_VAR, Interpolation}, {SCE_PL_REGSUBST_VAR, Interpolation},
    {SCE_PL_BACKTICKS_VAR, Interpolation}, {SCE_PL_HERE_QQ_VAR, Interpolation}, {SCE_PL_HERE_QX_VAR, Interpolation},
    {SCE_PL_STRING_QQ_VAR, Interpolation}, {SCE_PL_STRING_QX_VAR, Interpolation},
    {SCE_PL_STRING_QR_VAR, Interpolation}
};

// The row is named "PL/M", with a slash and in capitals, while the constants use SCE_PLM_; only
// the row's spelling matters for the lookup. Control lines and keywords share the Keyword role.
constexpr LexerStylePair kPLMStyles[] = {
    {SCE_PLM_DEFAULT, Default}, {SCE_PLM_COMMENT, Comment}, {SCE_PLM_STRING, String}, {SCE_PLM_NUMBER, Number},
    {SCE_PLM_IDENTIFIER, Identifier}, {SCE_PLM_OPERATOR, Operator}, {SCE_PLM_CONTROL, Keyword},
    {SCE_PLM_KEYWORD, Keyword}
};

// Each message part has a style for its keyword and one for its text, which become Key and String.
// The three _EOL variants mark an unfinished text and become StringUnclosed. Fuzzy marks take
// Special so that they are easy to spot, and source references take Label.
constexpr LexerStylePair kPoStyles[] = {
    {SCE_PO_DEFAULT, Default}, {SCE_PO_COMMENT, Comment}, {SCE_PO_MSGID, Key}, {SCE_PO_MSGID_TEXT, String},
    {SCE_PO_MSGSTR, Key}, {SCE_PO_MSGSTR_TEXT, String}, {SCE_PO_MSGCTXT, Key}, {SCE_PO_MSGCTXT_TEXT, String},
    {SCE_PO_FUZZY, Special}, {SCE_PO_PROGRAMMER_COMMENT, CommentLine}, {SCE_PO_REFERENCE, Label},
    {SCE_PO_FLAGS, Attribute}, {SCE_PO_MSGID_TEXT_EOL, StringUnclosed}, {SCE_PO_MSGSTR_TEXT_EOL, StringUnclosed},
    {SCE_PO_MSGCTXT_TEXT_EOL, StringUnclosed}, {SCE_PO_ERROR, Error}
};

// The word styles begin at WORD2, so the Keyword role is not used here. WORD2 and WORD3 have their
// own roles, and WORD4 to WORD8 share Keyword4. A directive the lexer rejects becomes Error,
// whereas a good one takes Preprocessor.
constexpr LexerStylePair kPovStyles[] = {
    {SCE_POV_DEFAULT, Default}, {SCE_POV_COMMENT, Comment}, {SCE_POV_COMMENTLINE, CommentLine},
    {SCE_POV_NUMBER, Number}, {SCE_POV_OPERATOR, Operator}, {SCE_POV_IDENTIFIER, Identifier},
    {SCE_POV_STRING, String}, {SCE_POV_STRINGEOL, StringUnclosed}, {SCE_POV_DIRECTIVE, Preprocessor},
    {SCE_POV_BADDIRECTIVE, Error}, {SCE_POV_WORD2, Keyword2}, {SCE_POV_WORD3, Keyword3}, {SCE_POV_WORD4, Keyword4},
    {SCE_POV_WORD5, Keyword4}, {SCE_POV_WORD6, Keyword4}, {SCE_POV_WORD7, Keyword4}, {SCE_POV_WORD8, Keyword4}
};

// Dates and named constants have different SCE_B_ numbers but share Constant. Documentation
// comments are separated from ordinary ones, and a keyword within them has a role of its own. The
// pairs equal those of the other BASIC tables.
constexpr LexerStylePair kPowerbasicStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// A line-continuation mark is coloured as an operator. The alternative quoting style looks like a
// double-quoted string, while single quotes give Character. The four word lists match the four
// keyword roles one to one.
constexpr LexerStylePair kPowerproStyles[] = {
    {SCE_POWERPRO_DEFAULT, Default}, {SCE_POWERPRO_COMMENTBLOCK, Comment}, {SCE_POWERPRO_COMMENTLINE, CommentLine},
    {SCE_POWERPRO_NUMBER, Number}, {SCE_POWERPRO_WORD, Keyword}, {SCE_POWERPRO_WORD2, Keyword2},
    {SCE_POWERPRO_WORD3, Keyword3}, {SCE_POWERPRO_WORD4, Keyword4}, {SCE_POWERPRO_DOUBLEQUOTEDSTRING, String},
    {SCE_POWERPRO_SINGLEQUOTEDSTRING, Character}, {SCE_POWERPRO_LINECONTINUE, Operator},
    {SCE_POWERPRO_OPERATOR, Operator}, {SCE_POWERPRO_IDENTIFIER, Identifier},
    {SCE_POWERPRO_STRINGEOL, StringUnclosed}, {SCE_POWERPRO_VERBATIM, StringVerbatim},
    {SCE_POWERPRO_ALTQUOTE, String}, {SCE_POWERPRO_FUNCTION, Function}
};

// Cmdlets and aliases share Builtin, so a short alias looks like the command it stands for, and
// user functions differ from both. Both kinds of here-string are verbatim. Keywords in
// comment-based help take CommentDocKeyword and so stand out inside the stream comment.
constexpr LexerStylePair kPowershellStyles[] = {
    {SCE_POWERSHELL_DEFAULT, Default}, {SCE_POWERSHELL_COMMENT, Comment}, {SCE_POWERSHELL_STRING, String},
    {SCE_POWERSHELL_CHARACTER, Character}, {SCE_POWERSHELL_NUMBER, Number}, {SCE_POWERSHELL_VARIABLE, Variable},
    {SCE_POWERSHELL_OPERATOR, Operator}, {SCE_POWERSHELL_IDENTIFIER, Identifier}, {SCE_POWERSHELL_KEYWORD, Keyword},
    {SCE_POWERSHELL_CMDLET, Builtin}, {SCE_POWERSHELL_ALIAS, Builtin}, {SCE_POWERSHELL_FUNCTION, Function},
    {SCE_POWERSHELL_USER1, Keyword4}, {SCE_POWERSHELL_COMMENTSTREAM, Comment},
    {SCE_POWERSHELL_HERE_STRING, StringVerbatim}, {SCE_POWERSHELL_HERE_CHARACTER, StringVerbatim},
    {SCE_POWERSHELL_COMMENTDOCKEYWORD, CommentDocKeyword}
};

// A line is split into key, assignment mark and value by Key, Operator and Default. The DEFVAL
// style is the one that takes Value, so ordinary values to the right of the mark are not coloured
// by it.
constexpr LexerStylePair kPropsStyles[] = {
    {SCE_PROPS_DEFAULT, Default}, {SCE_PROPS_COMMENT, Comment}, {SCE_PROPS_SECTION, Section},
    {SCE_PROPS_ASSIGNMENT, Operator}, {SCE_PROPS_DEFVAL, Value}, {SCE_PROPS_KEY, Key}
};

// Structuring comments and their values take CommentDoc and CommentDocKeyword, which separates
// them from plain comments. Array, dictionary and procedure brackets all look like operators.
// Hexadecimal and base-85 strings share String, and a character that is not allowed in a string
// becomes Error.
constexpr LexerStylePair kPsStyles[] = {
    {SCE_PS_DEFAULT, Default}, {SCE_PS_COMMENT, Comment}, {SCE_PS_DSC_COMMENT, CommentDoc},
    {SCE_PS_DSC_VALUE, CommentDocKeyword}, {SCE_PS_NUMBER, Number}, {SCE_PS_NAME, Identifier},
    {SCE_PS_KEYWORD, Keyword}, {SCE_PS_LITERAL, StringVerbatim}, {SCE_PS_IMMEVAL, Constant},
    {SCE_PS_PAREN_ARRAY, Operator}, {SCE_PS_PAREN_DICT, Operator}, {SCE_PS_PAREN_PROC, Operator},
    {SCE_PS_TEXT, Default}, {SCE_PS_HEXSTRING, String}, {SCE_PS_BASE85STRING, String},
    {SCE_PS_BADSTRINGCHAR, Error}
};

// An error style is present in the SCE_B_ set and keeps Error, separate from StringUnclosed for an
// unfinished string. The numbers and roles are the same as in the other BASIC tables, so code in
// any of these dialects is coloured alike.
constexpr LexerStylePair kPurebasicStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// Formatted strings in all four quoting forms take Interpolation as a whole, so they differ from
// plain strings at a glance. The second word list is shown as Builtin. An attribute after a dot
// gets the plain Identifier role, so member access is not highlighted.
constexpr LexerStylePair kPythonStyles[] = {
    {SCE_P_DEFAULT, Default}, {SCE_P_COMMENTLINE, CommentLine}, {SCE_P_NUMBER, Number}, {SCE_P_STRING, String},
    {SCE_P_CHARACTER, Character}, {SCE_P_WORD, Keyword}, {SCE_P_TRIPLE, StringVerbatim},
    {SCE_P_TRIPLEDOUBLE, StringVerbatim}, {SCE_P_CLASSNAME, Type}, {SCE_P_DEFNAME, Function},
    {SCE_P_OPERATOR, Operator}, {SCE_P_IDENTIFIER, Identifier}, {SCE_P_COMMENTBLOCK, Comment},
    {SCE_P_STRINGEOL, StringUnclosed}, {SCE_P_WORD2, Builtin}, {SCE_P_DECORATOR, Attribute},
    {SCE_P_FSTRING, Interpolation}, {SCE_P_FCHARACTER, Interpolation}, {SCE_P_FTRIPLE, Interpolation},
    {SCE_P_FTRIPLEDOUBLE, Interpolation}, {SCE_P_ATTRIBUTE, Identifier}
};

// Language and base keywords share Keyword, and the third list takes Keyword2. An infix operator
// left open at the end of the line still looks like a complete one, as both take Operator. Raw
// strings and backtick names are verbatim.
constexpr LexerStylePair kRStyles[] = {
    {SCE_R_DEFAULT, Default}, {SCE_R_COMMENT, Comment}, {SCE_R_KWORD, Keyword}, {SCE_R_BASEKWORD, Keyword},
    {SCE_R_OTHERKWORD, Keyword2}, {SCE_R_NUMBER, Number}, {SCE_R_STRING, String}, {SCE_R_STRING2, String},
    {SCE_R_OPERATOR, Operator}, {SCE_R_IDENTIFIER, Identifier}, {SCE_R_INFIX, Operator}, {SCE_R_INFIXEOL, Operator},
    {SCE_R_BACKTICKS, StringVerbatim}, {SCE_R_RAWSTRING, StringVerbatim}, {SCE_R_RAWSTRING2, StringVerbatim},
    {SCE_R_ESCAPESEQUENCE, Escape}
};

// Variables are coloured by kind: positional and associative ones take Variable, but callables
// take Function. Grammars, classes and the Mu style join the types. Interpolated variables in
// strings and patterns take Interpolation, and adverbs are set apart as Keyword4.
constexpr LexerStylePair kRakuStyles[] = {
    {SCE_RAKU_DEFAULT, Default}, {SCE_RAKU_ERROR, Error}, {SCE_RAKU_COMMENTLINE, CommentLine},
    {SCE_RAKU_COMMENTEMBED, Comment}, {SCE_RAKU_POD, CommentDoc}, {SCE_RAKU_CHARACTER, Character},
    {SCE_RAKU_HEREDOC_Q, StringVerbatim}, {SCE_RAKU_HEREDOC_QQ, StringVerbatim}, {SCE_RAKU_STRING, String},
    {SCE_RAKU_STRING_Q, Character}, {SCE_RAKU_STRING_QQ, String}, {SCE_RAKU_STRING_Q_LANG, String},
    {SCE_RAKU_STRING_VAR, Interpolation}, {SCE_RAKU_REGEX, Regex}, {SCE_RAKU_REGEX_VAR, Interpolation},
    {SCE_RAKU_ADVERB, Keyword4}, {SCE_RAKU_NUMBER, Number}, {SCE_RAKU_PREPROCESSOR, Preprocessor},
    {SCE_RAKU_OPERATOR, Operator}, {SCE_RAKU_WORD, Keyword}, {SCE_RAKU_FUNCTION, Function},
    {SCE_RAKU_IDENTIFIER, Identifier}, {SCE_RAKU_TYPEDEF, Type}, {SCE_RAKU_MU, Type},
    {SCE_RAKU_POSITIONAL, Variable}, {SCE_RAKU_ASSOCIATIVE, Variable}, {SCE_RAKU_CALLABLE, Function},
    {SCE_RAKU_GRAMMAR, Type}, {SCE_RAKU_CLASS, Type}
};

// The lexer gives many literal forms their own number. Pairs, tuples, money, issues, files, dates
// and times are gathered under Constant, binaries count as numbers, and e-mail and web addresses
// become links. Eight word lists fill four roles, with WORD4 to WORD8 sharing Keyword4.
constexpr LexerStylePair kRebolStyles[] = {
    {SCE_REBOL_DEFAULT, Default}, {SCE_REBOL_COMMENTLINE, CommentLine}, {SCE_REBOL_COMMENTBLOCK, Comment},
    {SCE_REBOL_PREFACE, Preprocessor}, {SCE_REBOL_OPERATOR, Operator}, {SCE_REBOL_CHARACTER, Character},
    {SCE_REBOL_QUOTEDSTRING, String}, {SCE_REBOL_BRACEDSTRING, String}, {SCE_REBOL_NUMBER, Number},
    {SCE_REBOL_PAIR, Constant}, {SCE_REBOL_TUPLE, Constant}, {SCE_REBOL_BINARY, Number},
    {SCE_REBOL_MONEY, Constant}, {SCE_REBOL_ISSUE, Constant}, {SCE_REBOL_TAG, Tag}, {SCE_REBOL_FILE, Constant},
    {SCE_REBOL_EMAIL, Link}, {SCE_REBOL_URL, Link}, {SCE_REBOL_DATE, Constant}, {SCE_REBOL_TIME, Constant},
    {SCE_REBOL_IDENTIFIER, Identifier}, {SCE_REBOL_WORD, Keyword}, {SCE_REBOL_WORD2, Keyword2},
    {SCE_REBOL_WORD3, Keyword3}, {SCE_REBOL_WORD4, Keyword4}, {SCE_REBOL_WORD5, Keyword4},
    {SCE_REBOL_WORD6, Keyword4}, {SCE_REBOL_WORD7, Keyword4}, {SCE_REBOL_WORD8, Keyword4}
};

// A key that is to be added takes Added and one to be deleted takes Deleted, so the effect of an
// import can be read from its colours. GUIDs look the same in a key path and in a string, as both
// take Constant.
constexpr LexerStylePair kRegistryStyles[] = {
    {SCE_REG_DEFAULT, Default}, {SCE_REG_COMMENT, Comment}, {SCE_REG_VALUENAME, Key}, {SCE_REG_STRING, String},
    {SCE_REG_HEXDIGIT, Number}, {SCE_REG_VALUETYPE, Type}, {SCE_REG_ADDEDKEY, Added}, {SCE_REG_DELETEDKEY, Deleted},
    {SCE_REG_ESCAPED, Escape}, {SCE_REG_KEYPATH_GUID, Constant}, {SCE_REG_STRING_GUID, Constant},
    {SCE_REG_PARAMETER, Variable}, {SCE_REG_OPERATOR, Operator}
};

// The percent-quoted forms follow the same scheme as in kPerlStyles: Q is Character, QQ is String,
// QR is Regex, and QX and QW are verbatim. Global, instance and class variables share Variable.
// The demoted keyword style takes Keyword2, and the data section is shown as a comment.
constexpr LexerStylePair kRubyStyles[] = {
    {SCE_RB_DEFAULT, Default}, {SCE_RB_ERROR, Error}, {SCE_RB_COMMENTLINE, CommentLine}, {SCE_RB_POD, CommentDoc},
    {SCE_RB_NUMBER, Number}, {SCE_RB_WORD, Keyword}, {SCE_RB_STRING, String}, {SCE_RB_CHARACTER, Character},
    {SCE_RB_CLASSNAME, Type}, {SCE_RB_DEFNAME, Function}, {SCE_RB_OPERATOR, Operator},
    {SCE_RB_IDENTIFIER, Identifier}, {SCE_RB_REGEX, Regex}, {SCE_RB_GLOBAL, Variable}, {SCE_RB_SYMBOL, Constant},
    {SCE_RB_MODULE_NAME, Type}, {SCE_RB_INSTANCE_VAR, Variable}, {SCE_RB_CLASS_VAR, Variable},
    {SCE_RB_BACKTICKS, StringVerbatim}, {SCE_RB_DATASECTION, Comment}, {SCE_RB_HERE_DELIM, StringVerbatim},
    {SCE_RB_HERE_Q, StringVerbatim}, {SCE_RB_HERE_QQ, StringVerbatim}, {SCE_RB_HERE_QX, StringVerbatim},
    {SCE_RB_STRING_Q, Character}, {SCE_RB_STRING_QQ, String}, {SCE_RB_STRING_QX, StringVerbatim},
    {SCE_RB_STRING_QR, Regex}, {SCE_RB_STRING_QW, StringVerbatim}, {SCE_RB_WORD_DEMOTED, Keyword2},
    {SCE_RB_STDIN, String}, {SCE_RB_STDOUT, String}, {SCE_RB_STDERR, Error}, {SCE_RB_UPPER_BOUND, Type}
};

// Byte strings, raw byte strings and byte characters take the roles of their ordinary
// counterparts, so the prefix does not change the colour. Lifetimes are shown as types and macros
// as preprocessor items. Seven word lists share four roles, with WORD4 to WORD7 at Keyword4.
constexpr LexerStylePair kRustStyles[] = {
    {SCE_RUST_DEFAULT, Default}, {SCE_RUST_COMMENTBLOCK, Comment}, {SCE_RUST_COMMENTLINE, CommentLine},
    {SCE_RUST_COMMENTBLOCKDOC, CommentDoc}, {SCE_RUST_COMMENTLINEDOC, CommentDoc}, {SCE_RUST_NUMBER, Number},
    {SCE_RUST_WORD, Keyword}, {SCE_RUST_WORD2, Keyword2}, {SCE_RUST_WORD3, Keyword3}, {SCE_RUST_WORD4, Keyword4},
    {SCE_RUST_WORD5, Keyword4}, {SCE_RUST_WORD6, Keyword4}, {SCE_RUST_WORD7, Keyword4}, {SCE_RUST_STRING, String},
    {SCE_RUST_STRINGR, StringVerbatim}, {SCE_RUST_CHARACTER, Character}, {SCE_RUST_OPERATOR, Operator},
    {SCE_RUST_IDENTIFIER, Identifier}, {SCE_RUST_LIFETIME, Type}, {SCE_RUST_MACRO, Preprocessor},
    {SCE_RUST_LEXERROR, Error}, {SCE_RUST_BYTESTRING, String}, {SCE_RUST_BYTESTRINGR, StringVerbatim},
    {SCE_RUST_BYTECHARACTER, Character}
};

// Macro code is spread over several roles: global macro names are variables, macro functions are
// functions, and macros and their keywords are preprocessor items. Block keywords take Keyword2,
// while statements share Keyword with the general word list.
constexpr LexerStylePair kSasStyles[] = {
    {SCE_SAS_DEFAULT, Default}, {SCE_SAS_COMMENT, Comment}, {SCE_SAS_COMMENTLINE, CommentLine},
    {SCE_SAS_COMMENTBLOCK, Comment}, {SCE_SAS_NUMBER, Number}, {SCE_SAS_OPERATOR, Operator},
    {SCE_SAS_IDENTIFIER, Identifier}, {SCE_SAS_STRING, String}, {SCE_SAS_TYPE, Type}, {SCE_SAS_WORD, Keyword},
    {SCE_SAS_GLOBAL_MACRO, Variable}, {SCE_SAS_MACRO, Preprocessor}, {SCE_SAS_MACRO_KEYWORD, Preprocessor},
    {SCE_SAS_BLOCK_KEYWORD, Keyword2}, {SCE_SAS_MACRO_FUNCTION, Function}, {SCE_SAS_STATEMENT, Keyword}
};

// White space has its own number and is given Default. C-style and block comments look the same,
// while the persistent style is set apart from both as Keyword4. Triple-quoted text is verbatim.
constexpr LexerStylePair kScriptolStyles[] = {
    {SCE_SCRIPTOL_DEFAULT, Default}, {SCE_SCRIPTOL_WHITE, Default}, {SCE_SCRIPTOL_COMMENTLINE, CommentLine},
    {SCE_SCRIPTOL_PERSISTENT, Keyword4}, {SCE_SCRIPTOL_CSTYLE, Comment}, {SCE_SCRIPTOL_COMMENTBLOCK, Comment},
    {SCE_SCRIPTOL_NUMBER, Number}, {SCE_SCRIPTOL_STRING, String}, {SCE_SCRIPTOL_CHARACTER, Character},
    {SCE_SCRIPTOL_STRINGEOL, StringUnclosed}, {SCE_SCRIPTOL_KEYWORD, Keyword}, {SCE_SCRIPTOL_OPERATOR, Operator},
    {SCE_SCRIPTOL_IDENTIFIER, Identifier}, {SCE_SCRIPTOL_TRIPLE, StringVerbatim}, {SCE_SCRIPTOL_CLASSNAME, Type},
    {SCE_SCRIPTOL_PREPROCESSOR, Preprocessor}
};

// sinex: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kSinexStyles[] = {
    {0, Default}, {1, CommentLine}, {2, Section}, {3, Section}, {4, Constant}, {5, Number}
};

// Names with a fixed meaning are divided in two: Booleans, nil and symbols count as constants,
// while self, super and the special selectors take Keyword2. Keyword messages and the return mark
// share Keyword, and assignment is an operator.
constexpr LexerStylePair kSmalltalkStyles[] = {
    {SCE_ST_DEFAULT, Default}, {SCE_ST_STRING, String}, {SCE_ST_NUMBER, Number}, {SCE_ST_COMMENT, Comment},
    {SCE_ST_SYMBOL, Constant}, {SCE_ST_BINARY, Number}, {SCE_ST_BOOL, Constant}, {SCE_ST_SELF, Keyword2},
    {SCE_ST_SUPER, Keyword2}, {SCE_ST_NIL, Constant}, {SCE_ST_GLOBAL, Variable}, {SCE_ST_RETURN, Keyword},
    {SCE_ST_SPECIAL, Special}, {SCE_ST_KWSEND, Keyword}, {SCE_ST_ASSIGN, Operator}, {SCE_ST_CHARACTER, Character},
    {SCE_ST_SPEC_SEL, Keyword2}
};

// The choices are those of kCamlStyles, with SCE_SML_ numbers and without a pair for white space.
// The four comment styles again share Comment. The row is spelt "SML" in capitals, so a lower-case
// name would not find it.
constexpr LexerStylePair kSMLStyles[] = {
    {SCE_SML_DEFAULT, Default}, {SCE_SML_IDENTIFIER, Identifier}, {SCE_SML_TAGNAME, Tag},
    {SCE_SML_KEYWORD, Keyword}, {SCE_SML_KEYWORD2, Keyword2}, {SCE_SML_KEYWORD3, Keyword3},
    {SCE_SML_LINENUM, Number}, {SCE_SML_OPERATOR, Operator}, {SCE_SML_NUMBER, Number}, {SCE_SML_CHAR, Character},
    {SCE_SML_STRING, String}, {SCE_SML_COMMENT, Comment}, {SCE_SML_COMMENT1, Comment}, {SCE_SML_COMMENT2, Comment},
    {SCE_SML_COMMENT3, Comment}
};

// The constants are named SCE_SORCUS_ while the row is named "sorcins"; the lookup uses only the
// row's name, so the two spellings do not have to agree. Parameters are shown as variables, and
// named constants are kept apart from numbers.
constexpr LexerStylePair kSorcinsStyles[] = {
    {SCE_SORCUS_DEFAULT, Default}, {SCE_SORCUS_COMMAND, Keyword}, {SCE_SORCUS_PARAMETER, Variable},
    {SCE_SORCUS_COMMENTLINE, CommentLine}, {SCE_SORCUS_STRING, String}, {SCE_SORCUS_STRINGEOL, StringUnclosed},
    {SCE_SORCUS_IDENTIFIER, Identifier}, {SCE_SORCUS_OPERATOR, Operator}, {SCE_SORCUS_NUMBER, Number},
    {SCE_SORCUS_CONSTANT, Constant}
};

// Signals share Keyword3 with the third word list, and user words take Keyword4. Both line comment
// forms look alike. The CODE style is given the Code role, which is otherwise used for code within
// documents.
constexpr LexerStylePair kSpecmanStyles[] = {
    {SCE_SN_DEFAULT, Default}, {SCE_SN_CODE, Code}, {SCE_SN_COMMENTLINE, CommentLine},
    {SCE_SN_COMMENTLINEBANG, CommentLine}, {SCE_SN_NUMBER, Number}, {SCE_SN_WORD, Keyword}, {SCE_SN_STRING, String},
    {SCE_SN_WORD2, Keyword2}, {SCE_SN_WORD3, Keyword3}, {SCE_SN_PREPROCESSOR, Preprocessor},
    {SCE_SN_OPERATOR, Operator}, {SCE_SN_IDENTIFIER, Identifier}, {SCE_SN_STRINGEOL, StringUnclosed},
    {SCE_SN_REGEXTAG, Regex}, {SCE_SN_SIGNAL, Keyword3}, {SCE_SN_USER, Keyword4}
};

// Delimiters are coloured as operators. Values and numbers have separate styles and separate
// roles, so the two remain distinguishable. The three keyword lists are not merged.
constexpr LexerStylePair kSpiceStyles[] = {
    {SCE_SPICE_DEFAULT, Default}, {SCE_SPICE_IDENTIFIER, Identifier}, {SCE_SPICE_KEYWORD, Keyword},
    {SCE_SPICE_KEYWORD2, Keyword2}, {SCE_SPICE_KEYWORD3, Keyword3}, {SCE_SPICE_NUMBER, Number},
    {SCE_SPICE_DELIMITER, Operator}, {SCE_SPICE_VALUE, Value}, {SCE_SPICE_COMMENTLINE, CommentLine}
};

// SQL*Plus lines have their own styles: commands take Keyword3, prompts Special, and their
// comments the ordinary Comment role. The four user lists share Keyword4. A quoted identifier
// looks like a plain one, and so is not confused with a string.
constexpr LexerStylePair kSqlStyles[] = {
    {SCE_SQL_DEFAULT, Default}, {SCE_SQL_COMMENT, Comment}, {SCE_SQL_COMMENTLINE, CommentLine},
    {SCE_SQL_COMMENTDOC, CommentDoc}, {SCE_SQL_NUMBER, Number}, {SCE_SQL_WORD, Keyword}, {SCE_SQL_STRING, String},
    {SCE_SQL_CHARACTER, Character}, {SCE_SQL_SQLPLUS, Keyword3}, {SCE_SQL_SQLPLUS_PROMPT, Special},
    {SCE_SQL_OPERATOR, Operator}, {SCE_SQL_IDENTIFIER, Identifier}, {SCE_SQL_SQLPLUS_COMMENT, Comment},
    {SCE_SQL_COMMENTLINEDOC, CommentDoc}, {SCE_SQL_WORD2, Keyword2}, {SCE_SQL_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_SQL_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_SQL_USER1, Keyword4}, {SCE_SQL_USER2, Keyword4},
    {SCE_SQL_USER3, Keyword4}, {SCE_SQL_USER4, Keyword4}, {SCE_SQL_QUOTEDIDENTIFIER, Identifier},
    {SCE_SQL_QOPERATOR, Operator}
};

// Covers the SCE_HEX_ numbers with the same pairs as kIhexStyles. Record types and address fields
// the lexer cannot identify become Error, and so does trailing garbage. A record without an
// address, or without data, has a style for that field which stays Default.
constexpr LexerStylePair kSrecStyles[] = {
    {SCE_HEX_DEFAULT, Default}, {SCE_HEX_RECSTART, Keyword}, {SCE_HEX_RECTYPE, Type},
    {SCE_HEX_RECTYPE_UNKNOWN, Error}, {SCE_HEX_BYTECOUNT, Number}, {SCE_HEX_BYTECOUNT_WRONG, Error},
    {SCE_HEX_NOADDRESS, Default}, {SCE_HEX_DATAADDRESS, Constant}, {SCE_HEX_RECCOUNT, Number},
    {SCE_HEX_STARTADDRESS, Constant}, {SCE_HEX_ADDRESSFIELD_UNKNOWN, Error}, {SCE_HEX_EXTENDEDADDRESS, Constant},
    {SCE_HEX_DATA_ODD, Value}, {SCE_HEX_DATA_EVEN, String}, {SCE_HEX_DATA_UNKNOWN, Error},
    {SCE_HEX_DATA_EMPTY, Default}, {SCE_HEX_CHECKSUM, Special}, {SCE_HEX_CHECKSUM_WRONG, Error},
    {SCE_HEX_GARBAGE, Error}
};

// Global macros are shown as variables and other macros as preprocessor items, as in kSasStyles.
// The plain and block comment styles share Comment, while line comments keep their own role.
constexpr LexerStylePair kStataStyles[] = {
    {SCE_STATA_DEFAULT, Default}, {SCE_STATA_COMMENT, Comment}, {SCE_STATA_COMMENTLINE, CommentLine},
    {SCE_STATA_COMMENTBLOCK, Comment}, {SCE_STATA_NUMBER, Number}, {SCE_STATA_OPERATOR, Operator},
    {SCE_STATA_IDENTIFIER, Identifier}, {SCE_STATA_STRING, String}, {SCE_STATA_TYPE, Type},
    {SCE_STATA_WORD, Keyword}, {SCE_STATA_GLOBAL_MACRO, Variable}, {SCE_STATA_MACRO, Preprocessor}
};

// Another user of the SCE_C_ numbers, with the same roles as kBullantStyles. Comments and
// documentation inside preprocessor lines have their own numbers and take the roles of ordinary
// comments. The row's name is in capitals and is compared exactly.
constexpr LexerStylePair kTACLStyles[] = {
    {SCE_C_DEFAULT, Default}, {SCE_C_COMMENT, Comment}, {SCE_C_COMMENTLINE, CommentLine},
    {SCE_C_COMMENTDOC, CommentDoc}, {SCE_C_NUMBER, Number}, {SCE_C_WORD, Keyword}, {SCE_C_STRING, String},
    {SCE_C_CHARACTER, Character}, {SCE_C_UUID, Constant}, {SCE_C_PREPROCESSOR, Preprocessor},
    {SCE_C_OPERATOR, Operator}, {SCE_C_IDENTIFIER, Identifier}, {SCE_C_STRINGEOL, StringUnclosed},
    {SCE_C_VERBATIM, StringVerbatim}, {SCE_C_REGEX, Regex}, {SCE_C_COMMENTLINEDOC, CommentDoc},
    {SCE_C_WORD2, Keyword2}, {SCE_C_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_C_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_C_GLOBALCLASS, Type},
    {SCE_C_STRINGRAW, StringVerbatim}, {SCE_C_TRIPLEVERBATIM, StringVerbatim}, {SCE_C_HASHQUOTEDSTRING, String},
    {SCE_C_PREPROCESSORCOMMENT, Comment}, {SCE_C_PREPROCESSORCOMMENTDOC, CommentDoc}, {SCE_C_USERLITERAL, Number},
    {SCE_C_TASKMARKER, CommentDocKeyword}, {SCE_C_ESCAPESEQUENCE, Escape}
};

// The quote character decides the role: S_STRING is Character, D_STRING is String, and X_STRING is
// verbatim. Markup inside strings has its own tag, text and string styles. Message parameters
// count as variables, the three user lists share Keyword4, and braces look like operators.
constexpr LexerStylePair kTads3Styles[] = {
    {SCE_T3_DEFAULT, Default}, {SCE_T3_X_DEFAULT, Default}, {SCE_T3_PREPROCESSOR, Preprocessor},
    {SCE_T3_BLOCK_COMMENT, Comment}, {SCE_T3_LINE_COMMENT, CommentLine}, {SCE_T3_OPERATOR, Operator},
    {SCE_T3_KEYWORD, Keyword}, {SCE_T3_NUMBER, Number}, {SCE_T3_IDENTIFIER, Identifier},
    {SCE_T3_S_STRING, Character}, {SCE_T3_D_STRING, String}, {SCE_T3_X_STRING, StringVerbatim},
    {SCE_T3_LIB_DIRECTIVE, Preprocessor}, {SCE_T3_MSG_PARAM, Variable}, {SCE_T3_HTML_TAG, Tag},
    {SCE_T3_HTML_DEFAULT, Default}, {SCE_T3_HTML_STRING, String}, {SCE_T3_USER1, Keyword4},
    {SCE_T3_USER2, Keyword4}, {SCE_T3_USER3, Keyword4}, {SCE_T3_BRACE, Operator}
};

// The pairs equal those of kTACLStyles and kCOBOLStyles, so these languages are coloured alike. A
// task marker in a comment takes CommentDocKeyword, and an escape sequence takes Escape, so both
// can be seen within the text around them.
constexpr LexerStylePair kTALStyles[] = {
    {SCE_C_DEFAULT, Default}, {SCE_C_COMMENT, Comment}, {SCE_C_COMMENTLINE, CommentLine},
    {SCE_C_COMMENTDOC, CommentDoc}, {SCE_C_NUMBER, Number}, {SCE_C_WORD, Keyword}, {SCE_C_STRING, String},
    {SCE_C_CHARACTER, Character}, {SCE_C_UUID, Constant}, {SCE_C_PREPROCESSOR, Preprocessor},
    {SCE_C_OPERATOR, Operator}, {SCE_C_IDENTIFIER, Identifier}, {SCE_C_STRINGEOL, StringUnclosed},
    {SCE_C_VERBATIM, StringVerbatim}, {SCE_C_REGEX, Regex}, {SCE_C_COMMENTLINEDOC, CommentDoc},
    {SCE_C_WORD2, Keyword2}, {SCE_C_COMMENTDOCKEYWORD, CommentDocKeyword},
    {SCE_C_COMMENTDOCKEYWORDERROR, CommentDocKeywordError}, {SCE_C_GLOBALCLASS, Type},
    {SCE_C_STRINGRAW, StringVerbatim}, {SCE_C_TRIPLEVERBATIM, StringVerbatim}, {SCE_C_HASHQUOTEDSTRING, String},
    {SCE_C_PREPROCESSORCOMMENT, Comment}, {SCE_C_PREPROCESSORCOMMENTDOC, CommentDoc}, {SCE_C_USERLITERAL, Number},
    {SCE_C_TASKMARKER, CommentDocKeyword}, {SCE_C_ESCAPESEQUENCE, Escape}
};

// A word inside quotes is coloured like the rest of the string, so keywords do not light up there.
// Both substitution forms take Interpolation. Modifiers share Keyword2 with the second word list,
// and WORD4 to WORD8 share Keyword4. Box and block comments look like ordinary ones.
constexpr LexerStylePair kTclStyles[] = {
    {SCE_TCL_DEFAULT, Default}, {SCE_TCL_COMMENT, Comment}, {SCE_TCL_COMMENTLINE, CommentLine},
    {SCE_TCL_NUMBER, Number}, {SCE_TCL_WORD_IN_QUOTE, String}, {SCE_TCL_IN_QUOTE, String},
    {SCE_TCL_OPERATOR, Operator}, {SCE_TCL_IDENTIFIER, Identifier}, {SCE_TCL_SUBSTITUTION, Interpolation},
    {SCE_TCL_SUB_BRACE, Interpolation}, {SCE_TCL_MODIFIER, Keyword2}, {SCE_TCL_EXPAND, Special},
    {SCE_TCL_WORD, Keyword}, {SCE_TCL_WORD2, Keyword2}, {SCE_TCL_WORD3, Keyword3}, {SCE_TCL_WORD4, Keyword4},
    {SCE_TCL_WORD5, Keyword4}, {SCE_TCL_WORD6, Keyword4}, {SCE_TCL_WORD7, Keyword4}, {SCE_TCL_WORD8, Keyword4},
    {SCE_TCL_COMMENT_BOX, Comment}, {SCE_TCL_BLOCK_COMMENT, Comment}
};

// Environment names take Keyword2 and expansions Interpolation, so the two can be told apart. Both
// label styles share Label. The HIDE style is dimmed as a comment here, unlike in kBatchStyles,
// where it is an operator.
constexpr LexerStylePair kTcmdStyles[] = {
    {SCE_TCMD_DEFAULT, Default}, {SCE_TCMD_COMMENT, Comment}, {SCE_TCMD_WORD, Keyword}, {SCE_TCMD_LABEL, Label},
    {SCE_TCMD_HIDE, Comment}, {SCE_TCMD_COMMAND, Keyword}, {SCE_TCMD_IDENTIFIER, Identifier},
    {SCE_TCMD_OPERATOR, Operator}, {SCE_TCMD_ENVIRONMENT, Keyword2}, {SCE_TCMD_EXPANSION, Interpolation},
    {SCE_TCMD_CLABEL, Label}
};

// The third array with the SCE_HEX_ pairs, next to kIhexStyles and kSrecStyles. The start, data
// and extended address styles share Constant, so addresses look alike whatever the record is for,
// while record counts are coloured as numbers.
constexpr LexerStylePair kTehexStyles[] = {
    {SCE_HEX_DEFAULT, Default}, {SCE_HEX_RECSTART, Keyword}, {SCE_HEX_RECTYPE, Type},
    {SCE_HEX_RECTYPE_UNKNOWN, Error}, {SCE_HEX_BYTECOUNT, Number}, {SCE_HEX_BYTECOUNT_WRONG, Error},
    {SCE_HEX_NOADDRESS, Default}, {SCE_HEX_DATAADDRESS, Constant}, {SCE_HEX_RECCOUNT, Number},
    {SCE_HEX_STARTADDRESS, Constant}, {SCE_HEX_ADDRESSFIELD_UNKNOWN, Error}, {SCE_HEX_EXTENDEDADDRESS, Constant},
    {SCE_HEX_DATA_ODD, Value}, {SCE_HEX_DATA_EVEN, String}, {SCE_HEX_DATA_UNKNOWN, Error},
    {SCE_HEX_DATA_EMPTY, Default}, {SCE_HEX_CHECKSUM, Special}, {SCE_HEX_CHECKSUM_WRONG, Error},
    {SCE_HEX_GARBAGE, Error}
};

// Ordinary text maps to Default, which leaves running prose uncoloured. Groups take Section and
// symbols Constant, as in kMetapostStyles. The "latex" lexer has a row and numbers of its own and
// does not use this array.
constexpr LexerStylePair kTexStyles[] = {
    {SCE_TEX_DEFAULT, Default}, {SCE_TEX_SPECIAL, Special}, {SCE_TEX_GROUP, Section}, {SCE_TEX_SYMBOL, Constant},
    {SCE_TEX_COMMAND, Keyword}, {SCE_TEX_TEXT, Default}
};

// toml: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kTomlStyles[] = {
    {0, Default}, {1, CommentLine}, {2, Identifier}, {3, Keyword}, {4, Number}, {5, Section}, {6, Key}, {7, Error},
    {8, Operator}, {9, Character}, {10, String}, {11, StringVerbatim}, {12, StringVerbatim}, {13, Escape},
    {14, Constant}
};

// troff: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kTroffStyles[] = {
    {0, Default}, {1, Keyword}, {2, Function}, {3, Number}, {4, Operator}, {5, String}, {6, CommentLine},
    {7, Comment}, {8, Escape}, {9, Escape}, {10, Escape}, {11, Escape}, {12, Escape}, {13, Escape}, {14, Escape}
};

// The markup styles are mapped as in kMarkdownStyles. This lexer adds comments, options and
// processing rules: options take Keyword2, and the rules applied before and after conversion share
// Preprocessor.
constexpr LexerStylePair kTxt2tagsStyles[] = {
    {SCE_TXT2TAGS_DEFAULT, Default}, {SCE_TXT2TAGS_LINE_BEGIN, Default}, {SCE_TXT2TAGS_STRONG1, Strong},
    {SCE_TXT2TAGS_STRONG2, Strong}, {SCE_TXT2TAGS_EM1, Emphasis}, {SCE_TXT2TAGS_EM2, Emphasis},
    {SCE_TXT2TAGS_HEADER1, Heading}, {SCE_TXT2TAGS_HEADER2, Heading}, {SCE_TXT2TAGS_HEADER3, Heading},
    {SCE_TXT2TAGS_HEADER4, Heading}, {SCE_TXT2TAGS_HEADER5, Heading}, {SCE_TXT2TAGS_HEADER6, Heading},
    {SCE_TXT2TAGS_PRECHAR, Special}, {SCE_TXT2TAGS_ULIST_ITEM, ListItem}, {SCE_TXT2TAGS_OLIST_ITEM, ListItem},
    {SCE_TXT2TAGS_BLOCKQUOTE, Quote}, {SCE_TXT2TAGS_STRIKEOUT, Deleted}, {SCE_TXT2TAGS_HRULE, Special},
    {SCE_TXT2TAGS_LINK, Link}, {SCE_TXT2TAGS_CODE, Code}, {SCE_TXT2TAGS_CODE2, Code}, {SCE_TXT2TAGS_CODEBK, Code},
    {SCE_TXT2TAGS_COMMENT, Comment}, {SCE_TXT2TAGS_OPTION, Keyword2}, {SCE_TXT2TAGS_PREPROC, Preprocessor},
    {SCE_TXT2TAGS_POSTPROC, Preprocessor}
};

// The SCE_B_ set has four keyword styles, which match the four keyword roles one to one, so each
// keyword list of the language can have its own colour. Labels are separate from identifiers. The
// pairs equal those of kVbscriptStyles.
constexpr LexerStylePair kVbStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// "vbscript" is a lexer name of its own and needs its own row, though its numbers and roles are
// those of "vb". The SCE_HB_ styles for script embedded in a web page are different numbers and
// are handled in kHypertextStyles.
constexpr LexerStylePair kVbscriptStyles[] = {
    {SCE_B_DEFAULT, Default}, {SCE_B_COMMENT, Comment}, {SCE_B_NUMBER, Number}, {SCE_B_KEYWORD, Keyword},
    {SCE_B_STRING, String}, {SCE_B_PREPROCESSOR, Preprocessor}, {SCE_B_OPERATOR, Operator},
    {SCE_B_IDENTIFIER, Identifier}, {SCE_B_DATE, Constant}, {SCE_B_STRINGEOL, StringUnclosed},
    {SCE_B_KEYWORD2, Keyword2}, {SCE_B_KEYWORD3, Keyword3}, {SCE_B_KEYWORD4, Keyword4}, {SCE_B_CONSTANT, Constant},
    {SCE_B_ASM, Preprocessor}, {SCE_B_LABEL, Label}, {SCE_B_ERROR, Error}, {SCE_B_HEXNUMBER, Number},
    {SCE_B_BINNUMBER, Number}, {SCE_B_COMMENTBLOCK, Comment}, {SCE_B_DOCLINE, CommentDoc},
    {SCE_B_DOCBLOCK, CommentDoc}, {SCE_B_DOCKEYWORD, CommentDocKeyword}
};

// Input, output and inout ports share Keyword3 with the third word list, so the direction is not
// visible by colour. Port connections take Attribute. Keywords inside comments are lifted out
// through CommentDocKeyword, and comments marked with a bang look like line comments.
constexpr LexerStylePair kVerilogStyles[] = {
    {SCE_V_DEFAULT, Default}, {SCE_V_COMMENT, Comment}, {SCE_V_COMMENTLINE, CommentLine},
    {SCE_V_COMMENTLINEBANG, CommentLine}, {SCE_V_NUMBER, Number}, {SCE_V_WORD, Keyword}, {SCE_V_STRING, String},
    {SCE_V_WORD2, Keyword2}, {SCE_V_WORD3, Keyword3}, {SCE_V_PREPROCESSOR, Preprocessor},
    {SCE_V_OPERATOR, Operator}, {SCE_V_IDENTIFIER, Identifier}, {SCE_V_STRINGEOL, StringUnclosed},
    {SCE_V_USER, Keyword4}, {SCE_V_COMMENT_WORD, CommentDocKeyword}, {SCE_V_INPUT, Keyword3},
    {SCE_V_OUTPUT, Keyword3}, {SCE_V_INOUT, Keyword3}, {SCE_V_PORT_CONNECT, Attribute}
};

// Names from the standard library are divided by kind: operators, functions, packages and types
// take Operator, Function, Builtin and Type, so a standard function is coloured as a function and
// not as a keyword. User words take Keyword4.
constexpr LexerStylePair kVhdlStyles[] = {
    {SCE_VHDL_DEFAULT, Default}, {SCE_VHDL_COMMENT, Comment}, {SCE_VHDL_COMMENTLINEBANG, CommentLine},
    {SCE_VHDL_NUMBER, Number}, {SCE_VHDL_STRING, String}, {SCE_VHDL_OPERATOR, Operator},
    {SCE_VHDL_IDENTIFIER, Identifier}, {SCE_VHDL_STRINGEOL, StringUnclosed}, {SCE_VHDL_KEYWORD, Keyword},
    {SCE_VHDL_STDOPERATOR, Operator}, {SCE_VHDL_ATTRIBUTE, Attribute}, {SCE_VHDL_STDFUNCTION, Function},
    {SCE_VHDL_STDPACKAGE, Builtin}, {SCE_VHDL_STDTYPE, Type}, {SCE_VHDL_USERWORD, Keyword4},
    {SCE_VHDL_BLOCK_COMMENT, Comment}
};

// Mistakes are separated by kind: bad escapes and overlong character literals become Error,
// strings left open at the end of a line become StringUnclosed, and an unknown comment keyword
// becomes CommentDocKeywordError. A valid escape takes Escape. The anonymous style is given
// Function, not Variable.
constexpr LexerStylePair kVisualprologStyles[] = {
    {SCE_VISUALPROLOG_DEFAULT, Default}, {SCE_VISUALPROLOG_KEY_MAJOR, Keyword},
    {SCE_VISUALPROLOG_KEY_MINOR, Keyword2}, {SCE_VISUALPROLOG_KEY_DIRECTIVE, Preprocessor},
    {SCE_VISUALPROLOG_COMMENT_BLOCK, Comment}, {SCE_VISUALPROLOG_COMMENT_LINE, CommentLine},
    {SCE_VISUALPROLOG_COMMENT_KEY, CommentDocKeyword}, {SCE_VISUALPROLOG_COMMENT_KEY_ERROR, CommentDocKeywordError},
    {SCE_VISUALPROLOG_IDENTIFIER, Identifier}, {SCE_VISUALPROLOG_VARIABLE, Variable},
    {SCE_VISUALPROLOG_ANONYMOUS, Function}, {SCE_VISUALPROLOG_NUMBER, Number},
    {SCE_VISUALPROLOG_OPERATOR, Operator}, {SCE_VISUALPROLOG_CHARACTER, Character},
    {SCE_VISUALPROLOG_CHARACTER_TOO_MANY, Error}, {SCE_VISUALPROLOG_CHARACTER_ESCAPE_ERROR, Error},
    {SCE_VISUALPROLOG_STRING, String}, {SCE_VISUALPROLOG_STRING_ESCAPE, Escape},
    {SCE_VISUALPROLOG_STRING_ESCAPE_ERROR, Error}, {SCE_VISUALPROLOG_STRING_EOL_OPEN, StringUnclosed},
    {SCE_VISUALPROLOG_STRING_VERBATIM, StringVerbatim}, {SCE_VISUALPROLOG_STRING_VERBATIM_SPECIAL, StringVerbatim},
    {SCE_VISUALPROLOG_STRING_VERBATIM_EOL, StringUnclosed}
};

// The nested levels of a message, from the envelope through group and transaction set to the
// segment header, all share Section. Segment ends and both separators are operators, as in
// kEdifactStyles, and malformed input becomes Error.
constexpr LexerStylePair kX12Styles[] = {
    {SCE_X12_DEFAULT, Default}, {SCE_X12_BAD, Error}, {SCE_X12_ENVELOPE, Section}, {SCE_X12_FUNCTIONGROUP, Section},
    {SCE_X12_TRANSACTIONSET, Section}, {SCE_X12_SEGMENTHEADER, Section}, {SCE_X12_SEGMENTEND, Operator},
    {SCE_X12_SEP_ELEMENT, Operator}, {SCE_X12_SEP_SUBELEMENT, Operator}
};

// Holds the markup and SGML pairs with which kHypertextStyles begins, and leaves out the styles
// for embedded scripts. Unknown tags and attributes have roles of their own, so a theme can decide
// whether to mark them. A change to the markup roles has to be made in both arrays.
constexpr LexerStylePair kXmlStyles[] = {
    {SCE_H_DEFAULT, Default}, {SCE_H_TAG, Tag}, {SCE_H_TAGUNKNOWN, TagUnknown}, {SCE_H_ATTRIBUTE, Attribute},
    {SCE_H_ATTRIBUTEUNKNOWN, AttributeUnknown}, {SCE_H_NUMBER, Number}, {SCE_H_DOUBLESTRING, String},
    {SCE_H_SINGLESTRING, Character}, {SCE_H_OTHER, Identifier}, {SCE_H_COMMENT, Comment}, {SCE_H_ENTITY, Entity},
    {SCE_H_TAGEND, Tag}, {SCE_H_XMLSTART, Tag}, {SCE_H_XMLEND, Tag}, {SCE_H_SCRIPT, Tag}, {SCE_H_ASP, Preprocessor},
    {SCE_H_ASPAT, Preprocessor}, {SCE_H_CDATA, CData}, {SCE_H_QUESTION, Preprocessor}, {SCE_H_VALUE, Value},
    {SCE_H_XCCOMMENT, Comment}, {SCE_H_SGML_DEFAULT, Default}, {SCE_H_SGML_COMMAND, Keyword},
    {SCE_H_SGML_1ST_PARAM, Keyword2}, {SCE_H_SGML_DOUBLESTRING, String}, {SCE_H_SGML_SIMPLESTRING, Character},
    {SCE_H_SGML_ERROR, Error}, {SCE_H_SGML_SPECIAL, Special}, {SCE_H_SGML_ENTITY, Entity},
    {SCE_H_SGML_COMMENT, Comment}, {SCE_H_SGML_1ST_PARAM_COMMENT, Comment}, {SCE_H_SGML_BLOCK_DEFAULT, Default}
};

// The identifier style takes Key, which sets mapping keys apart from their values. Plain text is
// Default, so unquoted values stay uncoloured unless they are numbers or keywords. Anchors and
// references take Label, and document marks take Section.
constexpr LexerStylePair kYamlStyles[] = {
    {SCE_YAML_DEFAULT, Default}, {SCE_YAML_COMMENT, Comment}, {SCE_YAML_IDENTIFIER, Key},
    {SCE_YAML_KEYWORD, Keyword}, {SCE_YAML_NUMBER, Number}, {SCE_YAML_REFERENCE, Label},
    {SCE_YAML_DOCUMENT, Section}, {SCE_YAML_TEXT, Default}, {SCE_YAML_ERROR, Error}, {SCE_YAML_OPERATOR, Operator}
};

// zig: not in this Lexilla; the style numbers of the releases that have it.
constexpr LexerStylePair kZigStyles[] = {
    {0, Default}, {1, CommentLine}, {2, CommentDoc}, {3, CommentDoc}, {4, Number}, {5, Operator}, {6, Character},
    {7, String}, {8, StringVerbatim}, {9, Escape}, {10, Identifier}, {11, Function}, {12, Builtin}, {13, Keyword},
    {14, Type}, {15, Constant}, {16, Type}, {17, Identifier}
};

// The pair count comes from sizeof, so the argument must be the array itself; a pointer would give
// a wrong length. kCsvStyles, for example, yields 2. Adding a pair to an array therefore needs no
// change in kRows.
#define ROW(name, pairs) {name, pairs, static_cast<int>(sizeof(pairs) / sizeof(pairs[0]))}

// The program's own lexers first, then Lexilla's.
const LexerStyles kRows[] = {
    ROW("orvane.log", kLogStyles),
    ROW("orvane.csv", kCsvStyles),
    ROW("a68k", kA68kStyles),
    ROW("abaqus", kAbaqusStyles),
    ROW("abl", kAblStyles),
    ROW("ada", kAdaStyles),
    ROW("apdl", kApdlStyles),
    ROW("as", kAsStyles),
    ROW("asciidoc", kAsciidocStyles),
    ROW("asm", kAsmStyles),
    ROW("asn1", kAsn1Styles),
    ROW("asy", kAsyStyles),
    ROW("au3", kAu3Styles),
    ROW("ave", kAveStyles),
    ROW("avs", kAvsStyles),
    ROW("baan", kBaanStyles),
    ROW("bash", kBashStyles),
    ROW("batch", kBatchStyles),
    ROW("bib", kBibStyles),
    ROW("blitzbasic", kBlitzbasicStyles),
    ROW("bullant", kBullantStyles),
    ROW("caml", kCamlStyles),
    ROW("cil", kCilStyles),
    ROW("clarion", kClarionStyles),
    ROW("cmake", kCmakeStyles),
    ROW("COBOL", kCOBOLStyles),
    ROW("coffeescript", kCoffeescriptStyles),
    ROW("conf", kConfStyles),
    ROW("cpp", kCppStyles),
    ROW("csound", kCsoundStyles),
    ROW("css", kCssStyles),
    ROW("d", kDStyles),
    ROW("dart", kDartStyles),
    ROW("dataflex", kDataflexStyles),
    ROW("diff", kDiffStyles),
    ROW("DMAP", kDMAPStyles),
    ROW("DMIS", kDMISStyles),
    ROW("ecl", kEclStyles),
    ROW("edifact", kEdifactStyles),
    ROW("eiffel", kEiffelStyles),
    ROW("eiffelkw", kEiffelkwStyles),
    ROW("erlang", kErlangStyles),
    ROW("errorlist", kErrorlistStyles),
    ROW("escript", kEscriptStyles),
    ROW("escseq", kEscseqStyles),
    ROW("f77", kF77Styles),
    ROW("fcST", kFcSTStyles),
    ROW("flagship", kFlagshipStyles),
    ROW("forth", kForthStyles),
    ROW("fortran", kFortranStyles),
    ROW("freebasic", kFreebasicStyles),
    ROW("fsharp", kFsharpStyles),
    ROW("gap", kGapStyles),
    ROW("gdscript", kGdscriptStyles),
    ROW("gui4cli", kGui4cliStyles),
    ROW("haskell", kHaskellStyles),
    ROW("hollywood", kHollywoodStyles),
    ROW("hypertext", kHypertextStyles),
    ROW("ihex", kIhexStyles),
    ROW("inno", kInnoStyles),
    ROW("json", kJsonStyles),
    ROW("julia", kJuliaStyles),
    ROW("kix", kKixStyles),
    ROW("kvirc", kKvircStyles),
    ROW("latex", kLatexStyles),
    ROW("lisp", kLispStyles),
    ROW("literatehaskell", kLiteratehaskellStyles),
    ROW("lot", kLotStyles),
    ROW("lout", kLoutStyles),
    ROW("lua", kLuaStyles),
    ROW("magiksf", kMagiksfStyles),
    ROW("makefile", kMakefileStyles),
    ROW("markdown", kMarkdownStyles),
    ROW("matlab", kMatlabStyles),
    ROW("maxima", kMaximaStyles),
    ROW("metapost", kMetapostStyles),
    ROW("mmixal", kMmixalStyles),
    ROW("modula", kModulaStyles),
    ROW("mssql", kMssqlStyles),
    ROW("mysql", kMysqlStyles),
    ROW("nim", kNimStyles),
    ROW("nimrod", kNimrodStyles),
    ROW("nix", kNixStyles),
    ROW("nncrontab", kNncrontabStyles),
    ROW("nsis", kNsisStyles),
    ROW("octave", kOctaveStyles),
    ROW("opal", kOpalStyles),
    ROW("oscript", kOscriptStyles),
    ROW("pascal", kPascalStyles),
    ROW("perl", kPerlStyles),
    ROW("PL/M", kPLMStyles),
    ROW("po", kPoStyles),
    ROW("pov", kPovStyles),
    ROW("powerbasic", kPowerbasicStyles),
    ROW("powerpro", kPowerproStyles),
    ROW("powershell", kPowershellStyles),
    ROW("props", kPropsStyles),
    ROW("ps", kPsStyles),
    ROW("purebasic", kPurebasicStyles),
    ROW("python", kPythonStyles),
    ROW("r", kRStyles),
    ROW("raku", kRakuStyles),
    ROW("rebol", kRebolStyles),
    ROW("registry", kRegistryStyles),
    ROW("ruby", kRubyStyles),
    ROW("rust", kRustStyles),
    ROW("sas", kSasStyles),
    ROW("scriptol", kScriptolStyles),
    ROW("sinex", kSinexStyles),
    ROW("smalltalk", kSmalltalkStyles),
    ROW("SML", kSMLStyles),
    ROW("sorcins", kSorcinsStyles),
    ROW("specman", kSpecmanStyles),
    ROW("spice", kSpiceStyles),
    ROW("sql", kSqlStyles),
    ROW("srec", kSrecStyles),
    ROW("stata", kStataStyles),
    ROW("TACL", kTACLStyles),
    ROW("tads3", kTads3Styles),
    ROW("TAL", kTALStyles),
    ROW("tcl", kTclStyles),
    ROW("tcmd", kTcmdStyles),
    ROW("tehex", kTehexStyles),
    ROW("tex", kTexStyles),
    ROW("toml", kTomlStyles),
    ROW("troff", kTroffStyles),
    ROW("txt2tags", kTxt2tagsStyles),
    ROW("vb", kVbStyles),
    ROW("vbscript", kVbscriptStyles),
    ROW("verilog", kVerilogStyles),
    ROW("vhdl", kVhdlStyles),
    ROW("visualprolog", kVisualprologStyles),
    ROW("x12", kX12Styles),
    ROW("xml", kXmlStyles),
    ROW("yaml", kYamlStyles),
    ROW("zig", kZigStyles),
};
// The number of rows at the head of kRows that belong to the program's own lexers, now
// "orvane.log" and "orvane.csv". A further own lexer goes before "a68k", and this number grows
// with it.
constexpr int kOwnRows = 2;

#undef ROW

}  // namespace

// Gives the first element only; a caller walking the table takes the length from
// LexerStyleRowCount. The array has static storage, so the pointer stays valid while the program
// runs.
const LexerStyles* LexerStyleRows() { return kRows; }

// Computed from the array's size, so it follows the table when rows are added or removed.
int LexerStyleRowCount() { return static_cast<int>(sizeof(kRows) / sizeof(kRows[0])); }

// Compares whole names with case, so "COBOL" finds its row and "cobol" does not. The result points
// into kRows and is not to be freed. No row has an empty name, so an empty text gives null.
const LexerStyles* FindLexerStyles(std::string_view lexer) {
    const int count = LexerStyleRowCount();
    // Looks through the program's own rows first. The second condition keeps the index inside the
    // table should it ever hold fewer rows than kOwnRows says.
    for (int i = 0; i < kOwnRows && i < count; ++i)
        if (lexer == kRows[i].lexer) return &kRows[i];
    // Continues where the first loop stopped, so the two loops together visit each row at most
    // once.
    for (int i = kOwnRows; i < count; ++i)
        if (lexer == kRows[i].lexer) return &kRows[i];
    // Null tells the caller that no roles are known for this lexer; Languages::Load stores it
    // unchanged in the language.
    return nullptr;
}

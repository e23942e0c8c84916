/*
 * Lists a document's symbols by running a language's regular expressions over it one line at a
 * time. ScanSymbols fetches the rule set through SymbolPatterns, which builds it once per language
 * id with BuildSymbolPatterns, then walks the text with LineAt. For brace languages BlankLine
 * first strips comments and strings, so that braces and names inside them count for nothing; its
 * block-comment flag and the running brace depth pass from line to line, so lines must be visited
 * in order. A line that no rule takes goes on, in C-like languages, to SignatureName, which may
 * look ahead through BodyFollows for the opening brace.
 */
#include "languages/Symbols.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/Text.h"
#include "document/Languages.h"

namespace {

// A search of one line may backtrack this much before it counts as no match: enough for any sane
// line of 2,000 bytes, little enough that a pathological one costs milliseconds.
constexpr regex::Limits kLineLimits{.steps = 1'000'000, .memoryKiB = 4096};

constexpr std::string_view kBlank = " \t\r\n";

// Returns a view into the caller's storage, so it lives no longer than that text; blank or empty
// input gives an empty view.
std::string_view TrimBlank(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal. An empty
// prefix matches everything, which is why ScanSymbols tests the comment mark for emptiness first.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The line starting at `pos` without its LF (and a CR before it); `next` becomes the start of the
// following line, or npos after the last line.
std::string_view LineAt(std::string_view text, size_t pos, size_t& next) {
    // `pos` may equal the text's size, as it does after a final LF: that gives one last empty line
    // and ends the walk. A larger `pos` would make substr throw.
    const size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
        next = std::string_view::npos;
        return text.substr(pos);
    }
    next = lf + 1;
    size_t end = lf;
    // The test against `pos` keeps an empty line from looking at the byte before its own start.
    if (end > pos && text[end - 1] == '\r') --end;
    return text.substr(pos, end - pos);
}

// Drops comments and string literals from a line of a brace language; the block-comment state
// carries over between lines.
void BlankLine(std::string_view line, bool& inBlockComment, std::string& out) {
    out.clear();
    // Local to the call, so an unclosed quote ends with its line, whereas a block comment runs on
    // into the next.
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (inBlockComment) {
            if (c == '*' && next == '/') {
                inBlockComment = false;
                ++i;
            }
        } else if (quote) {
            // The character after a backslash is skipped unseen, so an escaped quote does not end
            // the string.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '/' && next == '*') {
            inBlockComment = true;
            ++i;
        } else if (c == '/' && next == '/') {
            break;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
}

// Words that can stand before a parenthesis just as a function's name does: `while (x) {` fits the
// signature pattern with `while` as the name, and this list is what turns it down.
constexpr std::initializer_list<const char*> kSignatureKeywords = {
    "if",   "while",  "for",     "switch", "return", "sizeof", "catch",  "else",          "do",
    "new",  "delete", "case",    "throw",  "defined", "decltype", "static_assert", "alignof", "typeid",
    "using", "foreach", "lock",  "fixed",  "nameof", "typeof", "when",   "elif"};

// Compiled on first use and shared from then on; ScanSymbols does without the signature search
// when the result is null. Group 1 is the name with its qualifiers, and the lazy part before it
// takes the return type: in `static int Foo::Bar(int x)` it grows to `static int ` before a name
// followed by a parenthesis fits.
const std::shared_ptr<const regex::Pattern>& SignaturePattern() {
    static std::once_flag once;
    static std::shared_ptr<const regex::Pattern> pattern;
    std::call_once(once, [] {
        pattern = regex::Pattern::Compile(
            std::string_view(R"re(^\s*(?:[A-Za-z_][\w:<>,\s\*&\[\]~]*?[\s\*&>])?(~?[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*)\s*\()re"),
            regex::Options{});
    });
    return pattern;
}

// How many more parentheses the text opens than it closes.
int OpenParentheses(std::string_view text) {
    // Can go negative: `int b) {` gives -1, which BodyFollows adds to the count left open by the
    // lines before.
    int open = 0;
    for (char c : text) open += c == '(' ? 1 : c == ')' ? -1 : 0;
    return open;
}

// Whether the lines after a C-like header make it a definition: its body brace follows within four
// lines, on a line that closes the header's parentheses, continues an initialiser list or starts with
// a qualifier. A line with a brace of its own and none of these opens something else (the header was
// a macro call, say, and the line an if).
bool BodyFollows(std::string_view text, size_t next, int openParentheses) {
    bool initialisers = false;
    // Blank lines use up the four looks too, so a brace further down than that is not found.
    for (int looked = 0; looked < 4 && next != std::string_view::npos; ++looked) {
        // `next` is passed by value and by reference at once; LineAt copies the position before it
        // overwrites it. The line is raw text, unlike the header, which went through BlankLine.
        const std::string_view line = TrimBlank(LineAt(text, next, next));
        if (line.empty()) continue;
        if (line.front() == '{') return true;
        // A semicolon at the end means a declaration or statement, and a directive or closing
        // brace means the header had no body.
        if (line.back() == ';' || line.front() == '#' || line.front() == '}') return false;
        // Taken before this line's own parentheses are added, because the question below is
        // whether the header was still open when the line began. After `void F(` the count is 1,
        // so `int a) {` closes it and counts as the body's start.
        const int openBefore = openParentheses;
        openParentheses += OpenParentheses(line);
        // Stays set for the lines that follow: after `: a_(1),` the line `b_{2} {` is accepted
        // although it starts with neither a colon nor a brace.
        initialisers = initialisers || line.front() == ':';
        if (line.find('{') == std::string_view::npos) continue;
        if (initialisers || (openBefore > 0 && line.find(')') != std::string_view::npos)) return true;
        for (const char* word : {"const", "noexcept", "override", "->", "throws"})
            if (StartsWith(line, word)) return true;
        return false;
    }
    return false;
}

// The name of a C-like function defined on the line, or empty. `trimmed` is the blanked line trimmed,
// `scanned` the blanked line, `next` where the following raw line starts.
std::string SignatureName(std::string_view trimmed, std::string_view scanned, std::string_view text, size_t next,
                          regex::Matcher& matcher) {
    // These first characters rule out directives, closing braces and continued expressions before
    // the costlier regex search.
    if (trimmed.empty() || std::string_view("#}.=").find(trimmed.front()) != std::string_view::npos) return {};
    // A header ending in a semicolon is a prototype or a call, and one ending in a comma is taken
    // for part of a list.
    if (trimmed.back() == ';' || trimmed.back() == ',') return {};
    if (!SearchNoThrow(scanned, matcher)) return {};
    const regex::Span group = matcher.Group(1);
    if (!group.Matched()) return {};
    std::string full;
    // Spaces are dropped so that `Foo :: Bar` is listed as `Foo::Bar`.
    for (char c : scanned.substr(static_cast<size_t>(group.start), group.Length()))
        if (c != ' ') full.push_back(c);
    // Only the part after the last colon is held against the keywords, while the qualified name is
    // what gets returned.
    const size_t colon = full.rfind(':');
    const std::string_view shortName =
        colon == std::string::npos ? std::string_view(full) : std::string_view(full).substr(colon + 1);
    if (shortName.empty() || IsOneOf(shortName, kSignatureKeywords)) return {};
    // A brace after the last closing parenthesis settles it on this line, as in `int F() const {`;
    // otherwise the following lines decide, starting from the parentheses still open here.
    const size_t paren = scanned.rfind(')');
    if (paren != std::string_view::npos && scanned.find('{', paren) != std::string_view::npos) return full;
    return BodyFollows(text, next, OpenParentheses(scanned)) ? full : std::string();
}

// The depth a rule's depth group gives.
int GroupDepth(const SymbolPatternSet& set, std::string_view group) {
    // Three heading marks give depth 2. An empty group would give -1, which ScanSymbols raises to
    // 0.
    if (set.headingDepth) return static_cast<int>(group.size()) - 1;
    // Also keeps the division below from dividing by zero for a set without an indent unit.
    if (set.indentUnit <= 0) return 0;
    size_t width = 0;
    // A tab counts as one whole level wherever it stands. With a unit of 4, a tab and four spaces
    // make 8 columns and depth 2, while six spaces round down to depth 1.
    for (char c : group) width += c == '\t' ? static_cast<size_t>(set.indentUnit) : 1;
    return static_cast<int>(width / static_cast<size_t>(set.indentUnit));
}

}  // namespace

// Compiles at once, and a failure shows only as a null `regex`. The member of that name does not
// hide the namespace in the initialiser, since lookup before `::` ignores objects.
SymbolPattern::SymbolPattern(std::string_view pattern, int nameGroup_, wchar_t kind_, bool caseInsensitive,
                             int depthGroup_)
    : regex(regex::Pattern::Compile(pattern, regex::Options{.ignoreCase = caseInsensitive})),
      nameGroup(nameGroup_),
      kind(kind_),
      depthGroup(depthGroup_) {}

// The matcher keeps the groups of its last search, so callers read them only after this returns
// true and before they search with it again.
bool SearchNoThrow(std::string_view line, regex::Matcher& matcher) {
    return matcher.Find(line) == regex::Result::Match;
}

bool IsOneOf(std::string_view text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == word; });
}

// The branches form one chain and the first that fits wins, so their order matters where a
// language fits by both id and lexer: an `ini` language with the `props` lexer takes the earlier
// row. A language that fits none gets an empty set, for which Supported() is false.
SymbolPatternSet BuildSymbolPatterns(std::string_view id, std::string_view lexer) {
    SymbolPatternSet set;
    // Group numbers count from 1, and a depth group of 0 means none. Adding a group to a pattern
    // shifts the numbers after it, so the arguments must change along with it.
    auto add = [&](const char* pattern, int nameGroup, wchar_t kind, bool anyCase = false, int depthGroup = 0) {
        set.patterns.emplace_back(pattern, nameGroup, kind, anyCase, depthGroup);
    };
    constexpr bool kAnyCase = true;
    auto is = [](std::string_view value, std::initializer_list<const char*> words) { return IsOneOf(value, words); };

    if (is(id, {"c", "cpp", "cuda", "arduino", "glsl", "hlsl", "d", "objc", "objcpp"})) {
        set.signatureScan = set.braceDepth = true;
        // Not when a name follows the type's with a parenthesis, bracket or "=" after it: that line
        // defines a function returning the type or a variable of it.
        add(R"re(^\s*(?:template\s*<.*>\s*)?(?:typedef\s+)?(class|struct|union|namespace|enum(?:\s+class)?|interface)\s+([A-Za-z_]\w*)(?![\w\s\*&]*[A-Za-z_]\w*\s*[(\[=])[^;]*$)re",
            2, 'c');
        if (is(id, {"objc", "objcpp"})) {
            add(R"re(^\s*@(interface|implementation|protocol)\s+(\w+))re", 2, 'c');
            // Lists a method by the first word after its return type: `- (void)draw` gives `draw`.
            add(R"re(^\s*[-+]\s*\([^)]*\)\s*(\w+))re", 1, 'f');
        }
    } else if (is(id, {"csharp", "java", "dart", "groovy", "scala", "kotlin", "swift", "haxe", "actionscript",
                       "solidity", "protobuf"})) {
        set.braceDepth = true;
        // The languages excluded here mark functions with a keyword and get a rule for it below,
        // so they need no guess from the shape of the line.
        set.signatureScan = !is(id, {"kotlin", "swift", "scala", "groovy", "protobuf"});
        add(R"re(^\s*(?:(?:public|private|protected|internal|static|abstract|sealed|final|partial|open|data|inline|export|readonly|record)\s+)*(class|struct|interface|enum|record|object|trait|protocol|extension|contract|library|message|service)\s+([A-Za-z_]\w*))re",
            2, 'c');
        // Type parameters and a receiver are skipped: `fun <T> List.first(` gives `first`.
        if (id == "kotlin") add(R"re(\bfun\s+(?:<[^>]+>\s*)?(?:[\w.]+\.)?(\w+)\s*\()re", 1, 'f');
        if (id == "swift") add(R"re(\bfunc\s+(\w+))re", 1, 'f');
        if (is(id, {"scala", "groovy"})) add(R"re(\bdef\s+(\w+))re", 1, 'f');
        if (is(id, {"haxe", "actionscript", "solidity"})) add(R"re(\bfunction\s+(\w+))re", 1, 'f');
        if (id == "protobuf") add(R"re(^\s*rpc\s+(\w+))re", 1, 'f');
    } else if (is(id, {"javascript", "typescript", "coffeescript", "vue", "svelte"})) {
        set.braceDepth = true;
        add(R"re(^\s*(?:export\s+)?(?:default\s+)?(?:abstract\s+)?(class|interface|enum|namespace|type)\s+([A-Za-z_$][\w$]*))re",
            2, 'c');
        add(R"re(^\s*(?:export\s+)?(?:default\s+)?(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*))re", 1, 'f');
        // Functions bound to a variable, as in `const add = (a, b) => a + b`, which gives `add`.
        add(R"re(^\s*(?:export\s+)?(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*(?:async\s*)?(?:function\b|\([^)]*\)\s*(?::\s*[^=]+)?=>|[A-Za-z_$][\w$]*\s*=>))re",
            1, 'f');
        add(R"re(^\s+(?:(?:public|private|protected|static|async|get|set|override|readonly)\s+)*([A-Za-z_$][\w$]*)\s*\([^()]*\)\s*(?::\s*[^{]+)?\{\s*$)re",
            1, 'f');
    } else if (is(id, {"python", "gdscript"})) {
        // Depth comes from the whitespace caught in group 1, so a `def` behind eight spaces is at
        // depth 2.
        set.indentUnit = 4;
        add(R"re(^(\s*)class\s+(\w+))re", 2, 'c', false, 1);
        add(R"re(^(\s*)(?:async\s+)?(?:def|func)\s+(\w+))re", 2, 'f', false, 1);
    } else if (id == "go") {
        // Skips a method's receiver: `func (s *Server) Run()` gives `Run`. With neither brace
        // depth nor a depth group, the symbols of this language stay at depth 0.
        add(R"re(^func\s+(?:\([^)]*\)\s*)?(\w+))re", 1, 'f');
        add(R"re(^type\s+(\w+)\s+(?:struct|interface))re", 1, 'c');
    } else if (id == "rust") {
        set.braceDepth = true;
        add(R"re(^\s*(?:pub(?:\([^)]*\))?\s+)?(?:async\s+)?(?:const\s+)?(?:unsafe\s+)?(?:extern\s+"[^"]*"\s+)?fn\s+(\w+))re",
            1, 'f');
        add(R"re(^\s*(?:pub(?:\([^)]*\))?\s+)?(struct|enum|trait|mod|union)\s+(\w+))re", 2, 'c');
        // Keeps what is implemented along with its target, so `impl<T> Display for Foo<T> {` is
        // listed as `Display for Foo<T>`.
        add(R"re(^\s*impl(?:<[^>]*>)?\s+([\w:<>, ]+?)\s*(?:\{|where|$))re", 1, 'c');
    } else if (id == "php") {
        set.braceDepth = true;
        add(R"re(^\s*(?:(?:abstract|final|readonly)\s+)*(class|interface|trait|enum)\s+(\w+))re", 2, 'c');
        add(R"re(^\s*(?:(?:public|private|protected|static|abstract|final)\s+)*function\s+&?(\w+))re", 1, 'f');
    } else if (id == "ruby") {
        set.indentUnit = 2;
        add(R"re(^(\s*)(?:class|module)\s+([\w:]+))re", 2, 'c', false, 1);
        add(R"re(^(\s*)def\s+([\w.?!=\[\]+\-*/<>]+))re", 2, 'f', false, 1);
    } else if (id == "lua") {
        add(R"re(^\s*(?:local\s+)?function\s+([\w.:]+))re", 1, 'f');
        add(R"re(^\s*(?:local\s+)?([\w.:]+)\s*=\s*function\b)re", 1, 'f');
    } else if (is(id, {"perl", "raku"})) {
        add(R"re(^\s*(?:package|class|role|grammar)\s+([\w:]+))re", 1, 'c');
        add(R"re(^\s*(?:multi\s+)?(?:sub|method|submethod)\s+([\w:'-]+))re", 1, 'f');
    } else if (id == "powershell") {
        add(R"re(^\s*class\s+(\w+))re", 1, 'c', kAnyCase);
        add(R"re(^\s*(?:function|filter|workflow)\s+([\w.:-]+))re", 1, 'f', kAnyCase);
    } else if (is(id, {"bash", "dockerfile"})) {
        add(R"re(^\s*function\s+([\w.:-]+))re", 1, 'f');
        add(R"re(^\s*([\w.:-]+)\s*\(\s*\)\s*\{?)re", 1, 'f');
        // The name group is optional: `FROM base AS build` gives `build`, while a stage without a
        // name matches with the group unset and ScanSymbols passes over it.
        if (id == "dockerfile") add(R"re(^\s*FROM\s+\S+(?:\s+AS\s+(\S+))?)re", 1, 's', kAnyCase);
    } else if (id == "batch") {
        // The character after the colon may not be another colon, which keeps `::` comment lines
        // out.
        add(R"re(^\s*:([^:\s][^\s]*))re", 1, 'l');
    } else if (is(id, {"vb", "vbscript"})) {
        add(R"re(^\s*(?:(?:public|private|friend|protected)\s+)?(?:partial\s+)?(class|module|structure|interface|enum|namespace)\s+(\w+))re",
            2, 'c', kAnyCase);
        add(R"re(^\s*(?:(?:public|private|friend|protected|shared|overrides|overridable|overloads|static|default|async|mustoverride)\s+)*(?:sub|function|property(?:\s+(?:get|let|set))?|operator)\s+(\w+))re",
            1, 'f', kAnyCase);
    } else if (id == "pascal") {
        add(R"re(^\s*(?:class\s+)?(?:procedure|function|constructor|destructor|operator)\s+([\w.]+))re", 1, 'f',
            kAnyCase);
        add(R"re(^\s*(\w+)\s*=\s*(?:packed\s+)?(?:class|record|interface|object)\b)re", 1, 'c', kAnyCase);
    } else if (is(lexer, {"sql", "mysql", "mssql"})) {
        add(R"re(\bcreate\s+(?:or\s+replace\s+|or\s+alter\s+)?(?:temporary\s+)?(?:procedure|proc|function|view|table|trigger|index|type|package)\s+(?:if\s+not\s+exists\s+)?([\w.\[\]"`]+))re",
            1, 'f', kAnyCase);
    } else if (lexer == "props" || is(id, {"inno", "toml", "registry", "nsis"})) {
        // Takes single and double brackets, so `[[a]]` gives `a`.
        add(R"re(^\s*\[\[?([^\]]+)\]\]?)re", 1, 's');
        if (id == "nsis")
            add(R"re(^\s*(?:Function|Section|SectionGroup|PageEx)\s+"?([^"\r\n]+?)"?\s*$)re", 1, 'f', kAnyCase);
    } else if (id == "markdown") {
        set.headingDepth = true;
        // Closing marks are left out of the name: `## Setup ##` gives `Setup` at depth 1.
        add(R"re(^(#{1,6})\s+(.+?)\s*#*\s*$)re", 2, 'h', false, 1);
    } else if (id == "asciidoc") {
        set.headingDepth = true;
        add(R"re(^(=+)\s+(.+)$)re", 2, 'h', false, 1);
    } else if (is(lexer, {"latex", "tex"})) {
        add(R"re(\\(?:part|chapter|section|subsection|subsubsection|paragraph)\*?\{([^}]*)\})re", 1, 'h');
    } else if (id == "makefile") {
        // Recipe lines fail because the first character may not be blank, and `CC := x` fails
        // because the colon may not be followed by an equals sign.
        add(R"re(^([^\s:=#][^:=#]*?)\s*::?(?!=))re", 1, 'f');
    } else if (lexer == "css") {
        add(R"re(^\s*(@media[^{]*|@keyframes\s+\S+|@supports[^{]*))re", 1, 's');
        // Selectors may not start with `@`, which leaves those lines to the rule above.
        add(R"re(^\s*([^{}@/\s][^{}]*?)\s*\{)re", 1, 'c');
    } else if (id == "yaml") {
        set.indentUnit = 2;
        // Takes only keys with nothing but a comment after them, so `ports:` is listed and `port:
        // 80` is not.
        add(R"re(^(\s*)([\w.-]+):\s*(?:#.*)?$)re", 2, 's', false, 1);
    } else if (is(lexer, {"asm", "as", "a68k"})) {
        add(R"re(^([A-Za-z_.$?@][\w.$?@]*):)re", 1, 'l');
        add(R"re(^\s*(\w+)\s+proc\b)re", 1, 'f', kAnyCase);
    } else if (id == "diff") {
        add(R"re(^\+\+\+ (?:b/)?(\S+))re", 1, 's');
    } else if (id == "cmake") {
        add(R"re(^\s*(?:function|macro)\s*\(\s*(\w+))re", 1, 'f', kAnyCase);
    } else if (is(id, {"haskell", "lhaskell"})) {
        add(R"re(^>?\s*(?:data|newtype|type|class|instance)\s+([\w']+))re", 1, 'c');
        // Picks the type signature rather than the equations, so a function written as several
        // equations is not listed once for each.
        add(R"re(^>?([a-z_][\w']*)\s*::)re", 1, 'f');
    } else if (id == "erlang") {
        add(R"re(^([a-z]\w*)\s*\()re", 1, 'f');
    } else if (is(lexer, {"fortran", "f77"})) {
        add(R"re(^\s*(?:(?:pure|elemental|recursive|impure|module)\s+)*(?:subroutine|function|program|module|type)\s+(\w+))re",
            1, 'f', kAnyCase);
    } else if (id == "julia") {
        add(R"re(^\s*(?:function|macro)\s+([\w.!]+))re", 1, 'f');
        add(R"re(^\s*(?:mutable\s+)?struct\s+(\w+))re", 1, 'c');
        add(R"re(^\s*module\s+(\w+))re", 1, 'c');
    } else if (id == "r") {
        add(R"re(^\s*([\w.]+)\s*(?:<-|=)\s*function\b)re", 1, 'f');
    } else if (id == "zig") {
        add(R"re(^\s*(?:pub\s+)?(?:export\s+)?fn\s+(\w+))re", 1, 'f');
        add(R"re(^\s*(?:pub\s+)?const\s+(\w+)\s*=\s*(?:struct|enum|union))re", 1, 'c');
    } else if (id == "nim") {
        add(R"re(^\s*(?:proc|func|method|template|macro|iterator|converter)\s+`?(\w+))re", 1, 'f');
    } else if (is(id, {"fsharp", "ocaml", "sml"})) {
        add(R"re(^\s*(?:let|and|fun|val)\s+(?:rec\s+|inline\s+|private\s+|mutable\s+)*(\w+))re", 1, 'f');
        add(R"re(^\s*(?:type|module|exception|structure|signature)\s+(\w+))re", 1, 'c');
    } else if (lexer == "lisp") {
        add(R"re(^\s*\((?:defun|defmacro|define|defn-?|defmethod|defgeneric|defclass|defstruct|define-syntax|defprotocol|defrecord)\s+\(?([^\s()]+))re",
            1, 'f');
    } else if (id == "tcl") {
        add(R"re(^\s*proc\s+(\S+))re", 1, 'f');
    } else if (id == "autoit") {
        add(R"re(^\s*func\s+(\w+))re", 1, 'f', kAnyCase);
    } else if (id == "verilog") {
        add(R"re(^\s*(?:module|task|function|interface|class|package)\s+(?:automatic\s+)?(?:\w+\s+)?(\w+)\s*[;(#])re", 1,
            'f');
    } else if (id == "vhdl") {
        add(R"re(^\s*(?:entity|architecture|procedure|function|component|package(?:\s+body)?)\s+(\w+))re", 1, 'f',
            kAnyCase);
    } else if (id == "ada") {
        add(R"re(^\s*(?:procedure|function|package(?:\s+body)?|task(?:\s+body)?|protected)\s+([\w.]+))re", 1, 'f',
            kAnyCase);
    } else if (id == "cobol") {
        add(R"re(^\s*([\w-]+)\s+(?:SECTION|DIVISION)\s*\.)re", 1, 's', kAnyCase);
    } else if (is(id, {"matlab", "octave"})) {
        add(R"re(^\s*function\s+(?:\[[^\]]*\]\s*=\s*|\w+\s*=\s*)?(\w+))re", 1, 'f');
    } else if (is(id, {"ini", "properties"})) {
        add(R"re(^\s*\[([^\]]+)\])re", 1, 's');
    }
    // A rule that does not compile (never expected) is left out rather than searched.
    std::erase_if(set.patterns, [](const SymbolPattern& p) { return !p.regex; });
    return set;
}

// The returned reference stays good as the cache grows, since a map does not move its nodes. The
// key is the id alone, so the lexer counts only when the entry is first built. There is no lock,
// so calls must stay on one thread.
const SymbolPatternSet& SymbolPatterns(const Language* language) {
    static std::map<std::string, SymbolPatternSet, std::less<>> cache;
    const std::string_view id = language ? std::string_view(language->id) : std::string_view("text");
    auto found = cache.find(id);
    if (found == cache.end())
        found = cache.emplace(std::string(id), BuildSymbolPatterns(id, language ? language->lexer : "")).first;
    return found->second;
}

std::vector<Symbol> ScanSymbols(std::string_view text, const Language* language) {
    std::vector<Symbol> symbols;
    const SymbolPatternSet& set = SymbolPatterns(language);
    if (!set.Supported()) return symbols;

    // One matcher per rule, at the same index as the rule, made before the loop so that they are
    // reused from line to line.
    std::vector<std::unique_ptr<regex::Matcher>> matchers;
    for (const SymbolPattern& pattern : set.patterns)
        matchers.push_back(std::make_unique<regex::Matcher>(pattern.regex, kLineLimits));
    std::unique_ptr<regex::Matcher> signature;
    if (set.signatureScan && SignaturePattern())
        signature = std::make_unique<regex::Matcher>(SignaturePattern(), kLineLimits);

    const std::string_view comment = language ? TrimBlank(language->lineComment) : std::string_view();
    int braceDepth = 0;
    bool inBlockComment = false;
    // `scanned` points into this buffer for brace languages, so it holds only until the next line
    // is blanked.
    std::string blanked;
    size_t pos = 0;
    for (int64_t lineNumber = 0; pos != std::string_view::npos && symbols.size() < kMaxSymbols; ++lineNumber) {
        size_t next = 0;
        // The cut comes after LineAt has found the next line, so a long line loses its tail but
        // not its place in the numbering. Braces past the cut are not counted.
        const std::string_view cut = LineAt(text, pos, next).substr(0, kSymbolLineBytes);
        // Set before the first `continue`, so that a skipped line still moves the scan on.
        pos = next;

        std::string_view scanned = cut;
        if (set.braceDepth) {
            BlankLine(cut, inBlockComment, blanked);
            scanned = blanked;
        }
        // A symbol takes the depth before its own line's braces: `class A {` at top level is at 0
        // and its members are at 1.
        const int depthAtStart = braceDepth;
        if (set.braceDepth) {
            for (char c : scanned) braceDepth += c == '{' ? 1 : c == '}' ? -1 : 0;
            // A surplus closing brace must not push what follows below the top level.
            braceDepth = std::max(braceDepth, 0);
        }
        const std::string_view trimmed = TrimBlank(scanned);
        if (trimmed.empty()) continue;
        // Brace languages had their comments removed by BlankLine, so only the others need this
        // test.
        if (!comment.empty() && !set.braceDepth && StartsWith(trimmed, comment)) continue;

        // The first rule that yields a name ends the search, which keeps it to one symbol per
        // line; a match with an unset or blank name leaves the line to later rules.
        bool found = false;
        for (size_t r = 0; r < set.patterns.size() && !found; ++r) {
            const SymbolPattern& rule = set.patterns[r];
            regex::Matcher& matcher = *matchers[r];
            if (!SearchNoThrow(scanned, matcher)) continue;
            const regex::Span nameSpan = matcher.Group(rule.nameGroup);
            if (!nameSpan.Matched()) continue;
            std::string_view name = TrimBlank(scanned.substr(static_cast<size_t>(nameSpan.start), nameSpan.Length()));
            if (name.empty()) continue;
            int depth = 0;
            if (rule.depthGroup > 0) {
                const regex::Span depthSpan = matcher.Group(rule.depthGroup);
                depth = GroupDepth(set, depthSpan.Matched()
                                            ? scanned.substr(static_cast<size_t>(depthSpan.start), depthSpan.Length())
                                            : std::string_view());
            } else if (set.braceDepth) {
                // Brace depth is capped at 4, so deeper nesting is shown at that level.
                depth = std::min(depthAtStart, 4);
            }
            std::string shown(name.substr(0, kSymbolNameBytes));
            if (name.size() > kSymbolNameBytes) shown += "...";
            symbols.push_back({ToWide(shown), rule.kind, lineNumber, std::max(depth, 0)});
            found = true;
        }
        // `signature` is null when the language has no signature search or its pattern did not
        // compile.
        if (found || !signature) continue;
        const std::string full = SignatureName(trimmed, scanned, text, pos, *signature);
        if (!full.empty()) symbols.push_back({ToWide(full), L'f', lineNumber, std::min(depthAtStart, 4)});
    }
    return symbols;
}

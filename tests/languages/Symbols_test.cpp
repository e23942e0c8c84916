// The symbol scanner: every language row on small texts, the blanking, depth and signature rules, the
// caps, and real sources checked against universal-ctags (fixtures made at build time into
// "fixtures\symbols" by tests/languages/make_symbols_fixtures.sh).
#include <gtest/gtest.h>

#include "languages/Symbols.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Regex.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

namespace {

// A language record of the id, lexer and line comment, kept for the whole program (the scanner caches
// rules by id).
const Language* Lang(const std::string& id, const std::string& lexer = "", const std::string& comment = "") {
    // The map owns the records through unique_ptr, so a pointer handed out earlier stays good
    // while later calls add entries. Because the map is a static local, the records live on from
    // one test to the next.
    static std::map<std::string, std::unique_ptr<Language>> made;
    // The key takes in all three arguments, so the same id with a different line comment gets a
    // record of its own: "cpp|cpp|//" and "cpp|cpp|" are two entries. For a new key operator[]
    // inserts an empty pointer, and the reference lets the block below fill it in place.
    std::unique_ptr<Language>& slot = made[id + "|" + lexer + "|" + comment];
    // The fields are set on the first request for a key; a repeated request returns the same
    // record unchanged. Treat the result as shared between tests.
    if (!slot) {
        slot = NewLanguage();
        slot->id = id;
        slot->lexer = lexer;
        slot->lineComment = comment;
    }
    return slot.get();
}

// "kind:name@line.depth" for each symbol, joined by " | ".
std::string Describe(const std::vector<Symbol>& symbols) {
    std::string out;
    for (const Symbol& s : symbols) {
        // The separator goes in front of each symbol but the first, so an empty list gives an
        // empty string. That is why a case expecting no symbols has "" as its expected text.
        if (!out.empty()) out += " | ";
        // The value behind the kind is itself a printable letter, such as 'c', 'f', 's', 'l' or
        // 'h' in the tables, so the cast is enough to print it.
        out += static_cast<char>(s.kind);
        out += ":" + ToUtf8(s.name) + "@" + std::to_string(s.line) + "." + std::to_string(s.depth);
    }
    return out;
}

// The id, lexer and comment go to Lang to make the language, text is scanned with it, and expected
// is compared with what Describe makes of the result. The text is a C string, so a case cannot
// contain a NUL byte: the scan would see just the part before it.
struct ScanCase {
    const char* name;
    const char* id;
    const char* lexer;
    const char* comment;
    const char* text;
    // What the depth after the dot counts depends on the language: open braces for Java,
    // indentation for Python and YAML, the heading level less one for Markdown ("### Word" gives
    // 2). Some languages stay at 0 however far a line is indented, as the Visual Basic case shows.
    const char* expected;
};

// One or more cases for each of the 43 rows, in row order, then plain text and an unknown id.
const ScanCase kRows[] = {
    // 1: C-like, with blanking, brace depth and the signature recogniser.
    {"c struct", "c", "cpp", "//", "struct Point {\n  int x;\n};\n", "c:Point@0.0"},
    {"c typedef ending in ;", "c", "cpp", "//", "typedef struct Node Node;\nstruct Fwd;\n", ""},
    {"cpp template class", "cpp", "cpp", "//", "template <typename T> class Box {\n", "c:Box@0.0"},
    {"cpp qualified header, brace below", "cpp", "cpp", "//", "void Widget :: draw(int a)\n{\n}\n",
     "f:Widget::draw@0.0"},
    {"cpp destructor", "cpp", "cpp", "//", "Foo::~Foo() {\n}\n", "f:Foo::~Foo@0.0"},
    {"cpp initialiser list", "cpp", "cpp", "//", "Foo::Foo(int a)\n    : x(a) {\n}\n", "f:Foo::Foo@0.0"},
    {"cpp trailing const", "cpp", "cpp", "//", "int Foo::get()\nconst {\n}\n", "f:Foo::get@0.0"},
    {"cpp prototype", "cpp", "cpp", "//", "void Widget::draw(int a);\n{\n", ""},
    {"cpp keyword lines", "cpp", "cpp", "//", "if (ready) {\nwhile (x) {\nelse if (y) {\n} else {\nswitch (k) {\n", ""},
    {"cpp preprocessor and closing lines", "cpp", "cpp", "//", "#define MAX(a) {\n} else f(x) {\n.f(x) {\n=g(x) {\n",
     ""},
    {"c function returning a struct", "c", "cpp", "//",
     "struct point make_point(int x) {\n}\nstruct point *at(int i)\n{\n}\n", "f:make_point@0.0 | f:at@2.0"},
    {"c variables of a struct type", "c", "cpp", "//", "struct option opts[] = {\n};\nstruct point p = {\n", ""},
    {"cpp macro call above a function", "cpp", "cpp", "//", "Q_DECLARE_METATYPE(Foo)\nvoid Foo::bar(int x) {\n}\n",
     "f:Foo::bar@1.0"},
    {"cpp macro call above an if", "cpp", "cpp", "//", "int f(void) {\n  CHECK(x)\n  if (x > 0) {\n",
     "f:f@0.0"},
    {"cpp parameters on lines of their own", "cpp", "cpp", "//", "int f(\n    int a\n) {\n}\n", "f:f@0.0"},
    {"cpp argument list continues", "cpp", "cpp", "//", "int call(a,\n  b) {\n", ""},
    {"cpp four lines of look-ahead", "cpp", "cpp", "//", "int ok(void)\n\n\n\n{\n}\n", "f:ok@0.0"},
    {"cpp five blank lines is too far", "cpp", "cpp", "//", "int late(void)\n\n\n\n\n\n{\n}\n", ""},
    {"cpp look-ahead ends at a declaration", "cpp", "cpp", "//", "int f(void)\nint g;\n{\n", ""},
    {"cpp block comment over lines", "cpp", "cpp", "//",
     "/* start\nint hidden(void) {\n*/ int shown(void) {\n}\n", "f:shown@2.0"},
    {"cpp braces in strings and comments", "cpp", "cpp", "//",
     "const char* s = \"{\"; char c = '{'; // {\n/* { */ int f(void) {\n}\n", "f:f@1.0"},
    {"cpp escaped quote in a string", "cpp", "cpp", "//", "const char* s = \"a\\\"{\";\nint f(void) {\n",
     "f:f@1.0"},
    {"cpp depth capped at 4", "cpp", "cpp", "//", "{{{{{{\nint deep(void) {\nstruct In {\n",
     "f:deep@1.4 | c:In@2.4"},
    {"cpp surplus closing braces", "cpp", "cpp", "//", "}}}\nint after(void) {\n}\n", "f:after@1.0"},
    {"cpp nested method depth", "cpp", "cpp", "//", "namespace app {\nclass Box {\n  int size() const {\n",
     "c:app@0.0 | c:Box@1.1 | f:size@2.2"},
    {"objc interface and method", "objc", "cpp", "//", "@interface Foo : NSObject\n- (void)run:(int)x;\n",
     "c:Foo@0.0 | f:run@1.0"},
    {"cuda shares the C rules", "cuda", "cpp", "//", "__global__ void kernel(float* x) {\n", "f:kernel@0.0"},
    // 2: the other brace languages.
    {"java class and method", "java", "cpp", "//",
     "public final class Main {\n  public static void main(String[] args) {\n  }\n}\n", "c:Main@0.0 | f:main@1.1"},
    {"csharp record", "csharp", "cpp", "//", "public sealed record Point(int X);\n", "c:Point@0.0"},
    {"kotlin fun, no signature scan", "kotlin", "cpp", "//", "fun main(args: Array<String>) {\nvoid c() {\n",
     "f:main@0.0"},
    {"swift func", "swift", "cpp", "//", "struct S {\n  func greet(name: String) -> String {\n",
     "c:S@0.0 | f:greet@1.1"},
    {"scala def", "scala", "cpp", "//", "object App {\n  def run(): Unit = {\n", "c:App@0.0 | f:run@1.1"},
    {"haxe function", "haxe", "cpp", "//", "  function update() {\n", "f:update@0.0"},
    {"protobuf service", "protobuf", "cpp", "//",
     "service Greeter {\n  rpc SayHello (HelloRequest) returns (HelloReply);\n}\n", "c:Greeter@0.0 | f:SayHello@1.1"},
    // 3: JavaScript and its kin.
    {"javascript forms", "javascript", "cpp", "//",
     "export default class App {\n  render() {\n    return 1;\n  }\n}\nconst add = (a, b) => a + b;\n"
     "async function* gen() {}\nlet f = function () {};\n",
     "c:App@0.0 | f:render@1.1 | f:add@5.0 | f:gen@6.0 | f:f@7.0"},
    {"typescript interface and method", "typescript", "cpp", "//",
     "export interface Shape {\n}\nclass A {\n  private area(): number {\n", "c:Shape@0.0 | c:A@2.0 | f:area@3.1"},
    // 4: Python by indentation.
    {"python indentation depths", "python", "python", "#",
     "class A:\n    def m(self):\n        def inner():\n\tdef tab():\n  def two():\n# def hidden():\nasync def co():\n",
     "c:A@0.0 | f:m@1.1 | f:inner@2.2 | f:tab@3.1 | f:two@4.0 | f:co@6.0"},
    {"gdscript func", "gdscript", "gdscript", "#", "func _ready():\n", "f:_ready@0.0"},
    // 5 to 15.
    {"go func and type", "go", "cpp", "//", "func (s *Server) Start() error {\ntype Config struct {\n",
     "f:Start@0.0 | c:Config@1.0"},
    {"rust fn, impl and mod", "rust", "rust", "//",
     "pub(crate) async fn run() {\n}\nimpl<T> Display for Wrapper<T> {\n    fn fmt(&self) {}\n}\npub mod net;\n",
     "f:run@0.0 | c:Display for Wrapper<T>@2.0 | f:fmt@3.1 | c:net@5.0"},
    {"php class and function", "php", "hypertext", "//",
     "abstract class Base {\n    public static function &make() {\n", "c:Base@0.0 | f:make@1.1"},
    {"ruby module, class, def", "ruby", "ruby", "#", "module Outer\n  class Inner\n    def self.build?\n",
     "c:Outer@0.0 | c:Inner@1.1 | f:self.build?@2.2"},
    {"lua functions", "lua", "lua", "--", "local function helper(x)\nM.run = function(a)\nfunction obj:method()\n",
     "f:helper@0.0 | f:M.run@1.0 | f:obj:method@2.0"},
    {"perl package and sub", "perl", "perl", "#", "package Foo::Bar;\nsub do_it {\n", "c:Foo::Bar@0.0 | f:do_it@1.0"},
    {"powershell any case", "powershell", "powershell", "#", "CLASS Widget {\nFunction Get-Thing {\n",
     "c:Widget@0.0 | f:Get-Thing@1.0"},
    {"bash functions", "bash", "bash", "#", "function deploy {\nbuild() {\n", "f:deploy@0.0 | f:build@1.0"},
    {"dockerfile stages", "dockerfile", "bash", "#", "FROM node:20 AS build\nFROM alpine\nfrom x as Final\n",
     "s:build@0.0 | s:Final@2.0"},
    {"batch labels", "batch", "batch", "REM", ":start\n::comment\n:end here\n", "l:start@0.0 | l:end@2.0"},
    {"vb class, sub, property", "vb", "vb", "'",
     "Public Class Form1\n    Private Sub Button1_Click()\n    Public Property Get Name()\n",
     "c:Form1@0.0 | f:Button1_Click@1.0 | f:Name@2.0"},
    {"pascal procedure and record", "pascal", "pascal", "//", "procedure TForm.Click;\nTPoint = packed record\n",
     "f:TForm.Click@0.0 | c:TPoint@1.0"},
    // 16: chosen by the lexer; the line comment hides a commented-out statement.
    {"sql create statements", "tsql", "mssql", "--",
     "CREATE OR REPLACE VIEW [dbo].[v1] AS\ncreate table if not exists `t2` (\n-- create table hidden (\n",
     "f:[dbo].[v1]@0.0 | f:`t2`@1.0"},
    // 17.
    {"toml tables", "toml", "toml", "#", "[[servers]]\n[db]\n", "s:servers@0.0 | s:db@1.0"},
    {"props by lexer", "ini", "props", ";", "[General]\n  [Paths]\n", "s:General@0.0 | s:Paths@1.0"},
    {"nsis functions and sections", "nsis", "nsis", ";", "Function .onInit\nSection \"Install Files\"\n",
     "f:.onInit@0.0 | f:Install Files@1.0"},
    // 18, 19: headings.
    {"markdown headings", "markdown", "markdown", "", "### Word\n####### seven\n# Title ##\n",
     "h:Word@0.2 | h:Title@2.0"},
    {"asciidoc headings", "asciidoc", "asciidoc", "", "== Section Two\n", "h:Section Two@0.1"},
    // 20: the line comment hides a commented-out heading.
    {"latex sections", "latex", "latex", "%", "\\section*{Intro}\n% \\section{Old}\n  \\subsection{Deep}\n",
     "h:Intro@0.0 | h:Deep@2.0"},
    // 21 to 43.
    {"makefile targets", "makefile", "makefile", "#", "all: build\nCC := gcc\nclean::\n", "f:all@0.0 | f:clean@2.0"},
    {"css rules", "css", "css", "", "@media screen {\n.btn:hover {\n", "s:@media screen@0.0 | c:.btn:hover@1.0"},
    {"yaml keys", "yaml", "yaml", "#", "server:\n  port: 80\n  tls:   # on\n", "s:server@0.0 | s:tls@2.1"},
    {"asm labels and procs", "asm", "asm", ";", "main:\nfoo PROC near\n", "l:main@0.0 | f:foo@1.0"},
    {"diff files", "diff", "diff", "", "--- a/src/a.c\n+++ b/src/a.c\n", "s:src/a.c@1.0"},
    {"cmake functions", "cmake", "cmake", "#", "function(add_thing NAME)\nMACRO (old)\n",
     "f:add_thing@0.0 | f:old@1.0"},
    {"haskell types and signatures", "haskell", "haskell", "--", "data Tree a = Leaf\nmap' :: (a -> b)\n",
     "c:Tree@0.0 | f:map'@1.0"},
    {"erlang functions", "erlang", "erlang", "%", "start(Args) ->\n", "f:start@0.0"},
    {"fortran by lexer", "fortran", "fortran", "!", "pure function area(r)\nSUBROUTINE init\n",
     "f:area@0.0 | f:init@1.0"},
    {"julia", "julia", "julia", "#", "function Base.show!(io)\nmutable struct Point\nmodule Geo\n",
     "f:Base.show!@0.0 | c:Point@1.0 | c:Geo@2.0"},
    {"r functions", "r", "r", "#", "my.fun <- function(x) {\n", "f:my.fun@0.0"},
    {"zig", "zig", "zig", "//", "pub fn main() void {\nconst Point = struct {\n", "f:main@0.0 | c:Point@1.0"},
    {"nim", "nim", "nim", "#", "proc `hello`*() =\n", "f:hello@0.0"},
    {"ocaml", "ocaml", "caml", "", "let rec fact n =\nmodule M = struct\n", "f:fact@0.0 | c:M@1.0"},
    {"lisp by lexer", "scheme", "lisp", ";", "(defun square (x)\n(define (area r)\n", "f:square@0.0 | f:area@1.0"},
    {"tcl", "tcl", "tcl", "#", "proc ::ns::greet {name} {\n", "f:::ns::greet@0.0"},
    {"autoit", "autoit", "au3", ";", "Func _Main()\n", "f:_Main@0.0"},
    {"verilog", "verilog", "verilog", "//", "module counter(clk);\nfunction automatic int add(\n",
     "f:counter@0.0 | f:add@1.0"},
    {"vhdl", "vhdl", "vhdl", "--", "ENTITY alu IS\npackage body util is\n", "f:alu@0.0 | f:util@1.0"},
    {"ada", "ada", "ada", "--", "package body Stacks is\nprocedure Push.It (X : Integer);\n",
     "f:Stacks@0.0 | f:Push.It@1.0"},
    {"cobol", "cobol", "cobol", "*>", "PROCEDURE DIVISION.\nmain-para SECTION.\n",
     "s:PROCEDURE@0.0 | s:main-para@1.0"},
    {"matlab", "matlab", "matlab", "%", "function [a, b] = stats(x)\nfunction r = area(x)\n",
     "f:stats@0.0 | f:area@1.0"},
    {"ini sections", "properties", "props", "#", "[General]\nkey=value\n", "s:General@0.0"},
    // Outside the table.
    {"plain text", "text", "", "", "struct A {\nint f(void) {\n", ""},
    {"a language without rules", "json", "json", "", "{\"a\": 1}\n", ""},
};

// Runs the whole table through one check. A mismatch is a non-fatal EXPECT that prints the case's
// name, so one broken rule does not hide the results of the rows after it.
TEST(SymbolScanner, EveryLanguageRow) {
    for (const ScanCase& c : kRows) {
        EXPECT_EQ(Describe(ScanSymbols(c.text, Lang(c.id, c.lexer, c.comment))), c.expected) << c.name;
    }
}

// Covers the ways to get no symbols, other than a text that just has none: an empty text, no
// language at all, and a language without rules. Supported() tells the last two apart from a
// language that has rules.
TEST(SymbolScanner, TextsWithoutSymbols) {
    EXPECT_TRUE(ScanSymbols("", Lang("cpp", "cpp")).empty());
    // This text would give a class under the C rules, so the empty result comes from the null
    // language, which the scanner must accept without crashing.
    EXPECT_TRUE(ScanSymbols("struct A {\n", nullptr).empty());
    EXPECT_FALSE(SymbolPatterns(nullptr).Supported());
    EXPECT_FALSE(SymbolPatterns(Lang("json", "json")).Supported());
    // Kotlin shares the lexer name "cpp" with the C family here, yet has rules of its own, as its
    // case in the table shows: there "void c() {" is not taken for a function.
    EXPECT_TRUE(SymbolPatterns(Lang("kotlin", "cpp")).Supported());
    // A language named by its lexer row is chosen by the lexer, whatever its id.
    EXPECT_TRUE(SymbolPatterns(Lang("mysql", "mysql")).Supported());
}

TEST(SymbolScanner, LineEndsAndTheLineCap) {
    const Language* ini = Lang("ini", "props", ";");
    // CR LF ends lines without leaving the CR in a name; a lone CR does not end a line.
    EXPECT_EQ(Describe(ScanSymbols("[a]\r\n\r\n[b]\r\n", ini)), "s:a@0.0 | s:b@2.0");
    EXPECT_EQ(Describe(ScanSymbols("[a]\r[b]\r[c]", ini)), "s:a@0.0");
    // Only the first 2,000 bytes of a line are examined, for symbols and braces alike.
    const std::string pad(kSymbolLineBytes, ' ');
    EXPECT_EQ(Describe(ScanSymbols(pad + "[late]\n[next]\n", ini)), "s:next@1.0");
    // The other side of the limit: "[late]" is 6 bytes long, so with 6 fewer spaces its closing
    // bracket is the last byte examined and the name is found whole.
    EXPECT_EQ(Describe(ScanSymbols(std::string(kSymbolLineBytes - 6, ' ') + "[late]\n", ini)), "s:late@0.0");
    // If the two braces beyond the cap were counted, the function on the next line would be
    // reported at depth 2 and not 0.
    EXPECT_EQ(Describe(ScanSymbols(std::string(kSymbolLineBytes, ' ') + "{{\nint f(void) {\n", Lang("cpp", "cpp"))),
              "f:f@1.0");
    // In a CR-only text everything after the first 2,000 bytes is cut away.
    EXPECT_EQ(Describe(ScanSymbols(std::string(kSymbolLineBytes, 'x') + "\rstruct C {\r", Lang("cpp", "cpp"))), "");
}

TEST(SymbolScanner, LongNamesAreCut) {
    const Language* md = Lang("markdown", "markdown");
    // The length has to stay above kSymbolNameBytes, or the heading would not be cut and the
    // expectation below would no longer test the limit.
    const std::string long130(130, 'a');
    std::vector<Symbol> symbols = ScanSymbols("# " + long130 + "\n", md);
    // A fatal check, because the next line reads symbols[0], which does not exist when nothing was
    // found. The same holds for the two size checks further down.
    ASSERT_EQ(symbols.size(), 1u);
    // The dots are added after the cut and do not count towards the limit, so the reported name is
    // three characters longer than kSymbolNameBytes.
    EXPECT_EQ(symbols[0].name, ToWide(std::string(kSymbolNameBytes, 'a')) + L"...");
    // A cut inside a two-byte character leaves a replacement character before the dots.
    symbols = ScanSymbols("# " + std::string(kSymbolNameBytes - 1, 'b') + "\xC3\xA9 tail\n", md);
    ASSERT_EQ(symbols.size(), 1u);
    // The b's take up all but one byte of the limit, so the cut falls between the two bytes of the
    // accented letter (C3 A9). The C3 left alone is not valid UTF-8 and turns into U+FFFD when the
    // name is made wide.
    EXPECT_EQ(symbols[0].name, ToWide(std::string(kSymbolNameBytes - 1, 'b')) + L"\uFFFD...");
    // The signature recogniser keeps the whole qualified name.
    const std::string qualified = std::string(100, 'N') + "::" + std::string(100, 'm');
    // The name is 100 + 2 + 100 = 202 bytes, well past the length at which the headings above were
    // cut, yet it must come back complete and without dots.
    symbols = ScanSymbols("void " + qualified + "(int a) {\n", Lang("cpp", "cpp"));
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].name, ToWide(qualified));
}

TEST(SymbolScanner, StopsAtTheSymbolCap) {
    std::string text;
    for (size_t i = 0; i < kMaxSymbols + 5; ++i) text += "[s" + std::to_string(i) + "]\n";
    const std::vector<Symbol> symbols = ScanSymbols(text, Lang("ini", "props", ";"));
    ASSERT_EQ(symbols.size(), kMaxSymbols);
    // With lines counted from 0, the last symbol kept stands on line kMaxSymbols - 1. This shows
    // that the first symbols of the text are kept and that the surplus at the end is dropped.
    EXPECT_EQ(symbols.back().line, static_cast<int64_t>(kMaxSymbols - 1));
    EXPECT_EQ(symbols.back().name, L"s" + std::to_wstring(kMaxSymbols - 1));
}

// A search the engine gives up on counts as no match for that line; the scan goes on.
TEST(SymbolScanner, GivingUpIsNoMatch) {
    // The hook is asked about a search and answers true to make the engine give up. Here that
    // happens for a narrow subject containing "hard", so one chosen line fails in a repeatable
    // way, without needing a slow pattern.
    regex::SetGiveUpHookForTests([](std::string_view narrow, std::wstring_view) {
        return narrow.find("hard") != std::string_view::npos;
    });
    const std::vector<Symbol> symbols =
        ScanSymbols("int easy(void) {\n}\nint hard(void) {\n}\nstruct Last {\n", Lang("cpp", "cpp"));
    // The hook is set for the whole process, so it has to be cleared before the next scan; left in
    // place, it would also affect the tests that run later. It is removed before the results are
    // checked.
    regex::SetGiveUpHookForTests(nullptr);
    EXPECT_EQ(Describe(symbols), "f:easy@0.0 | c:Last@4.0");

    // A real pathological line (nested lazy runs that never find the parenthesis) ends in time.
    std::string line = "a";
    // Each round adds 11 characters, which makes 4,401 with the leading "a". That is more than the
    // line cap, so the examined part is filled completely with text that looks like the start of a
    // signature.
    for (int i = 0; i < 400; ++i) line += " <b, c> * &";
    const std::vector<Symbol> none = ScanSymbols(line + "\nint ok(void) {\n", Lang("cpp", "cpp"));
    EXPECT_EQ(Describe(none), "f:ok@1.0");
}

// ---- Real sources against universal-ctags ----

struct TagSet {
    // The line is part of the key, so a name defined twice in a file keeps both entries, and a
    // symbol reported with the right name on the wrong line does not match.
    std::set<std::pair<int64_t, std::string>> tags;  // (1-based line, name)
};

// Reads the reference for one source from a file of the same name with ".tags" added, such as
// lapi.c.tags. A row is the line number, a tab, then the name.
TagSet ReadTags(const std::wstring& file) {
    TagSet set;
    for (const std::string& row : Split(testsupport::ReadBuiltFixture(L"symbols", file + L".tags"), '\n', true)) {
        const size_t tab = row.find('\t');
        // Rows without a tab, such as an empty one, are passed over before std::stoll sees them,
        // since it throws on text that holds no number.
        if (tab == std::string::npos) continue;
        // Just the first tab divides the row. The part before it must begin with a number, or
        // std::stoll throws and the test fails with an exception.
        set.tags.insert({std::stoll(row.substr(0, tab)), Trim(row.substr(tab + 1))});
    }
    return set;
}

// One source and what is expected of it in both directions: known lists names the scanner must not
// miss, and lineMatcherLimits lists names it may report although ctags does not have them.
struct SourceCase {
    const wchar_t* file;  // under fixtures\symbols
    const char* language;
    std::vector<const char*> known;  // definitions that must be found
    // What a line matcher takes for a definition where ctags, which parses, knows better: a call-like
    // macro opening a block (vmcase(OP_MOVE) {), the last line of a condition broken over lines ending
    // in ") {", a line of a macro body, and a def inside a docstring's example.
    std::vector<const char*> lineMatcherLimits = {};
};

// Each symbol found must have a ctags entry with the same line and name, unless its name is
// excused. The reverse is checked for the known names alone, so a definition that ctags lists and
// the scanner misses goes unnoticed unless it is in known.
TEST(SymbolScanner, AgreesWithCtagsOnRealSources) {
    // This test uses the program's own language records, which must be loaded before Find can look
    // them up, and not the small ones made by Lang.
    Languages::Load();
    // A case with an empty known list, such as stdio.h, tests just that nothing false is reported.
    // To cover another source, its tags file is needed in the fixtures as well.
    const SourceCase cases[] = {
        {L"c\\lapi.c", "c", {"lua_absindex", "lua_gettop", "lua_settop", "lua_pushvalue", "lua_setfield", "index2value"}},
        {L"c\\lstate.c", "c", {"lua_newstate", "lua_close", "luaE_extendCI", "close_state"}, {"memcpy"}},
        {L"c\\lstrlib.c", "c", {"str_len", "str_sub", "str_format", "luaopen_string", "MatchState"}, {"matchbracketclass"}},
        {L"c\\ltable.c", "c", {"luaH_new", "luaH_resizearray", "luaH_getn", "mainpositionTV"}, {"l_castS2U"}},
        {L"c\\lauxlib.c", "c", {"luaL_checkinteger", "luaL_newstate", "pushglobalfuncname", "LoadF"}},
        {L"c\\lvm.c", "c", {"luaV_execute", "luaV_equalobj", "luaV_concat"}, {"vmdispatch", "vmcase"}},
        {L"c\\lua.h", "c", {"lua_Debug"}},
        {L"c\\lauxlib.h", "c", {"luaL_Reg", "luaL_Buffer", "luaL_Stream"}},
        {L"c\\zlib.h", "c", {"z_stream_s", "gz_header_s", "gzFile_s"}},
        {L"c\\shapes.c", "c", {"point", "option", "make_point", "point_at", "twice", "main"}},
        {L"c\\stdio.h", "c", {}},
        {L"c\\string.h", "c", {}},
        {L"python\\__init__.py", "python", {"dump", "dumps", "load", "loads"}},
        {L"python\\decoder.py", "python",
         {"JSONDecodeError", "JSONDecoder", "decode", "raw_decode", "py_scanstring", "JSONObject", "JSONArray"}},
        {L"python\\encoder.py", "python",
         {"JSONEncoder", "encode", "iterencode", "default", "py_encode_basestring", "_make_iterencode"},
         {"default"}},
        {L"python\\scanner.py", "python", {"py_make_scanner"}},
        {L"python\\tool.py", "python", {"main"}},
    };
    for (const SourceCase& c : cases) {
        const std::string name = ToUtf8(c.file);
        const std::string text = testsupport::ReadBuiltFixture(L"symbols", c.file);
        const TagSet reference = ReadTags(c.file);
        // An empty text gives no symbols, so a source with no known names would pass without
        // testing anything. Being fatal, this check ends the whole test, and the sources after it
        // are not tried.
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_FALSE(reference.tags.empty()) << name;
        const Language* language = Languages::Find(c.language);
        // A null language gives an empty result and no error, as TextsWithoutSymbols shows, so a
        // wrong id has to be caught here.
        ASSERT_NE(language, nullptr) << c.language;
        const std::vector<Symbol> symbols = ScanSymbols(text, language);
        // Holds names without lines, which is enough for the known check; the lines are compared
        // with ctags separately.
        std::set<std::string> found;
        for (const Symbol& s : symbols) {
            const std::string symbolName = ToUtf8(s.name);
            // The name is recorded before the excuse is looked at, so a name may be both known and
            // excused. "default" in encoder.py is such a case: it must be found, and an extra find
            // of it is tolerated.
            found.insert(symbolName);
            // An excuse goes by name alone and so covers that name on any line of this source. The
            // comparison is of std::string with a C string, so it compares the text and not the
            // pointers.
            const bool limit = std::any_of(c.lineMatcherLimits.begin(), c.lineMatcherLimits.end(),
                                           [&](const char* n) { return symbolName == n; });
            EXPECT_TRUE(limit || reference.tags.count({s.line + 1, symbolName}))
                << name << ":" << s.line + 1 << " " << symbolName << " is no definition ctags knows";
        }
        for (const char* known : c.known) EXPECT_TRUE(found.count(known)) << name << ": " << known << " not found";
    }
}

}  // namespace

/*
 * Feeds hand-written JSON to three readers, which turn a language server's capabilities, published
 * diagnostics and progress reports into plain records, and compares what comes out with short
 * expected values. Many inputs have a wrong type, a missing member or an out-of-range number, and
 * they pin down whether the reader falls back to a default, drops the entry or returns nothing.
 * Records are flattened to one line of text before the comparison, so a new case is usually one
 * more row in a table. The tests share no state and can run in any order.
 */
#include "lsp/ServerCaps.h"

#include <gtest/gtest.h>

#include "lsp/LspTestSupport.h"

namespace {

using lsptest::Parsed;

// The record as one line: units, the sync flags, then the names of the features on, then the triggers.
std::string Describe(const lsp::ServerCaps& c) {
    // Whatever is not Utf8 prints as utf-16, so a further unit in the enum needs its own text here
    // before a case can tell it apart.
    std::string out = c.units == lsp::Units::Utf8 ? "utf-8" : "utf-16";
    out += c.openClose ? " open" : "";
    out += c.change ? " change" : "";
    out += c.save ? " save" : "";
    // The order here is the order of the words in the expected strings, whatever the order in the
    // JSON. A feature added to the record stays unseen by these tests until it has a row here.
    const std::pair<bool, const char*> features[] = {
        {c.completion, "completion"},   {c.hover, "hover"},
        {c.definition, "definition"},   {c.references, "references"},
        {c.documentSymbol, "symbols"},  {c.rename, "rename"},
        {c.prepareRename, "prepare"},   {c.formatting, "formatting"},
        {c.rangeFormatting, "range"},   {c.codeAction, "actions"},
        {c.codeActionResolve, "resolve"},
    };
    for (const auto& [on, name] : features)
        if (on) out += std::string(" ") + name;
    // Without triggers no brackets are printed, so a bare "completion" in a row means the feature
    // is on and the trigger set is empty.
    if (!c.triggerCharacters.empty()) out += " [" + c.triggerCharacters + "]";
    return out;
}

}  // namespace

TEST(LspServerCaps, CapabilitiesInEveryFormFallBackToDefaults) {
    // An unusable textDocumentSync such as "full" keeps the defaults, open and change, while a
    // number or an object replaces them. 0 leaves only open, and {} turns off all three flags.
    // Types are strict inside the object: "openClose":1 and "change":true both count as off, and
    // "change":2.0 does not count as 2.
    struct Case {
        const char* result;
        const char* caps;
    } cases[] = {
        {"{}", "utf-16 open change"},
        {"null", "utf-16 open change"},
        {R"({"capabilities":[]})", "utf-16 open change"},
        {R"({"capabilities":{"positionEncoding":"utf-8"}})", "utf-8 open change"},
        {R"({"capabilities":{"positionEncoding":"UTF-8"}})", "utf-16 open change"},
        {R"({"capabilities":{"positionEncoding":"utf-32"}})", "utf-16 open change"},
        {R"({"capabilities":{"positionEncoding":["utf-8"]}})", "utf-16 open change"},
        // The forms of textDocumentSync.
        {R"({"capabilities":{"textDocumentSync":0}})", "utf-16 open"},
        {R"({"capabilities":{"textDocumentSync":2}})", "utf-16 open change"},
        {R"({"capabilities":{"textDocumentSync":1.5}})", "utf-16 open"},
        {R"({"capabilities":{"textDocumentSync":"full"}})", "utf-16 open change"},
        {R"({"capabilities":{"textDocumentSync":{}}})", "utf-16"},
        {R"({"capabilities":{"textDocumentSync":{"openClose":true,"change":1,"save":{}}}})", "utf-16 open change save"},
        {R"({"capabilities":{"textDocumentSync":{"openClose":1,"change":true,"save":true}}})", "utf-16 save"},
        {R"({"capabilities":{"textDocumentSync":{"openClose":true,"change":0,"save":false}}})", "utf-16 open"},
        {R"({"capabilities":{"textDocumentSync":{"change":2.0,"save":{"includeText":true}}}})", "utf-16 save"},
        // Providers: options or true turn a feature on, anything else leaves it off.
        {R"({"capabilities":{"hoverProvider":false,"definitionProvider":{},"referencesProvider":true,)"
         R"("documentSymbolProvider":1,"documentFormattingProvider":"yes","documentRangeFormattingProvider":{"x":1}}})",
         "utf-16 open change definition references range"},
        {R"({"capabilities":{"hoverProvider":{}}})", "utf-16 open change hover"},
        {R"({"capabilities":{"renameProvider":true,"codeActionProvider":true}})", "utf-16 open change rename actions"},
        {R"({"capabilities":{"renameProvider":{"prepareProvider":true},"codeActionProvider":{"resolveProvider":true}}})",
         "utf-16 open change rename prepare actions resolve"},
        {R"({"capabilities":{"renameProvider":{"prepareProvider":1},"codeActionProvider":{"resolveProvider":"true"}}})",
         "utf-16 open change rename actions"},
        // One-byte trigger characters only, in the server's order.
        {R"({"capabilities":{"completionProvider":{"triggerCharacters":[".","->",":","",7,null,">","\u00e9"]}}})",
         "utf-16 open change completion [.:>]"},
        {R"({"capabilities":{"completionProvider":{"triggerCharacters":"."}}})", "utf-16 open change completion"},
        {R"({"capabilities":{"completionProvider":true}})", "utf-16 open change completion"},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed JSON names the row that
    // failed.
    for (const Case& c : cases) EXPECT_EQ(Describe(lsp::ReadServerCaps(Parsed(c.result))), c.caps) << c.result;
}

TEST(LspServerCaps, DiagnosticsAreReadUpToTheLimit) {
    const std::string range = R"({"start":{"line":1,"character":2},"end":{"line":1,"character":5}})";
    const std::string backwards = R"({"start":{"line":1,"character":5},"end":{"line":1,"character":2}})";
    // Nine entries go in and five come out. The entry without a message, the one whose range ends
    // before it starts, the one with a number as message and the one without a range are dropped.
    // An empty message is still a message and is kept.
    const json::Value params = Parsed(R"({"uri":"file:///C:/a.cpp","version":12,"diagnostics":[)"
                                      R"({"range":)" + range + R"(,"message":"first","severity":2,"code":"E7"},)"
                                      R"({"range":)" + range + R"(,"severity":1},)"
                                      R"({"range":)" + backwards + R"(,"message":"backwards"},)"
                                      R"({"range":)" + range + R"(,"message":7},)"
                                      R"({"message":"no range"},)"
                                      R"({"range":)" + range + R"(,"message":"zero","severity":0},)"
                                      R"({"range":)" + range + R"(,"message":"seven","severity":7},)"
                                      R"({"range":)" + range + R"(,"message":"fraction","severity":2.5},)"
                                      R"({"range":)" + range + R"(,"message":""}]})");
    const lsp::PublishedDiagnostics read = lsp::ReadDiagnostics(params);
    EXPECT_EQ(read.uri, "file:///C:/a.cpp");
    EXPECT_EQ(read.version, 12);
    std::string described;
    for (const lsp::Diagnostic& d : read.diagnostics) described += d.message + "/" + std::to_string(d.severity) + " ";
    // Severities end up between 1 and 4: 0 becomes 1, 7 becomes 4, and both 2.5 and a missing
    // severity read as 1. The last item, "/1", is the entry with the empty message.
    EXPECT_EQ(described, "first/2 zero/1 seven/4 fraction/1 /1 ");
    // The lines below index the first element, so an empty list has to end the test here.
    ASSERT_FALSE(read.diagnostics.empty());
    EXPECT_EQ(read.diagnostics[0].range, (lsp::Range{{1, 2}, {1, 5}}));
    // The raw member equals the whole JSON entry, its "code":"E7" included.
    EXPECT_EQ(read.diagnostics[0].raw, params.Get("diagnostics").At(0));

    struct Case {
        const char* params;
        const char* uri;
        // A null version is absent, but a number that is not whole is present and reads as 0: 3.5
        // gives 0, not nullopt. Negative versions are kept.
        std::optional<int64_t> version;
    } shapes[] = {
        {"{}", "", std::nullopt},
        {R"({"uri":5,"version":null,"diagnostics":{}})", "", std::nullopt},
        {R"({"uri":"u","version":3.5})", "u", 0},
        {R"({"uri":"u","version":-4})", "u", -4},
    };
    for (const Case& c : shapes) {
        const lsp::PublishedDiagnostics shape = lsp::ReadDiagnostics(Parsed(c.params));
        EXPECT_EQ(shape.uri, c.uri) << c.params;
        EXPECT_EQ(shape.version, c.version) << c.params;
        EXPECT_TRUE(shape.diagnostics.empty()) << c.params;
    }

    // 2,500 diagnostics give the first 2000; skipped ones do not count.
    json::Value many;
    // The reference points at the array stored inside many, so what is appended through it is what
    // ReadDiagnostics sees.
    json::Value& list = many.Set("diagnostics", json::Value(json::Kind::Array));
    // Placed first on purpose: if the skipped entry used up a place, the last message kept would
    // be "1998" instead of "1999".
    list.Append(json::Value("junk"));
    for (int i = 0; i < 2500; ++i) {
        json::Value d = Parsed(R"({"range":)" + range + "}");
        d.Set("message", std::to_string(i));
        list.Append(std::move(d));
    }
    const lsp::PublishedDiagnostics capped = lsp::ReadDiagnostics(many);
    ASSERT_EQ(capped.diagnostics.size(), lsp::kMaxDiagnostics);
    EXPECT_EQ(capped.diagnostics.back().message, "1999");
}

TEST(LspServerCaps, ProgressReportsNeedATokenAndAKind) {
    struct Case {
        const char* params;
        // A percentage of -1 means none was given as a number. Numbers are brought into 0 to 100,
        // so 150 gives 100 and -3 gives 0, while 42.5 gives 0. A whole-number token becomes its
        // decimal text, and -9007199254740993 shows that it does not pass through a double, which
        // can't hold that value. The kind is matched by exact case, so "Begin" gives no report.
        const char* progress;  // "token|title|percentage|end", or "none"
    } cases[] = {
        {R"({"token":"idx","value":{"kind":"begin","title":"Indexing","percentage":0,"message":"m"}})", "idx|Indexing|0|"},
        {R"({"token":"idx","value":{"kind":"report","percentage":150}})", "idx||100|"},
        {R"({"token":"idx","value":{"kind":"report","percentage":-3}})", "idx||0|"},
        {R"({"token":"idx","value":{"kind":"report","percentage":42.5}})", "idx||0|"},
        {R"({"token":"idx","value":{"kind":"report","percentage":"50"}})", "idx||-1|"},
        {R"({"token":"idx","value":{"kind":"report","title":"Later"}})", "idx|Later|-1|"},
        {R"({"token":7,"value":{"kind":"end"}})", "7||-1|end"},
        {R"({"token":-9007199254740993,"value":{"kind":"end"}})", "-9007199254740993||-1|end"},
        {R"({"token":1.5,"value":{"kind":"begin","title":7}})", "0||-1|"},
        {R"({"token":{"id":1},"value":{"kind":"begin"}})", "none"},
        {R"({"value":{"kind":"begin"}})", "none"},
        {R"({"token":"t","value":{"kind":"Begin"}})", "none"},
        {R"({"token":"t","value":{}})", "none"},
        {R"({"token":"t"})", "none"},
        {"[]", "none"},
    };
    for (const Case& c : cases) {
        std::optional<lsp::Progress> p = lsp::ReadProgress(Parsed(c.params));
        const std::string described =
            p ? p->token + "|" + p->title + "|" + std::to_string(p->percentage) + "|" + (p->end ? "end" : "") : "none";
        EXPECT_EQ(described, c.progress) << c.params;
    }
}

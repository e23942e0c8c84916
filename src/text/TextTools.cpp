/*
 * Holds the text tools as a table from command ids to handlers, which Run searches for the id it
 * is given. The handlers share one signature, so a row can name a function, a template instance or
 * a small lambda that drops the arguments its tool has no use for. The line tools hand a per-line
 * callback to RewriteLines, while the codecs, script conversions and formatters hand a per-text
 * callback to RecodeSelections or TransformSelections. In those callbacks the result tells whether
 * the new text is to be used; false leaves the old one in place.
 */
#include "text/TextTools.h"

#include <windows.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Align.h"
#include "text/Base64.h"
#include "text/Codecs.h"
#include "text/CommandRows.h"
#include "text/FilterDialog.h"
#include "text/Formatting.h"
#include "text/Hashes.h"
#include "text/NumberBase.h"
#include "text/NumberLines.h"
#include "text/Reflow.h"
#include "text/RepeatSelection.h"
#include "text/ScriptConversions.h"
#include "text/SortDialog.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// ---- Quoting ----

// An empty line or one already quoted gets the bare marker, so quoted quotes read ">>".
void QuoteLine(std::string& line) { line.insert(0, line.empty() || line[0] == '>' ? ">" : "> "); }

// Applies the marker rule of QuoteLine, but appends to the output instead of inserting into the
// line; the two must stay in step, or pasted quotes would differ from quoted lines. "a" becomes ">
// a", "> a" becomes ">> a", and an empty line becomes ">".
void QuoteLines(WindowHost*, EditorView& view, int) {
    RewriteLines(view, [](std::string_view line, size_t, std::string& out) {
        out += line.empty() || line[0] == '>' ? ">" : "> ";
        out += line;
    });
}

// Takes off one level of quoting per run: ">> a" becomes "> a", and the next run gives "a". Lines
// that don't start with the marker are written back as they are.
void UnquoteLines(WindowHost*, EditorView& view, int) {
    RewriteLines(view, [](std::string_view line, size_t, std::string& out) {
        // The marker with its space is tried first; with the shorter test in front, "> a" would
        // keep a leading space.
        if (line.size() >= 2 && line[0] == '>' && line[1] == ' ') {
            line.remove_prefix(2);
        } else if (!line.empty() && line[0] == '>') {
            line.remove_prefix(1);
        }
        out += line;
    });
}

// The clipboard's text, each line quoted and ended by the document's line break, in place of the
// selection; one replacement by the control, which leaves a read-only document alone.
void PasteQuoted(WindowHost* frame, EditorView& view, int) {
    const std::string clip = ToUtf8(GetClipboardText(frame ? frame->Window() : nullptr));
    // Without this return, SplitLines would give one empty line for the empty text, and a lone ">"
    // would replace the selection.
    if (clip.empty()) return;
    // Carries the clipboard's final break over to the joined text: "a\nb" is pasted without a
    // break after "> b", "a\nb\n" with one.
    bool endedWithBreak = false;
    std::vector<std::string> lines = text::SplitLines(clip, &endedWithBreak);
    for (std::string& line : lines) QuoteLine(line);
    view.ReplaceSel(text::JoinLines(lines, view.EolText(), endedWithBreak));
}

// ---- ROT13: ASCII letters only; every byte of a multi-byte character stays ----

bool Rot13(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            // The remainder wraps the second half of the alphabet round to the first: 'z' is 25,
            // 25 + 13 = 38, and 38 % 26 = 12 is 'm'. As 13 is half of 26, a second run restores
            // the text.
            c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        }
    }
    // No input is refused; the result is there because InPlace takes functions that can refuse.
    return true;
}

// ---- Codecs as text transforms ----

template <std::string (*Codec)(std::string_view)>
void Recode(WindowHost*, EditorView& view, int) {
    // The codec is a template argument, so each instance is a plain function that fits a table row
    // and the lambda has nothing to capture. Codecs of this shape return just a string and can't
    // report a failure, hence the constant true; a decoder that may refuse goes through InPlace.
    RecodeSelections(view, [](std::string_view text, std::string& out) {
        out = Codec(text);
        return true;
    });
}

// A transform that changes the text in place; a decoder refuses, with its own notice, text it
// cannot decode.
template <bool (*Change)(std::string&)>
void InPlace(WindowHost*, EditorView& view, int) {
    // Change is passed on as it is, so its own result decides whether the changed text is taken.
    TransformSelections(view, Change);
}

// One body serves the C and the JSON row; the flag is fixed at compile time and handed to
// EscapeString.
template <bool Json>
void Escape(WindowHost*, EditorView& view, int) {
    RecodeSelections(view, [](std::string_view text, std::string& out) {
        out = EscapeString(text, Json);
        return true;
    });
}

// Not a handler itself: the lambdas in the table supply the mapping flag and the locale, which is
// null for the two width conversions. The callback captures the parameters by reference, so it
// must not be kept beyond this call.
void MapScript(EditorView& view, unsigned flags, const wchar_t* locale) {
    RecodeSelections(view, [&](std::string_view text, std::string& out) {
        out = MapString(text, flags, locale);
        return true;
    });
}

// ---- JSON and XML ----

// Formats each selection (or the document); a text that is not well-formed stays, with a notice.
// Pretty-printing a plain-text document also gives it the JSON or XML language.
void FormatMarkup(WindowHost* frame, EditorView& view, int id) {
    // One row sends four ids here, and these two flags tell them apart: FormatXmlMinify, for
    // instance, matches neither test, so it is XML and not pretty.
    const bool json = id == cmd::FormatJsonPretty || id == cmd::FormatJsonMinify;
    const bool pretty = id == cmd::FormatJsonPretty || id == cmd::FormatXmlPretty;
    // Indent and line break are copied from the view before the recoding starts, so the callback
    // works from these strings and doesn't ask the view.
    const std::string unit = IndentUnit(view);
    const std::string eol = view.EolText();
    const dialogs::EditEnd end = RecodeSelections(
        view,
        [&](std::string_view text, std::string& formatted) {
            // Set afresh for each text, so the reason for one refusal can't colour the notice for
            // the next.
            FormatRefusal why = FormatRefusal::None;
            bool ok = false;
            try {
                dialogs::Progress* progress = dialogs::WorkerProgress();
                ok = json ? FormatJson(text, formatted, pretty, unit, eol, &why, progress)
                          : FormatXml(text, formatted, pretty, unit, eol, &why, progress);
            } catch (const std::bad_alloc&) {
                // The exception came before ok was assigned, so ok is still false and the refusal
                // below is reached. The partial output is dropped first, which gives its memory
                // back before a notice is built.
                formatted = std::string();
                why = FormatRefusal::TooLarge;
            }
            if (ok) return true;
            if (why == FormatRefusal::Stopped) {
                // Cancelled by the user: the text stays, without a word.
            } else if (why == FormatRefusal::TooDeep || why == FormatRefusal::TooLarge) {
                Notify(Format(json ? L"The JSON text is nested too deeply to format: more than {0} levels, or too "
                                     L"large once indented."
                                   : L"The XML text is nested too deeply to format: more than {0} levels, or too "
                                     L"large once indented.",
                              kFormatMaxDepth));
            } else {
                // Reached for every reason not named above, and also when a formatter fails
                // without setting one, since why starts as None.
                Notify(Tr(json ? L"The text is not well-formed JSON (unbalanced brackets or an unterminated string)."
                               : L"The text is not well-formed XML."));
            }
            return false;
        },
        Tr(json ? L"Formatting JSON..." : L"Formatting XML..."));
    // What follows only concerns the document's language: minifying leaves it alone, a missing
    // frame has no way to set it, and a stopped run should change nothing.
    if (!pretty || !frame || end == dialogs::EditEnd::Stopped) return;
    Document* doc = view.doc;
    // No language, or one without a lexer, counts as plain text; a document that already has a
    // lexer keeps its language, even if JSON was formatted inside it.
    if (!doc || (doc->language && !doc->language->lexer.empty())) return;
    if (const Language* language = Languages::Find(json ? "json" : "xml")) frame->SetLanguage(doc, language);
}

// ---- The table: one row per command, or per run of ids one handler serves ----

constexpr text::CommandRow kRows[] = {
    {cmd::TextSort, cmd::TextSort, [](WindowHost* f, EditorView& v, int) { SortDialog(f, v); }},
    {cmd::TextFilter, cmd::TextFilter, [](WindowHost* f, EditorView& v, int) { FilterDialog(f, v); }},
    {cmd::TextNumberLines, cmd::TextNumberLines, [](WindowHost* f, EditorView& v, int) { NumberLinesDialog(f, v); }},
    {cmd::TextPrefixSuffix, cmd::TextPrefixSuffix, [](WindowHost* f, EditorView& v, int) { PrefixSuffixDialog(f, v); }},
    {cmd::TextQuote, cmd::TextQuote, QuoteLines},
    {cmd::TextUnquote, cmd::TextUnquote, UnquoteLines},
    {cmd::TextWrap, cmd::TextWrap, [](WindowHost* f, EditorView& v, int) { WrapLinesDialog(f, v); }},
    {cmd::TextUnwrap, cmd::TextUnwrap, [](WindowHost*, EditorView& v, int) { Reflow(v, 0, true); }},
    {cmd::TextAlign, cmd::TextAlign, [](WindowHost* f, EditorView& v, int) { AlignDialog(f, v); }},
    // Text.Statistics (1215) belongs to the text commands, and 1219 is no command.
    {cmd::TextEvaluate, cmd::TextEvaluate, [](WindowHost*, EditorView& v, int) { Evaluate(v); }},
    {cmd::TextPasteQuoted, cmd::TextPasteQuoted, PasteQuoted},
    {cmd::TextRepeat, cmd::TextRepeat, [](WindowHost* f, EditorView& v, int) { RepeatSelection(f, v); }},
    {cmd::CodeBase64Encode, cmd::CodeBase64Encode, Recode<Base64Encode>},
    {cmd::CodeBase64Decode, cmd::CodeBase64Decode, InPlace<Base64Decode>},
    {cmd::CodeUrlEncode, cmd::CodeUrlEncode, Recode<UrlEncode>},
    {cmd::CodeUrlDecode, cmd::CodeUrlDecode, Recode<UrlDecode>},
    {cmd::CodeHtmlEncode, cmd::CodeHtmlEncode, Recode<HtmlEncode>},
    {cmd::CodeHtmlDecode, cmd::CodeHtmlDecode, Recode<HtmlDecode>},
    {cmd::CodeHexEncode, cmd::CodeHexEncode, Recode<HexEncode>},
    {cmd::CodeHexDecode, cmd::CodeHexDecode, InPlace<HexDecode>},
    {cmd::CodeRot13, cmd::CodeRot13, InPlace<Rot13>},
    {cmd::CodeCEscape, cmd::CodeCEscape, Escape<false>},
    {cmd::CodeCUnescape, cmd::CodeCUnescape, Recode<Unescape>},
    {cmd::CodeJsonEscape, cmd::CodeJsonEscape, Escape<true>},
    {cmd::CodeJsonUnescape, cmd::CodeJsonUnescape, Recode<Unescape>},
    {cmd::CodeUnicodeEscape, cmd::CodeUnicodeEscape, Recode<UnicodeEscape>},
    {cmd::CodeUnicodeUnescape, cmd::CodeUnicodeUnescape, Recode<Unescape>},
    {cmd::CodeQPEncode, cmd::CodeQPEncode, Recode<QpEncode>},
    {cmd::CodeQPDecode, cmd::CodeQPDecode, Recode<QpDecode>},
    {cmd::ConvertFullWidth, cmd::ConvertFullWidth,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_FULLWIDTH, nullptr); }},
    {cmd::ConvertHalfWidth, cmd::ConvertHalfWidth,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_HALFWIDTH, nullptr); }},
    {cmd::ConvertHiragana, cmd::ConvertHiragana,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_HIRAGANA, L"ja-JP"); }},
    {cmd::ConvertKatakana, cmd::ConvertKatakana,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_KATAKANA, L"ja-JP"); }},
    {cmd::ConvertSimplified, cmd::ConvertSimplified,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_SIMPLIFIED_CHINESE, L"zh-CN"); }},
    {cmd::ConvertTraditional, cmd::ConvertTraditional,
     [](WindowHost*, EditorView& v, int) { MapScript(v, LCMAP_TRADITIONAL_CHINESE, L"zh-TW"); }},
    {cmd::ConvertNumberBase, cmd::ConvertNumberBase, [](WindowHost* f, EditorView& v, int) { NumberBaseConverter(f, v); }},
    {cmd::FormatJsonPretty, cmd::FormatXmlMinify, FormatMarkup},
    {cmd::HashMD5, cmd::HashCRC32, HashDialog},
    {cmd::HashFiles, cmd::HashFiles, [](WindowHost* f, EditorView&, int) { HashFiles(f); }},
};

}  // namespace

// A row names the first and last id it serves, so the runs from FormatJsonPretty to
// FormatXmlMinify and from HashMD5 to HashCRC32 rely on the order of the ids in the command table:
// a new id placed inside a run would go to that run's handler. The id is passed along because such
// a handler needs it to tell its commands apart.
bool Run(WindowHost* frame, EditorView& view, int id) {
    return text::RunRow(kRows, frame, view, id);
}

}  // namespace ted

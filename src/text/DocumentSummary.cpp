/*
 * Builds a plain text report on the document a view shows and opens it in the text viewer.
 * SummaryReport gathers the lines from three sources: the Document's own fields, the file's
 * attributes on disk, and the view's current text, so unsaved changes show in the counts but not
 * in the file's size. CountSummary and LocalTimeText supply single values for it and depend on no
 * view.
 */
#include "text/DocumentSummary.h"

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "shell/Host.h"

namespace text {
namespace {

void AddLine(std::wstring& report, const std::wstring& line) {
    report += line;
    report += L"\r\n";
}

}  // namespace

SummaryCounts CountSummary(std::string_view utf8) {
    SummaryCounts counts;
    bool inWord = false;
    // A word is counted at its first byte, so one that ends the text needs no blank after it. For
    // "é b", the bytes C3 A9 20 62, the continuation byte A9 is skipped, giving 3 characters and 2
    // words.
    for (const char c : utf8) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++counts.characters;
        const bool blank = byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
        if (!blank && !inWord) ++counts.words;
        inWord = !blank;
    }
    return counts;
}

std::wstring LocalTimeText(const FILETIME& time) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&time, &utc)) return std::wstring();
    // If the conversion to local time fails, the UTC time is shown; only a file time that can't be
    // converted at all gives an empty text.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    return Sprintf(L"%04d-%02d-%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                   local.wSecond);
}

std::wstring SummaryReport(const EditorView& view) {
    const Document* doc = view.doc;
    if (!doc) return std::wstring();
    std::wstring report;
    AddLine(report, Format(L"Name:           {0}", doc->DisplayName()));
    if (!doc->path.empty()) {
        AddLine(report, Format(L"Path:           {0}", doc->path));
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // If the file can't be queried, for example because it was deleted, the report keeps the
        // path and leaves out the dates and the size.
        if (GetFileAttributesExW(doc->path.c_str(), GetFileExInfoStandard, &data)) {
            AddLine(report, Format(L"Created:        {0}", LocalTimeText(data.ftCreationTime)));
            AddLine(report, Format(L"Modified:       {0}", LocalTimeText(data.ftLastWriteTime)));
            AddLine(report, Format(L"Size on disk:   {0} ({1} bytes)", FormatSize(doc->diskSize),
                                   FormatNumber(static_cast<int64_t>(doc->diskSize))));
        }
    }
    AddLine(report, Format(L"Encoding:       {0}", doc->binary ? Tr(L"Binary") : EncodingName(doc->encoding)));
    const std::wstring eol = LineEndingName(doc->eolMode);
    AddLine(report, doc->mixedEols ? Format(L"Line endings:   {0} (mixed)", eol) : Format(L"Line endings:   {0}", eol));
    AddLine(report, Format(L"Language:       {0}", doc->language ? doc->language->displayName : Tr(L"Normal Text")));
    const SummaryCounts counts = CountSummary(view.Text());
    AddLine(report, Format(L"Characters:     {0}", FormatNumber(static_cast<int64_t>(counts.characters))));
    AddLine(report, Format(L"Words:          {0}", FormatNumber(static_cast<int64_t>(counts.words))));
    AddLine(report, Format(L"Lines:          {0}", FormatNumber(view.Call(SCI_GETLINECOUNT))));
    AddLine(report, Format(L"Bytes (UTF-8):  {0}", FormatNumber(view.Call(SCI_GETLENGTH))));
    const sptr_t start = view.Call(SCI_GETSELECTIONSTART);
    const sptr_t end = view.Call(SCI_GETSELECTIONEND);
    // Selection positions are byte offsets, so end - start would count "é" twice; Scintilla is
    // asked for characters instead.
    if (start != end)
        AddLine(report, Format(L"Selected:       {0} characters",
                               FormatNumber(view.Call(SCI_COUNTCHARACTERS, static_cast<uptr_t>(start), end))));
    return report;
}

void DocumentSummary(WindowHost* frame, EditorView& view) {
    if (!view.doc) return;
    dialogs::ShowText(frame ? frame->Window() : nullptr, Tr(L"Document Summary"), SummaryReport(view));
}

}  // namespace text

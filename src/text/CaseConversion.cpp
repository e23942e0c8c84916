#include "text/CaseConversion.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <random>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/EditorView.h"
#include "document/Encoding.h"
#include "shell/CommandTable.h"
#include "text/LineLists.h"

namespace text {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
// A large text changes case this much at a time.
constexpr size_t kCasePieceBytes = size_t{1} << 20;
// Bytes that are not UTF-8 travel through the conversion as the lone low surrogates U+DC80 to
// U+DCFF, which no UTF-8 text decodes to and no case mapping changes, and come back as themselves.
constexpr wchar_t kEscapedByte = 0xDC00;

CaseMapper g_mapper = MapString;

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUnits(std::wstring& out, uint32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<wchar_t>(codePoint);
    } else {
        codePoint -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
        out += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

std::wstring DecodeKeepingBytes(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t start = pos;
        const uint32_t c = NextUtf8(bytes, pos);
        if (c == kReplacementCharacter && bytes.substr(start, pos - start) != "\xEF\xBF\xBD") {
            // The lead byte alone is kept; what follows it is read again as a fresh sequence.
            out += static_cast<wchar_t>(kEscapedByte + static_cast<unsigned char>(bytes[start]));
            pos = start + 1;
            continue;
        }
        AppendUnits(out, c);
    }
    return out;
}

std::string EncodeKeepingBytes(std::wstring_view units) {
    std::string out;
    out.reserve(units.size() * 3 / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        const wchar_t c = units[i];
        if (IsHigh(c) && i + 1 < units.size() && IsLow(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
            out += static_cast<char>(c - kEscapedByte);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

wchar_t UpperUnit(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR{c}))));
}
wchar_t LowerUnit(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(ULONG_PTR{c}))));
}
bool CasedUnit(wchar_t c) { return IsCharUpperW(c) || IsCharLowerW(c); }

// Upper case for the first letter of every word; a word is a run of letters, digits and
// apostrophes, so one that starts with a digit keeps its letters as they are.
void TitleCase(std::wstring& text) {
    bool wordStart = true;
    for (wchar_t& c : text) {
        if (IsCharAlphaNumericW(c) || c == L'\'') {
            if (wordStart && IsCharAlphaW(c)) c = UpperUnit(c);
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
}

// Upper case for the first letter after a sentence's end; white space, quotes and an opening
// parenthesis may stand between the two.
void SentenceCase(std::wstring& text) {
    bool sentenceStart = true;
    for (wchar_t& c : text) {
        if (sentenceStart && IsCharAlphaW(c)) {
            c = UpperUnit(c);
            sentenceStart = false;
        } else if (c == L'.' || c == L'!' || c == L'?' || c == L'\n' || c == L'\r') {
            sentenceStart = true;
        } else if (!(std::iswspace(c) || c == L'"' || c == L'\'' || c == L'(')) {
            sentenceStart = false;
        }
    }
}

std::mt19937& RandomCaseGenerator() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

// One selection and, once converted, where its new text lies before the shifts of the others.
struct Piece {
    int64_t start = 0;
    int64_t end = 0;
    int64_t newLength = 0;
};

}  // namespace

std::wstring MapString(const std::wstring& text, unsigned flags) {
    if (text.empty()) return text;
    const int length = static_cast<int>(text.size());
    const int needed =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) return text;
    std::wstring mapped(static_cast<size_t>(needed), L'\0');
    const int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.data(), length, mapped.data(), needed,
                                      nullptr, nullptr, 0);
    if (written <= 0) return text;
    mapped.resize(static_cast<size_t>(written));
    return mapped;
}

CaseMapper SetCaseMapper(CaseMapper mapper) {
    const CaseMapper previous = g_mapper;
    g_mapper = mapper ? mapper : MapString;
    return previous;
}

std::wstring ConvertCase(std::wstring text, int id) {
    switch (id) {
    case cmd::CaseUpper:
        return g_mapper(text, LCMAP_LINGUISTIC_CASING | LCMAP_UPPERCASE);
    case cmd::CaseLower:
        return g_mapper(text, LCMAP_LINGUISTIC_CASING | LCMAP_LOWERCASE);
    case cmd::CaseTitle:
        text = g_mapper(text, LCMAP_LINGUISTIC_CASING | LCMAP_LOWERCASE);
        TitleCase(text);
        return text;
    case cmd::CaseSentence:
        text = g_mapper(text, LCMAP_LINGUISTIC_CASING | LCMAP_LOWERCASE);
        SentenceCase(text);
        return text;
    case cmd::CaseInvert:
        for (wchar_t& c : text) {
            if (IsCharLowerW(c)) {
                c = UpperUnit(c);
            } else if (IsCharUpperW(c)) {
                c = LowerUnit(c);
            }
        }
        return text;
    case cmd::CaseRandom:
        for (wchar_t& c : text)
            if (CasedUnit(c)) c = (RandomCaseGenerator()() & 1) ? UpperUnit(c) : LowerUnit(c);
        return text;
    default:
        return text;
    }
}

namespace {

// Whether upper and lower case of ASCII letters are the letters' own in the user's locale: everywhere
// but where the dotted and dotless i are letters of their own (Turkish, Azerbaijani).
bool AsciiCasesPlain() {
    static const bool plain = [] {
        wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
        if (!GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH)) return false;
        const std::wstring_view language(name);
        return !(language.starts_with(L"tr") || language.starts_with(L"az"));
    }();
    return plain;
}

}  // namespace

std::string ConvertCaseUtf8(std::string_view text, int id) {
    // ASCII text in upper or lower case, as the system would map it, without the trip through UTF-16.
    const bool ascii = (id == cmd::CaseUpper || id == cmd::CaseLower) && g_mapper == MapString && AsciiCasesPlain();
    std::string out;
    out.reserve(text.size());
    // A piece at a time, cut after a line break (where every rule starts afresh) near the piece's size,
    // so the UTF-16 forms stay small beside a large text.
    for (size_t from = 0; from < text.size();) {
        size_t to = std::min(text.size(), from + kCasePieceBytes);
        if (to < text.size()) {
            const size_t cut = text.find_first_of("\r\n", to);
            to = cut == std::string_view::npos ? text.size() : cut + 1;
            if (to < text.size() && text[to - 1] == '\r' && text[to] == '\n') ++to;
        }
        const std::string_view piece = text.substr(from, to - from);
        if (ascii && IsAscii(piece)) {
            const bool upper = id == cmd::CaseUpper;
            for (const char c : piece) {
                if (upper && c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
                else if (!upper && c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
                else out += c;
            }
        } else {
            out += EncodeKeepingBytes(ConvertCase(DecodeKeepingBytes(piece), id));
        }
        from = to;
        // Asked after every piece: one takes a good part of a second for the rules that go a letter at
        // a time, so a stop point that looks only every so many calls would not look for seconds.
        if (dialogs::StopAsked()) throw dialogs::WorkStopped{};
    }
    return out;
}

void ChangeCase(EditorView& view, int id) {
    if (view.ReadOnly()) return;
    int64_t caretInWord = -1;  // where the caret was when the word around it was selected for the command
    if (view.SelectionEmpty() && view.Call(SCI_GETSELECTIONS) == 1) {
        const uptr_t caret = static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS));
        const int64_t start = view.Call(SCI_WORDSTARTPOSITION, caret, 1);
        const int64_t end = view.Call(SCI_WORDENDPOSITION, caret, 1);
        if (start == end) return;
        view.SetSel(start, end);
        caretInWord = static_cast<int64_t>(caret);
    }

    const sptr_t mainIndex = view.Call(SCI_GETMAINSELECTION);
    dialogs::CopyEdit edit;
    edit.spans = view.SelectedSpans();
    if (edit.spans.empty()) return;
    std::vector<Piece> pieces;
    for (const auto& [start, end] : edit.spans) pieces.push_back({start, end, 0});

    edit.instruction = Tr(L"Changing the case...");
    edit.work = [id](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = ConvertCaseUtf8(in[i], id);
        return true;
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (result.end != dialogs::EditEnd::Changed && result.end != dialogs::EditEnd::Unchanged) {
        // Stopped or refused, the text as it was: so is the caret.
        if (caretInWord >= 0 && result.end != dialogs::EditEnd::ChangedMeanwhile)
            view.Call(SCI_SETSELECTION, static_cast<uptr_t>(caretInWord), caretInWord);
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].newLength = result.lengths[i];

    // Each piece moves by the length changes of the pieces before it.
    int64_t shift = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        const int64_t oldLength = piece.end - piece.start;
        piece.start += shift;
        piece.end = piece.start + piece.newLength;
        shift += piece.newLength - oldLength;
        if (pieces.size() == 1) {
            view.SetSel(piece.start, piece.end);
        } else if (i == 0) {
            // A rectangle ends as separate selections: cleared first, it stops being one.
            view.Call(SCI_CLEARSELECTIONS);
            view.Call(SCI_SETSELECTION, static_cast<uptr_t>(piece.end), piece.start);
        } else {
            view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(piece.end), piece.start);
        }
    }
    if (pieces.size() > 1 && mainIndex < static_cast<sptr_t>(pieces.size()))
        view.Call(SCI_SETMAINSELECTION, static_cast<uptr_t>(mainIndex));
}

}  // namespace text

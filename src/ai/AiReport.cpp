// Reporting an answer: the user's own e-mail program opens a message to Orvane's makers with a line
// about the program and the command and as much of the answer as fits in a "mailto:" link. Nothing is
// sent from here.
#include "ai/Ai.h"
#include "base/Product.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "plugins/Signed.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace {

constexpr size_t kLongestLink = 2000;  // UTF-16 units, "mailto:" included
// Takes 15 units once encoded: 6 for the line break, 3 for each bracket and 3 for the dots.
constexpr char kCutMark[] = "\n[...]";

// Bytes from 0x80 up never pass, even if listed in extra, because a UTF-8 character has to be
// encoded as a whole.
bool Unreserved(unsigned char b, std::string_view extra) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~' || (b < 0x80 && extra.find(static_cast<char>(b)) != std::string_view::npos);
}

void AppendByte(std::wstring& out, unsigned char b) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    out += L'%';
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Only ASCII blanks count as invisible; a no-break space, for one, makes the text visible.
bool HasVisible(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    return false;
}

// Not translated, as the name goes into the report's English header. Null makes ReportHeader leave
// it out.
const char* CommandName(int command) {
    switch (command) {
        case cmd::AIExplain: return "Explain";
        case cmd::AIRewrite: return "Rewrite";
        case cmd::AIFix: return "Fix Mistakes";
        case cmd::AITranslate: return "Translate";
        default: return nullptr;
    }
}

}  // namespace

// Encodes one character at pos, which must lie inside the text, and moves pos past it. A UTF-8
// sequence comes back as one piece, so MailtoLink can cut between pieces without splitting a
// character: the bytes C3 A9 give "%C3%A9" and move pos by 2.
std::wstring PercentEncodeAt(std::string_view text, size_t& pos, std::string_view extra) {
    const auto b = static_cast<unsigned char>(text[pos]);
    // CRLF, a lone CR and a lone LF each become one CRLF, the line break a mailto body uses.
    if (b == '\r' || b == '\n') {
        pos += (b == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        return L"%0D%0A";
    }
    // Other control characters are dropped, so the piece may be empty although pos moved on. A tab
    // is kept and becomes "%09".
    if ((b < 0x20 && b != '\t') || b == 0x7F) {
        ++pos;
        return {};
    }
    if (Unreserved(b, extra)) {
        ++pos;
        return std::wstring(1, static_cast<wchar_t>(b));
    }
    std::wstring out;
    AppendByte(out, b);
    ++pos;
    if (b >= 0xC0) {
        // Takes at most three continuation bytes. In a broken sequence the first byte that isn't
        // one stays for the next call.
        for (int taken = 1; taken < 4 && pos < text.size(); ++taken) {
            const auto next = static_cast<unsigned char>(text[pos]);
            if (next < 0x80 || next > 0xBF) break;
            AppendByte(out, next);
            ++pos;
        }
    }
    return out;
}

std::wstring PercentEncode(std::string_view text, std::string_view extra) {
    std::wstring out;
    out.reserve(text.size() * 3);
    for (size_t pos = 0; pos < text.size();) out += PercentEncodeAt(text, pos, extra);
    return out;
}

// Adds the content whole if it fits, else as much as fits with the cut mark, else none. The
// address, subject and prefix are never shortened, so a long prefix leaves less room for the
// content.
std::wstring MailtoLink(const std::wstring& address, const std::wstring& subject, const std::wstring& bodyPrefix,
                        const std::string& content) {
    std::wstring link = L"mailto:" + PercentEncode(ToUtf8(address), "@") + L"?subject=" +
                        PercentEncode(ToUtf8(subject), "") + L"&body=" + PercentEncode(ToUtf8(bodyPrefix), "");
    if (content.empty()) return link;
    // Tried without the mark first, so that content which just fits isn't cut to make room for a
    // mark it doesn't need.
    const std::wstring whole = PercentEncode(content, "");
    if (link.size() + whole.size() <= kLongestLink) return link + whole;
    const std::wstring mark = PercentEncode(kCutMark, "");
    if (link.size() + mark.size() > kLongestLink) return link;
    for (size_t pos = 0; pos < content.size();) {
        const std::wstring piece = PercentEncodeAt(content, pos, "");
        // Room for the mark is held back at each step. With the link at 1980 units and the mark at
        // 15, a piece of 5 still fits, but one of 6 would make 2001 and ends the loop.
        if (link.size() + piece.size() + mark.size() > kLongestLink) break;
        link += piece;
    }
    return link + mark;
}

std::wstring WithSupportAddress(const wchar_t* english) { return Format(english, product::kSupportEmail); }

std::string ReportHeader(int command, const std::string& model) {
    std::string header = "Orvane " + ToUtf8(update::ThisVersion());
    if (!PackageFamilyName().empty()) header += " from the Microsoft Store";
    if (const char* name = CommandName(command)) header += std::string(", ") + name;
    if (!model.empty()) header += ", " + model;
    return header;
}

// A pending review comes before an answer in the pane. With a null state, or neither of them, the
// user is asked to describe the answer instead. The texts are copied before the dialog opens, so
// the state isn't needed after it.
void ReportAnswer(HWND owner, const AiState* state) {
    std::string content, model;
    int command = 0;
    bool proposal = false;
    if (state) {
        if (state->review.pending) {
            content = state->review.proposedText;
            model = state->review.model;
            command = state->review.command;
            proposal = true;
        } else if (state->answer.present) {
            content = state->answer.text;
            model = state->answer.model;
            command = state->answer.command;
        }
    }
    const bool present = HasVisible(content);
    const std::wstring explanation =
        present ? WithSupportAddress(
                      L"If Claude's answer was harmful, offensive or otherwise inappropriate, tell Tessmark, who make "
                      L"Orvane. Your email program opens a message to {0} with the answer in it, or as much of it as "
                      L"fits. Nothing is sent until you send it.")
                : WithSupportAddress(
                      L"If one of Claude's answers was harmful, offensive or otherwise inappropriate, tell Tessmark, "
                      L"who make Orvane. Your email program opens a message to {0}: say which answer it was and what "
                      L"was wrong with it. Nothing is sent until you send it.");
    // Choice 0 is the button that writes the email; any other result ends here with nothing
    // opened.
    if (dialogs::Ask(owner, Tr(L"Report an answer"), explanation, {Tr(L"&Write an Email")}) != 0) return;

    // The empty lines at the top leave the user room to write above the separator. All of this
    // counts towards the link's limit.
    std::wstring prefix = std::wstring(Tr(L"What was wrong with it:")) + L"\n\n\n\n--\n" +
                          ToWide(ReportHeader(command, model)) + L"\n";
    if (present) prefix += std::wstring(Tr(proposal ? L"The change Claude proposed:" : L"Claude's answer:")) + L"\n\n";
    const std::wstring link = MailtoLink(product::kSupportEmail, L"Orvane: a report about an AI answer", prefix,
                                         present ? content : std::string());
    if (!ShellStart(owner, L"", link, L"", L"", true))
        dialogs::ShowInfo(owner, Tr(L"No email program opened"),
                          WithSupportAddress(L"Write to {0} from any email account, and say which answer it was and "
                                             L"what was wrong with it."));
}

namespace ext {

// AiStateOf doesn't create a state, so a window where the assistant was never used passes null.
void AiReport(WindowHost* window) { ReportAnswer(window->Window(), AiStateOf(window)); }

}  // namespace ext

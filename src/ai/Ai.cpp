// The windows' AI states, the jobs with their worker threads and worker window, and the small text
// routines the assistant shares.
#include "ai/Ai.h"

#include <scintilla/Scintilla.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <utility>

#include "base/Credentials.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/Host.h"

namespace {

// Runs Claude requests on worker threads and brings their text back to the window's thread; it
// also decides which origin the stored key may go to and holds helpers for line ends, notices and
// hidden characters. StartJob stores the job in the window's state and starts Work, which passes
// streamed pieces to QueuePiece, or to CountPiece for a proposal. These post the job's id to the
// worker window, where AiWorkerProc looks up the state and calls ShowProgress, or FinishJob at the
// end. The job's mutex guards the pending text, its count and the posted flag, which keeps at most
// one text message on its way.
constexpr UINT kTextWaiting = WM_APP + 1;
constexpr UINT kJobEnded = WM_APP + 2;
const wchar_t* g_keyName = L"claude-api-key";

// Starts at 1, so the 0 a new Job holds by default is not an id that was handed out.
std::atomic<uint64_t> g_nextJob{1};
// Has no lock: StartJob reads it before the thread exists and passes the handle to Work, so the
// worker doesn't touch this variable.
HWND g_worker = nullptr;

// The state whose running job has the id.
std::pair<WindowHost*, AiState*> StateOfJob(uint64_t id) {
    for (WindowHost* window : host::Windows())
        if (AiState* state = ext::AiStateOf(window); state && state->job && state->job->id == id)
            return {window, state};
    return {nullptr, nullptr};
}

// Messages carry the job's id instead of a pointer. One that arrives after its job is gone finds
// no state and is dropped, where a pointer would dangle.
LRESULT CALLBACK AiWorkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTextWaiting || message == kJobEnded) {
        auto [window, state] = StateOfJob(static_cast<uint64_t>(wParam));
        if (!state) return 0;
        if (message == kTextWaiting)
            ShowProgress(window, *state);
        else
            FinishJob(window, *state);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Keeps the pointer, not a copy, so the string must outlive its use here, worker threads included.
// The origin's credential name derives from it and changes along with it.
void SetAiKeyNameForTests(const wchar_t* name) { g_keyName = name ? name : L"claude-api-key"; }
const wchar_t* AiKeyName() { return g_keyName; }

namespace {

// The credential beside the key that names where the key may go; in the store, not in the settings
// file, so that a settings file from someone else cannot send the key elsewhere.
std::wstring KeyOriginName() { return std::wstring(g_keyName) + L".origin"; }

// Builds the origin from the URL a real request would use, so the origins compared below are all
// written the same way and can be matched as plain strings.
std::wstring OriginOfBase(const std::string& baseUrl) {
    claude::Request request;
    request.baseUrl = baseUrl;
    return http::Origin(claude::RequestUrl(request));
}

}  // namespace

std::wstring AiRequestOrigin() { return OriginOfBase(ToUtf8(TheSettings.BaseUrl)); }

std::wstring AiBuiltInOrigin() { return OriginOfBase({}); }

std::wstring AiKeyOrigin() {
    std::optional<std::string> origin = LoadCredential(KeyOriginName());
    // A missing and an empty origin are treated alike: the key counts as bound to the built-in
    // address.
    if (!origin || origin->empty()) return AiBuiltInOrigin();
    return ToWide(*origin);
}

bool BindAiKey(const std::wstring& origin) { return SaveCredential(KeyOriginName(), ToUtf8(origin)); }

bool DeleteAiKey() {
    const bool deleted = DeleteCredential(g_keyName);
    // The second delete may overwrite the thread's last error, so the first one's is saved and put
    // back for the caller. Whether the origin could be deleted doesn't affect the result.
    const DWORD error = GetLastError();
    DeleteCredential(KeyOriginName());
    SetLastError(error);
    return deleted;
}

// Makes the same comparison as Work does before sending, so the two must change together.
bool AiKeyFitsRequests() {
    if (!HasCredential(g_keyName)) return false;
    // An address the client refuses fails without the key, and says so.
    const std::wstring origin = AiRequestOrigin();
    return origin.empty() || origin == AiKeyOrigin();
}

std::wstring OriginForDisplay(const std::wstring& origin) {
    for (const wchar_t* scheme : {L"https://", L"http://"}) {
        const std::wstring prefix = scheme;
        if (!origin.starts_with(prefix)) continue;
        std::wstring rest = origin.substr(prefix.size());
        const std::wstring ownPort = prefix == L"https://" ? L":443" : L":80";
        if (rest.ends_with(ownPort)) rest.resize(rest.size() - ownPort.size());
        return prefix == L"https://" ? rest : prefix + rest;
    }
    // Text with neither scheme, the empty origin included, comes back unchanged.
    return origin;
}

uint64_t NextJobId() { return g_nextJob.fetch_add(1); }

// Windows delivers posted messages to the thread that created the window, so the first call must
// come from the user-interface thread. A failed registration or creation is not remembered as
// done, and the next call tries again.
HWND AiWorkerWindow() {
    if (g_worker) return g_worker;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = AiWorkerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneAiWorker";
        registered = RegisterClassExW(&wc) != 0;
    }
    g_worker = CreateWindowExW(0, L"OrvaneAiWorker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    return g_worker;
}

// Blocks the worker while kPendingLimit or more is pending. The limit is checked before appending,
// so the pending text can pass it by up to one piece. After a cancel the piece is appended without
// waiting.
void QueuePiece(Job& job, std::string_view piece, const std::function<bool()>& post) {
    std::unique_lock<std::mutex> lock(job.mutex);
    while (job.pending.size() >= kPendingLimit && !job.cancel.Cancelled()) {
        // A message that could not be posted is asked for again, as the window takes only on one. The
        // wait ends by itself now and then to see whether the job was cancelled.
        if (!job.posted) job.posted = post();
        job.waitingForRoom = true;
        // Releases the mutex while waiting, which lets TakePending empty the pending text. The
        // loop then checks size and cancel again, so a spurious wake does no harm.
        job.taken.wait_for(lock, std::chrono::milliseconds(50));
    }
    job.waitingForRoom = false;
    job.pending.append(piece);
    if (!job.posted) job.posted = post();
}

// Never waits for room, unlike QueuePiece, because only a number builds up here.
void CountPiece(Job& job, std::string_view piece, const std::function<bool()>& post) {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.pendingChars += CountUtf8Chars(piece);
    if (!job.posted) job.posted = post();
}

void ReadProposalOnWorker(Job& job, std::string_view answer) {
    std::string text;
    std::wstring summary;
    ParseProposal(answer, text, summary);
    // Line ends are converted first, then the end is matched: an answer "a\r\nb" to a sent text
    // ending in a break becomes "a\nb\n". The sent text is read without the lock, so it must not
    // change while the worker runs.
    text = MatchFinalBreak(CrLfToLf(text), EndsWithBreak(job.sent));
    // Parsing is done by now, so the lock is held only for the two moves.
    std::lock_guard<std::mutex> lock(job.mutex);
    job.proposedText = std::move(text);
    job.summary = std::move(summary);
}

// Gives the right sum even when a character is split between pieces: for the bytes C3 A9, a piece
// ending in C3 counts 1 and the next, starting with A9, adds 0.
size_t CountUtf8Chars(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

void Work(Job* job, HWND worker, claude::Request request) {
    // The key goes only to the origin it was entered for. An address the client refuses gets no key
    // and fails there, saying why.
    const std::wstring origin = OriginOfBase(request.baseUrl);
    const bool keyMayGo = origin.empty() || origin == AiKeyOrigin();
    if (std::optional<std::string> key = LoadCredential(g_keyName)) {
        if (keyMayGo) request.apiKey = *key;
        // This copy is wiped even when the key may not go to the origin; the one in the request is
        // wiped after Send has used it.
        WipeSecret(*key);
    }
    claude::Outcome outcome;
    std::string answer;  // a proposal's answer, kept here until it is read
    // With an origin known but no key in the request, nothing is sent and the job ends as an
    // authentication failure. With no origin but a stored key, Send still runs, so the outcome
    // carries its reason.
    if (!request.apiKey.empty() || (origin.empty() && HasCredential(g_keyName))) {
        const WPARAM id = static_cast<WPARAM>(job->id);
        // Captures the window and id by value; the result tells QueuePiece and CountPiece whether
        // a message is really on its way.
        const auto post = [worker, id] { return PostMessageW(worker, kTextWaiting, id, 0) != 0; };
        outcome = claude::Send(request, job->cancel, [&](std::string_view piece) {
            if (job->proposal) {
                answer.append(piece);
                CountPiece(*job, piece, post);
            } else {
                QueuePiece(*job, piece, post);
            }
        });
    } else {
        outcome.state = claude::State::Failed;
        outcome.kind = claude::ErrorKind::Authentication;
    }
    WipeSecret(request.apiKey);
    // Up to the answer's limit of JSON: read here, so that the window never waits for it.
    if (job->proposal && outcome.state == claude::State::Done) ReadProposalOnWorker(*job, answer);
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(answer);
    {
        // The outcome must be stored before kJobEnded is posted, as the window's thread may handle
        // that message at once.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->outcome = std::move(outcome);
    }
    PostMessageW(worker, kJobEnded, static_cast<WPARAM>(job->id), 0);
}

// Takes over the job and the request; both are gone when this returns false. The thread gets a raw
// pointer to the job, so the job must stay alive until the thread has been joined.
bool StartJob(WindowHost* window, AiState& state, std::unique_ptr<Job> job, claude::Request request) {
    (void)window;
    job->proposal = request.proposal;
    // Set before the thread starts, because StateOfJob finds a job only through its window's
    // state.
    state.job = std::move(job);
    HWND worker = AiWorkerWindow();
    Job* running = state.job.get();
    try {
        running->worker = std::thread(Work, running, worker, std::move(request));
    } catch (const std::exception&) {
        // No thread was started, so the Job can be destroyed here; destroying one whose thread is
        // still joinable would end the process.
        state.job.reset();
        return false;
    }
    return true;
}

// Only asks for the stop: the job stays in the state, and AiBusy stays true, until the job is
// removed. A worker waiting in QueuePiece sees the cancel within about 50 ms.
void StopJob(WindowHost* window, AiState& state) {
    if (!state.job) return;
    state.job->cancel.Abort();
    if (window) window->Notify(Tr(L"Stopping..."), 5000);
}

// Needs a running job when no answer is present, as the job is then used without a check.
std::string& StreamedText(AiState& state) { return state.answer.present ? state.answer.text : state.job->received; }

// Needs a running job, which ShowProgress checks first. For a proposal no text arrives, so the
// result depends on the count alone.
bool TakePending(AiState& state) {
    Job* job = state.job.get();
    std::string piece;
    size_t counted = 0;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        piece.swap(job->pending);
        counted = std::exchange(job->pendingChars, 0);
        // Cleared under the same lock that empties the pending text, so a piece added afterwards
        // posts a new message and is not left lying.
        job->posted = false;
    }
    job->taken.notify_all();
    job->receivedChars += counted;
    if (piece.empty()) return counted > 0;
    StreamedText(state) += piece;
    job->receivedChars += CountUtf8Chars(piece);
    return true;
}

void ShowProgress(WindowHost* window, AiState& state) {
    Job* job = state.job.get();
    if (!job) return;
    // Runs even while the notice is held back, since the worker may be waiting for room.
    TakePending(state);
    if (GetTickCount64() >= job->noticeHold)
        window->Notify(
            Format(L"{0} characters received. Esc stops", FormatNumber(static_cast<int64_t>(job->receivedChars))),
            600000);
    if (state.answer.present) preview::AnswerStreamed(window);
}

// ---- Text routines ----

bool EndsWithBreak(std::string_view text) { return !text.empty() && (text.back() == '\r' || text.back() == '\n'); }

// Drops a CR only when an LF follows; a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
std::string CrLfToLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string ToEol(std::string_view text, int eolMode) {
    // The numbers are Scintilla's end-of-line modes: 1 is CR, 2 is LF, and 0 or any other value
    // gives CR LF.
    const std::string_view eol = eolMode == 1 ? "\r" : eolMode == 2 ? "\n" : "\r\n";
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Steps over the LF of a CR LF pair, which would otherwise be written as a second
            // break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += eol;
        } else if (text[i] == '\n') {
            out += eol;
        } else {
            out += text[i];
        }
    }
    return out;
}

// With keep, adds one LF if the text has no final break and leaves existing ones alone; empty text
// stays empty. Without keep, strips all final breaks, so "a\n\n" becomes "a".
std::string MatchFinalBreak(std::string_view text, bool keep) {
    std::string out(text);
    if (keep) {
        if (!out.empty() && out.back() != '\r' && out.back() != '\n') out += '\n';
    } else {
        while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    }
    return out;
}

std::wstring NoticeText(std::string_view text, size_t max) {
    const std::wstring given = ToWide(text);
    std::wstring wide;
    wide.reserve(given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        const wchar_t c = given[i];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < given.size() && given[i + 1] >= 0xDC00 &&
                          given[i + 1] <= 0xDFFF;
        // Joins the two UTF-16 halves: DB40 DC20 gives 0x10000 + 0xD0000 + 0x20 = U+E0020. Without
        // this, the tags and other characters above U+FFFF would not be recognized.
        const char32_t code = pair ? 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(given[i + 1]) - 0xDC00)
                                   : char32_t(c);
        if (const std::string name = HiddenCharacterName(code); !name.empty()) {
            wide += L"[" + ToWide(name) + L"]";
        } else if (c <= 0x1F || c == 0x7F || c == 0x2028 || c == 0x2029) {
            // Each control character gives its own space, so CR LF becomes two.
            wide += L' ';
        } else {
            wide += c;
            if (pair) wide += given[i + 1];
        }
        if (pair) ++i;
    }
    size_t begin = 0, end = wide.size();
    while (begin < end && std::iswspace(wide[begin])) ++begin;
    while (end > begin && std::iswspace(wide[end - 1])) --end;
    wide = wide.substr(begin, end - begin);
    if (wide.size() > max) {
        size_t cut = max;
        // Moves the cut back by one when it would split a surrogate pair. The limit counts UTF-16
        // units and excludes the three dots.
        if (cut > 0 && wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
        wide.resize(cut);
        wide += L"...";
    }
    return wide;
}

namespace {

struct HiddenCharacter {
    char32_t code;
    const char* name;
};
// By code; the tags U+E0020 to U+E007F are named by their code.
constexpr HiddenCharacter kHidden[] = {
    {0x00AD, "SHY"},  {0x061C, "ALM"},  {0x180E, "MVS"},  {0x200B, "ZWSP"}, {0x200C, "ZWNJ"}, {0x200D, "ZWJ"},
    {0x200E, "LRM"},  {0x200F, "RLM"},  {0x202A, "LRE"},  {0x202B, "RLE"},  {0x202C, "PDF"},  {0x202D, "LRO"},
    {0x202E, "RLO"},  {0x2060, "WJ"},   {0x2061, "FA"},   {0x2062, "IT"},   {0x2063, "IS"},   {0x2064, "IP"},
    {0x2066, "LRI"},  {0x2067, "RLI"},  {0x2068, "FSI"},  {0x2069, "PDI"},  {0x206A, "ISS"},  {0x206B, "ASS"},
    {0x206C, "IAFS"}, {0x206D, "AAFS"}, {0x206E, "NADS"}, {0x206F, "NODS"}, {0xFEFF, "ZWNBSP"}, {0xFFF9, "IAA"},
    {0xFFFA, "IAS"},  {0xFFFB, "IAT"},  {0xE0001, "LANG TAG"},
};
constexpr char32_t kFirstTag = 0xE0020, kLastTag = 0xE007F;

// Answers without building a name string, for the scan in HoldsHiddenCharacters. It must cover the
// same characters as HiddenCharacterName.
bool IsHidden(char32_t code) {
    if (code >= kFirstTag && code <= kLastTag) return true;
    for (const HiddenCharacter& h : kHidden)
        if (h.code == code) return true;
    return false;
}

// The UTF-8 bytes of a code point.
std::string Utf8Of(char32_t code) {
    std::string out;
    AppendUtf8(out, code);
    return out;
}

// Every hidden character with its UTF-8 bytes.
template <typename F>
void EachHidden(F&& visit) {
    for (const HiddenCharacter& h : kHidden) visit(Utf8Of(h.code), std::string(h.name));
    for (char32_t code = kFirstTag; code <= kLastTag; ++code) visit(Utf8Of(code), HiddenCharacterName(code));
}

}  // namespace

std::string HiddenCharacterName(char32_t code) {
    if (code >= kFirstTag && code <= kLastTag) {
        char name[16];
        // U+E0020 becomes "U+E0020": seven characters and the terminator, well within the buffer.
        snprintf(name, sizeof name, "U+%05X", static_cast<unsigned>(code));
        return name;
    }
    for (const HiddenCharacter& h : kHidden)
        if (h.code == code) return h.name;
    return {};
}

bool HoldsHiddenCharacters(std::string_view text) {
    // Every one of them is at least two bytes long and starts with one of these lead bytes.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Skips most text cheaply. A new entry in kHidden whose UTF-8 form starts with another
        // byte needs that byte added here, or it will not be found.
        if (lead != 0xC2 && lead != 0xD8 && lead != 0xE1 && lead != 0xE2 && lead != 0xEF && lead != 0xF3) continue;
        char32_t code = 0;
        size_t length = 0;
        if (lead < 0xE0) {
            code = lead & 0x1F;
            length = 2;
        } else if (lead < 0xF0) {
            code = lead & 0x0F;
            length = 3;
        } else {
            code = lead & 0x07;
            length = 4;
        }
        if (i + length > text.size()) break;
        bool whole = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) whole = false;
            // For E2 80 8B the code goes 0x2, 0x80, 0x200B, which is in the table as ZWSP.
            code = (code << 6) | (next & 0x3F);
        }
        if (whole && IsHidden(code)) return true;
    }
    return false;
}

// SendMessageW returns only after the control has handled the message, so the strings need to live
// no longer than each visit. Clearing walks the same characters as setting, so no representation
// set here is left behind.
void ShowHiddenCharacters(HWND editor, bool show) {
    if (!editor) return;
    EachHidden([&](const std::string& bytes, const std::string& name) {
        if (show)
            SendMessageW(editor, SCI_SETREPRESENTATION, reinterpret_cast<WPARAM>(bytes.c_str()),
                         reinterpret_cast<LPARAM>(name.c_str()));
        else
            SendMessageW(editor, SCI_CLEARREPRESENTATION, reinterpret_cast<WPARAM>(bytes.c_str()), 0);
    });
}

// ---- The window's hooks ----

namespace ext {

// The view points into the answer's own string: appending streamed text or clearing the answer can
// invalidate it, so it should be used at once and not kept.
std::string_view AiAnswerMarkdown(WindowHost* window) {
    const AiState* state = AiStateOf(window);
    return state && state->answer.present ? std::string_view(state->answer.text) : std::string_view();
}

bool AiReviewing(WindowHost* window) {
    const AiState* state = AiStateOf(window);
    return state && state->review.pending;
}

bool AiBusy(WindowHost* window) {
    const AiState* state = AiStateOf(window);
    return state && state->job;
}

}  // namespace ext

// The windows' AI states, the jobs with their worker threads and worker window, and the small text
// routines the assistant shares.
#include "ai/Ai.h"

#include <atomic>
#include <chrono>
#include <cwctype>

#include "base/Credentials.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "text/Compare.h"

namespace {

constexpr UINT kTextWaiting = WM_APP + 1;
constexpr UINT kJobEnded = WM_APP + 2;
const wchar_t* g_keyName = L"claude-api-key";

std::atomic<uint64_t> g_nextJob{1};
HWND g_worker = nullptr;

// The state whose running job has the id.
std::pair<Frame*, AiState*> StateOfJob(uint64_t id) {
    for (auto& [frame, state] : AiStates())
        if (state && state->job && state->job->id == id) return {frame, state.get()};
    return {nullptr, nullptr};
}

LRESULT CALLBACK AiWorkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTextWaiting || message == kJobEnded) {
        auto [frame, state] = StateOfJob(static_cast<uint64_t>(wParam));
        if (!state) return 0;
        if (message == kTextWaiting)
            ShowProgress(frame, *state);
        else
            FinishJob(frame, *state);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool IsOpen(const Document* doc, int id) { return doc && doc->StillOpen(id); }

}  // namespace

std::map<Frame*, std::unique_ptr<AiState>>& AiStates() {
    static std::map<Frame*, std::unique_ptr<AiState>> states;
    return states;
}

AiState& AiStateFor(Frame* frame) {
    auto& slot = AiStates()[frame];
    if (!slot) slot = std::make_unique<AiState>();
    return *slot;
}

void SetAiKeyNameForTests(const wchar_t* name) { g_keyName = name ? name : L"claude-api-key"; }
const wchar_t* AiKeyName() { return g_keyName; }

uint64_t NextJobId() { return g_nextJob.fetch_add(1); }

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

void QueuePiece(Job& job, std::string_view piece, const std::function<bool()>& post) {
    std::unique_lock<std::mutex> lock(job.mutex);
    while (job.pending.size() >= kPendingLimit && !job.cancel.Cancelled()) {
        // A message that could not be posted is asked for again, as the window takes only on one. The
        // wait ends by itself now and then to see whether the job was cancelled.
        if (!job.posted) job.posted = post();
        job.waitingForRoom = true;
        job.taken.wait_for(lock, std::chrono::milliseconds(50));
    }
    job.waitingForRoom = false;
    job.pending.append(piece);
    if (!job.posted) job.posted = post();
}

size_t CountUtf8Chars(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

void Work(Job* job, HWND worker, claude::Request request) {
    if (std::optional<std::string> key = LoadCredential(g_keyName)) {
        request.apiKey = *key;
        WipeSecret(*key);
    }
    claude::Outcome outcome;
    if (!request.apiKey.empty()) {
        const WPARAM id = static_cast<WPARAM>(job->id);
        outcome = claude::Send(request, job->cancel, [job, worker, id](std::string_view piece) {
            QueuePiece(*job, piece, [&] { return PostMessageW(worker, kTextWaiting, id, 0) != 0; });
        });
    } else {
        outcome.state = claude::State::Failed;
        outcome.kind = claude::ErrorKind::Authentication;
    }
    WipeSecret(request.apiKey);
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->outcome = std::move(outcome);
    }
    PostMessageW(worker, kJobEnded, static_cast<WPARAM>(job->id), 0);
}

bool StartJob(Frame* frame, AiState& state, std::unique_ptr<Job> job, claude::Request request) {
    (void)frame;
    state.job = std::move(job);
    HWND worker = AiWorkerWindow();
    Job* running = state.job.get();
    try {
        running->worker = std::thread(Work, running, worker, std::move(request));
    } catch (const std::exception&) {
        state.job.reset();
        return false;
    }
    return true;
}

void StopJob(Frame* frame, AiState& state) {
    if (!state.job) return;
    state.job->cancel.Abort();
    if (frame) frame->Notify(Tr(L"Stopping..."), 5000);
}

std::string& StreamedText(AiState& state) { return state.answer.present ? state.answer.text : state.job->received; }

bool TakePending(AiState& state) {
    Job* job = state.job.get();
    std::string piece;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        piece.swap(job->pending);
        job->posted = false;
    }
    job->taken.notify_all();
    if (piece.empty()) return false;
    StreamedText(state) += piece;
    job->receivedChars += CountUtf8Chars(piece);
    return true;
}

void ShowProgress(Frame* frame, AiState& state) {
    Job* job = state.job.get();
    if (!job) return;
    TakePending(state);
    if (GetTickCount64() >= job->noticeHold)
        frame->Notify(Format(L"{0} characters received. Esc stops", FormatNumber(static_cast<int64_t>(job->receivedChars))),
                      600000);
    if (state.answer.present) preview::AnswerStreamed(frame);
}

// ---- Text routines ----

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
    const std::string_view eol = eolMode == 1 ? "\r" : eolMode == 2 ? "\n" : "\r\n";
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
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
    std::wstring wide = ToWide(text);
    for (wchar_t& c : wide)
        if (c <= 0x1F || c == 0x7F || c == 0x2028 || c == 0x2029) c = L' ';
    size_t begin = 0, end = wide.size();
    while (begin < end && std::iswspace(wide[begin])) ++begin;
    while (end > begin && std::iswspace(wide[end - 1])) --end;
    wide = wide.substr(begin, end - begin);
    if (wide.size() > max) {
        size_t cut = max;
        if (cut > 0 && wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
        wide.resize(cut);
        wide += L"...";
    }
    return wide;
}

// ---- The window's hooks ----

namespace ext {

std::string_view AiAnswerMarkdown(Frame* frame) {
    const AiState* state = AiStateOf(frame);
    return state && state->answer.present ? std::string_view(state->answer.text) : std::string_view();
}

AiState* AiStateOf(Frame* frame) {
    auto found = AiStates().find(frame);
    return found == AiStates().end() ? nullptr : found->second.get();
}

bool AiReviewing(Frame* frame) {
    const AiState* state = AiStateOf(frame);
    return state && state->review.pending;
}

bool AiBusy(Frame* frame) {
    const AiState* state = AiStateOf(frame);
    return state && state->job;
}

void AiCancel(Frame* frame) {
    if (AiState* state = AiStateOf(frame); state && state->job) state->job->cancel.Abort();
}

void AiFrameClosed(Frame* frame) {
    auto found = AiStates().find(frame);
    if (found == AiStates().end()) return;
    std::unique_ptr<AiState> state = std::move(found->second);
    AiStates().erase(found);
    if (!state) return;
    if (state->job) {
        state->job->cancel.Abort();
        if (state->job->worker.joinable()) state->job->worker.join();
    }
    ReviewBar& review = state->review;
    if (review.pending) {
        review.pending = false;
        if (IsOpen(review.target, review.targetId)) {
            review.target->locked = false;
            review.target->readOnly = false;
            review.target->SetSciReadOnly(false);
            TheApp.RefreshDoc(review.target);
        }
    }
    if (review.bar) {
        SetWindowLongPtrW(review.bar, GWLP_USERDATA, 0);
        DestroyWindow(review.bar);
        review.bar = nullptr;
    }
}

}  // namespace ext

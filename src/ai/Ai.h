// The AI assistant: each window's state (the running request, the last answer, the proposal under
// review), the jobs and their worker window, the outcomes, the review bar and its keys.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/Claude.h"
#include "base/Http.h"

class IniFile;

class WindowHost;
class Document;

// The last answer of Explain or Translate shown beside the editor.
struct AiAnswer {
    bool present = false;
    bool complete = false;  // the request ended with state Done
    bool translation = false;
    int command = 0;
    std::string model;
    Document* doc = nullptr;
    int docId = 0;
    int64_t changeCount = 0;
    intptr_t rangeStart = 0;
    intptr_t rangeEnd = 0;
    bool hadSelection = false;
    bool endedWithBreak = false;  // the sent text ended with CR or LF
    std::string text;             // Markdown
    void Clear() { *this = AiAnswer{}; }
};

// One request to Claude, from its start to its outcome.
struct Job {
    uint64_t id = 0;
    int command = 0;
    Document* doc = nullptr;
    int docId = 0;
    int64_t changeCount = 0;
    intptr_t rangeStart = 0;
    intptr_t rangeEnd = 0;
    bool hadSelection = false;
    std::string sent;      // line ends LF only
    // The streamed answer of Explain and Translate is held once, on the user-interface thread: in the
    // answer record, or here while the record is gone (StreamedText).
    std::string received;
    size_t receivedChars = 0;  // characters streamed so far, counted piece by piece
    // The answer of Rewrite and Fix Mistakes stays with the worker, which reads it once the request has
    // ended, off the window's thread (ReadProposalOnWorker): written before the end is posted, read by
    // the window after the worker was joined. Only its characters are counted on the way.
    bool proposal = false;
    std::string proposedText;  // line ends LF, its final break matched to the sent text's
    std::wstring summary;
    std::string model;
    ULONGLONG noticeHold = 0;  // no progress notice before this tick
    http::Cancel cancel;
    std::thread worker;
    // Written by the worker thread, under the mutex.
    std::mutex mutex;
    std::string pending;
    size_t pendingChars = 0;  // characters of a proposal not yet counted by the window
    bool posted = false;
    bool waitingForRoom = false;    // the worker waits until the window takes what is pending
    std::condition_variable taken;  // notified when the window has taken the pending text
    claude::Outcome outcome;
};

// Where the review bar's controls stand, in the bar's client pixels.
struct ReviewBarLayout {
    int height = 0;
    RECT summary{}, hint{}, accept{}, reject{}, next{};
};

// The review of a proposal: its documents, the bar's texts and windows.
struct ReviewBar {
    bool pending = false;
    Document* target = nullptr;
    Document* proposed = nullptr;
    int targetId = 0;
    int proposedId = 0;
    std::wstring summary;
    std::wstring hint;
    int command = 0;
    std::string model;
    std::string proposedText;  // as the job delivered it
    HWND bar = nullptr;
    HWND summaryLine = nullptr;  // id 100
    HWND hintLine = nullptr;     // id 101
    HWND acceptButton = nullptr;  // id 102
    HWND rejectButton = nullptr;  // id 103
    HWND nextButton = nullptr;    // id 104
    HWND remembered = nullptr;    // the bar button that had the focus last

    static void Create(WindowHost* window, ReviewBar& review);
    static ReviewBarLayout Layout(const ReviewBar& review, int width);
    static void ApplyFonts(ReviewBar& review);
};

// The AI state of one window.
struct AiState {
    std::unique_ptr<Job> job;  // the running request, or null
    AiAnswer answer;
    ReviewBar review;
};

// The window's state, made when it has none (it lives in the assistant's part of the window).
AiState& AiStateFor(WindowHost* window);

// ---- Jobs ----
// Makes the worker window when needed and starts the job's thread, which sends the request; the job
// becomes the state's running job. False (nothing running) when the thread could not start.
bool StartJob(WindowHost* window, AiState& state, std::unique_ptr<Job> job, claude::Request request);
// The next job id of the process.
uint64_t NextJobId();
void Work(Job* job, HWND worker, claude::Request request);
void StopJob(WindowHost* window, AiState& state);
void ShowProgress(WindowHost* window, AiState& state);
// Where the running job's streamed text grows: the answer record while it is present, else the job.
std::string& StreamedText(AiState& state);
// Moves the text the worker handed over to StreamedText and counts it; false when there was none.
bool TakePending(AiState& state);
// What the worker may leave pending before the window takes it. Past it the worker waits (and the server
// with it, as nothing is read meanwhile), so a window too busy to take the text in time does not hold
// the answer a second time.
constexpr size_t kPendingLimit = 256u << 10;
// The worker thread's hand-over of one piece of text: appended to the pending text, once less than
// kPendingLimit is pending or the job is cancelled; post is called (and its success remembered) only
// when no message of this job is on its way.
void QueuePiece(Job& job, std::string_view piece, const std::function<bool()>& post);
// The worker thread's count of one piece of a proposal, which it keeps itself: only the number of its
// characters goes to the window, posted as QueuePiece posts.
void CountPiece(Job& job, std::string_view piece, const std::function<bool()>& post);
// On the worker thread, once a proposal's request ended well: its answer read into the job's proposed
// text and summary (ParseProposal, then LF line ends and the sent text's final break).
void ReadProposalOnWorker(Job& job, std::string_view answer);
// The number of characters of UTF-8 text (bytes that are not continuation bytes).
size_t CountUtf8Chars(std::string_view text);
// The message-only window the worker threads post to; made on first use.
HWND AiWorkerWindow();
// The credential the worker reads the key from, so that tests keep their own (null: the real one).
void SetAiKeyNameForTests(const wchar_t* name);

// ---- Outcomes and proposals ----
void FinishJob(WindowHost* window, AiState& state);
// The notice of an outcome that is not Done, for the command and model of the job.
std::wstring OutcomeMessage(const claude::Outcome& outcome, int command, const std::string& model);
void ShowOutcome(WindowHost* window, const Job& job);
std::wstring UsageText(const claude::Outcome& outcome);
void ParseProposal(std::string_view reply, std::string& text, std::wstring& summary);
void ShowProposal(WindowHost* window, AiState& state, const Job& job, Document* target, const std::string& proposed,
                  const std::wstring& summary);

// ---- The review ----
// The part of `before` to replace with the part of `after` so that it becomes `after`: the common
// start and end kept, both on whole UTF-8 characters.
struct Replacement {
    size_t start = 0;   // in both texts
    size_t length = 0;  // of the replaced part of `before`
    std::string text;   // what goes in its place
};
Replacement ChangedMiddle(std::string_view before, std::string_view after);
void AcceptProposal(WindowHost* window);
void RejectProposal(WindowHost* window);
// The window's review ends with its comparison: the target unlocked, the bar hidden.
void EndAiReview(WindowHost* window);
// The review's target, while it is still open, editable again and its tabs refreshed.
void UnlockReviewTarget(const ReviewBar& review);

// ---- Text routines ----
bool EndsWithBreak(std::string_view text);
std::string CrLfToLf(std::string_view text);
std::string ToEol(std::string_view text, int eolMode);
std::string MatchFinalBreak(std::string_view text, bool keep);
// The text on one line for a notice or the review bar: control characters and line breaks become spaces,
// the characters that hide or reorder text are written out as "[RLO]", ...; at most max characters,
// then "...".
std::wstring NoticeText(std::string_view text, size_t max);

// Characters that show nothing or turn the order of the text around them: bidirectional controls,
// zero-width characters and other invisible format characters, and tags. A proposal could hide what it
// writes with them ("gnp<RLO>.exe" reads as "exe.png"), so the review shows each by a short name.
// The name of the code point when it is one of them, else empty.
std::string HiddenCharacterName(char32_t code);
// Whether UTF-8 text holds any of them.
bool HoldsHiddenCharacters(std::string_view text);
// Draws each of them in the editing control as its name in a box (true), or as before (false).
void ShowHiddenCharacters(HWND editor, bool show);

// Text widths used by the review bar's layout, replaced by tests (null: measured with the UI font).
using ReviewTextMeasure = int (*)(const std::wstring& text, int dpi, int wrapWidth);  // wrapWidth 0: one line
void SetReviewMeasureForTests(ReviewTextMeasure measure, int dpi);

// ---- The commands and their request ----
// What the enabled states and the checks before a text command ask of a window.
struct AiFacts {
    bool enabled = true;        // the "Enabled" setting
    bool running = false;       // a request of the window runs
    bool reviewing = false;     // a proposal is under review
    bool hasAnswer = false;     // the answer record is present
    bool hasAnswerText = false;
    bool answerFits = false;
    bool hasDoc = false;        // the window has an active document
    bool largeFile = false;
    bool binary = false;
    bool hexShown = false;      // the active pane shows the hex view
    bool filtered = false;      // the document has a line filter
    bool readOnly = false;      // the document's read-only flag
    bool viewReadOnly = false;  // the editing control is read-only
    int selections = 1;
};
bool AiCommandEnabled(const AiFacts& facts, int id);
// The notice that refuses a text command before its text is read; empty when it may go on.
std::wstring AiRefusal(const AiFacts& facts, int id);
// Nothing but spaces, tabs, CR and LF.
bool OnlyBlank(std::string_view text);
// Whether a text of this many bytes is asked about before it is sent.
bool AskBeforeSending(size_t bytes);
void StartAiCommand(WindowHost* window, int id);
bool AskRewrite(WindowHost* window, std::wstring& instruction);
bool AskTranslate(WindowHost* window, std::wstring& language);
// The rewrite instructions of the settings file, newest first, and one put first in them.
std::vector<std::wstring> RewriteHistory(const IniFile& ini);
void RememberRewrite(IniFile& ini, const std::wstring& instruction);
// The English name of the language answers are written in: that of the loaded translation.
std::string AnswerLanguage();
std::string AnswerLanguageFor(const std::wstring& code);
std::string AiInstruction(int id, const std::string& target);
// extra: the rewrite instruction for Rewrite, the target language for Translate.
claude::Request BuildRequest(int id, const Document* doc, const std::string& text, const std::string& extra);
// The 32-bit random value the text's fence starts from (null: the system's generator).
using FenceRandom = uint32_t (*)();
void SetFenceRandomForTests(FenceRandom random);
// The credential that holds the key (the one SetAiKeyNameForTests gives in tests).
const wchar_t* AiKeyName();
// The origin (scheme, host and port, as http::Origin writes it) the AI requests go to now: that of
// the setting BaseUrl, or of the built-in address. Empty when BaseUrl is no address the client takes.
std::wstring AiRequestOrigin();
// The origin of the built-in address.
std::wstring AiBuiltInOrigin();
// The origin the stored key was entered for (or the user agreed to send it to); it is sent nowhere
// else. A key stored without one was entered for the built-in address.
std::wstring AiKeyOrigin();
// Binds the stored key to an origin; false when the store refused.
bool BindAiKey(const std::wstring& origin);
// Deletes the key and its origin; a key that is not there counts as deleted.
bool DeleteAiKey();
// Whether a key is stored for the origin the requests go to now.
bool AiKeyFitsRequests();
// An origin as the user reads it: the host, with the port when it is not the scheme's own, and
// "http://" in front of a plain HTTP address.
std::wstring OriginForDisplay(const std::wstring& origin);

// ---- The answer and its report ----
// Whether the answer may still replace the text it was made from.
bool AnswerFits(WindowHost* window, const AiAnswer& answer);
// The translated text with the support address as {0}.
std::wstring WithSupportAddress(const wchar_t* english);
// The first line under the report's signature: program, version, where it came from, command and model.
std::string ReportHeader(int command, const std::string& model);
// The report of the answer or proposal of the state (null: nothing to report), owned by the window.
void ReportAnswer(HWND owner, const AiState* state);
std::wstring MailtoLink(const std::wstring& address, const std::wstring& subject, const std::wstring& bodyPrefix,
                        const std::string& content);
std::wstring PercentEncode(std::string_view text, std::string_view extra);
// The encoding of the one character at pos, which it steps past.
std::wstring PercentEncodeAt(std::string_view text, size_t& pos, std::string_view extra);

namespace ext {
bool AiCommand(WindowHost* window, int id);
std::optional<bool> AiCommandState(WindowHost* window, int id);
bool AiPreTranslate(const MSG& msg);
bool AiReviewing(WindowHost* window);
AiState* AiStateOf(WindowHost* window);
// The modal dialog that saves, replaces or removes the Claude API key in the credential store.
void AiKeyDialog(HWND owner);

// What the preview pane asks of the assistant about the answer it shows.
struct AiAnswerState {
    bool busy = false;
    std::wstring replaceLabel;  // "Replace Selection" or "Replace Document"; empty when it can't replace
};
bool AiBusy(WindowHost* window);
AiAnswerState AiAnswerInfo(WindowHost* window);
// The answer's Markdown as it stands (the preview pane draws it from here, keeping no copy of its own).
std::string_view AiAnswerMarkdown(WindowHost* window);
// 1 stops the request, 2 copies the answer, 3 puts it in place, 4 stops and closes it, 5 reports it.
void AiAnswerAction(WindowHost* window, int action);
void AiUseAnswer(WindowHost* window, AiState* state);
void AiReport(WindowHost* window);
}  // namespace ext

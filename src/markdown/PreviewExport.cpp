// The preview pane's HTML export of the active Markdown document, and the assistant's answers shown
// in the pane while they stream in.
#include <algorithm>

#include "ai/Ai.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "markdown/MarkdownToHtml.h"
#include "markdown/PageStyle.h"
#include "markdown/Preview.h"
#include "markdown/PreviewPaths.h"
#include "markdown/PreviewRender.h"
#include "shell/Host.h"

namespace {

// The file-name part of a path: after the last "\" or "/".
std::wstring NamePart(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

// ---- HTML export ----

void Preview::ExportHtml() {
    Document* document = window->ActiveDoc();
    if (!document || !document->language || document->language->id != "markdown" || document->largeFile) return;
    const std::wstring folder = document->path.empty() ? std::wstring() : ParentFolder(document->path);
    const std::wstring suggested =
        (document->path.empty() ? document->DisplayName() : FileStem(document->path)) + L".html";
    const std::wstring path = dialogs::SaveFile(window->Window(), suggested, Tr(L"Export as HTML"),
                                                Tr(L"Web pages (*.html)"), L"*.html;*.htm", L"html", folder);
    if (path.empty()) return;

    MarkdownOptions options;
    options.highlight = [](const std::string& word, const std::string& code) { return HighlightCode(word, code); };
    options.sourceLines = false;
    options.maths = TheSettings.Math;
    options.rawHtml = options.images = options.diagrams = true;
    const MarkdownResult result = MarkdownToHtml(document->Utf8Text(), options);

    preview::ExportJob job;
    job.path = path;
    job.title = result.title.empty() ? ToUtf8(FileStem(document->DisplayName())) : result.title;

    if ((result.hasMaths || result.hasDiagrams) && shown && shown->Ready()) {
        // The page draws maths and diagrams; its drawn body is written once it answers. While the pane
        // goes the answer is written at once, since a posted write would never run.
        const bool waiting = shown->Export(result.html, [this, job](std::string html) {
            pendingWrites.emplace_back(job, std::move(html));
            if (destroying || !paneWindow) WritePendingExports();
            else Post([this] { WritePendingExports(); });
        });
        if (waiting) return;
    }
    WriteHtmlExport(job, result.html);
}

void Preview::WritePendingExports() {
    auto writes = std::move(pendingWrites);
    pendingWrites.clear();
    for (const auto& [job, body] : writes) WriteHtmlExport(job, body);
}

void Preview::WriteHtmlExport(const preview::ExportJob& job, const std::string& body) {
    const std::string text = preview::HtmlExportText(job.title, PageCss(CurrentTheme(), true), body);
    // Through a temporary file beside the target: a failed export leaves the old file whole.
    DWORD error = 0;
    const bool written = WriteWholeFileSafely(job.path, text, &error);
    // While the window goes there is nobody to tell.
    const bool windowLeft = window && !window->Closing() && window->Window() && IsWindow(window->Window());
    if (!windowLeft) return;
    const std::wstring name = NamePart(job.path);
    if (written) window->Notify(Format(Tr(L"Exported {0}."), name), 5000);
    else dialogs::ShowError(window->Window(), Format(Tr(L"Could not save {0}"), name), ErrorText(error));
}

// ---- Assistant answers ----

void Preview::ShowAnswer(const std::wstring& title) {
    DropRenders();
    answerShown = answerPending = false;
    follow = true;
    answerTitle.clear();
    answerText.clear();
    answerStreamed = false;
    answerVersion = 0;
    answerShown = true;
    answerTitle = title;
    answerVersion = ++versionCounter;
    renderedAnswerVersion = 0;
    window->Layout();
    UpdateHeader();
    if (paneWindow) InvalidateRect(paneWindow, nullptr, FALSE);
    if (shown && shown->Ready()) Render(false);
}

void Preview::CloseAnswer() {
    if (!answerShown) return;
    const bool hadFocus = HasFocus();
    if (paneWindow) KillTimer(paneWindow, kRenderTimer);
    DropRenders();
    answerShown = answerPending = false;
    follow = true;
    answerTitle.clear();
    answerText.clear();
    answerStreamed = false;
    answerVersion = renderedAnswerVersion = 0;
    renderedDoc = nullptr;
    window->Layout();
    if (StoredMode() == 0) CloseBrowsers();
    if (hadFocus) SetFocus(window->ActiveView().hwnd);
}

std::string_view Preview::AnswerMarkdown() const {
    return answerStreamed ? ext::AiAnswerMarkdown(window) : std::string_view(answerText);
}

void Preview::RenderAnswer(preview::Browser* engine, bool force) {
    if (!force && engine == renderedBrowser && renderedAnswerVersion == answerVersion) return;
    // An answer's render on its way is shown first; newer text follows it.
    if (renderJob && renderJob->answer) {
        if (force || renderJob->target != engine || renderJob->answerVersion != answerVersion) RenderLater(force);
        return;
    }
    auto job = std::make_shared<preview::RenderJob>();
    job->answer = true;
    job->answerVersion = answerVersion;
    job->target = engine;
    job->modern = engine->Modern();
    job->text = std::string(AnswerMarkdown());
    // Answers are shown, not trusted: their HTML is text, their images links, and nothing is rewritten.
    job->colourCode = job->text.size() <= 1048576;
    job->options.sourceLines = false;
    job->options.maths = true;
    job->options.rawHtml = job->options.images = job->options.diagrams = false;
    Launch(std::move(job), force);
}

void Preview::ApplyAnswer(preview::Browser* engine, preview::RenderJob& job) {
    if (follow && renderedAnswerVersion != 0 && engine == shown.get()) engine->Poll(1);
    renderStart = job.start;
    engine->SetBase(PreviewTempFolder());
    if (job.result.hasMaths || job.result.hasDiagrams) WantModern();
    newDoc = renderedAnswerVersion == 0;
    renderedStale = false;
    renderedDoc = nullptr;
    renderedBrowser = engine;
    renderedAnswerVersion = job.answerVersion;
    preview::Content content;
    content.html = preview::FilledHtml(job);
    content.title = ToUtf8(answerTitle);
    content.newDoc = newDoc;
    content.follow = follow;
    content.line = 1;
    content.end = 1;
    engine->SetContent(content);
}

// Renders of the preview pane on a thread of their own, and the colouring of their code blocks on the
// window's thread.
#include "markdown/PreviewRender.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <system_error>

#include "base/Thread.h"
#include "markdown/PageStyle.h"
#include "markdown/Preview.h"

namespace preview {

namespace {

// The marker is one NUL byte, sixteen hex digits and a colon, 18 bytes in all. Placeholders append
// a block's index to it.
std::string NewMarker() {
    uint64_t number = 0;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        number = GetTickCount64() ^ reinterpret_cast<uintptr_t>(&number);
    char text[24];
    std::snprintf(text, sizeof text, "%016llx:", static_cast<unsigned long long>(number));
    // The NUL is added as a one-character string because a literal beginning with NUL would be
    // taken as empty.
    return std::string(1, '\0') + text;
}

// The body of the render thread: it touches nothing but the job.
void Run(const std::shared_ptr<RenderJob>& job, HWND window, UINT message) {
    try {
        // The highlighter goes into a copy of the options, so the reference to the job that it
        // captures ends with this call.
        MarkdownOptions options = job->options;
        if (job->colourCode) {
            RenderJob& j = *job;
            options.highlight = [&j](const std::string& language, const std::string& code) {
                // The index is the count before the block is added, so the first block gets 0. The
                // closing NUL ends the digits.
                std::string placeholder = j.marker + std::to_string(j.codes.size()) + '\0';
                j.codes.emplace_back(language, code);
                return placeholder;
            };
        }
        job->result = job->renderer(job->text, options);
    } catch (...) {
        job->failed = true;
        job->result = MarkdownResult();
        job->codes.clear();
    }
    // Release order publishes the result, codes and failure flag to whoever reads `done` with
    // acquire. Posting comes last so that the message finds it set.
    job->done.store(true, std::memory_order_release);
    PostMessageW(window, message, 0, 0);
}

}  // namespace

void StartRender(const std::shared_ptr<RenderJob>& job, HWND window, UINT message) {
    job->marker = NewMarker();
    try {
        // The lambda copies the shared pointer, which keeps the job alive until the thread ends.
        StartDetachedThread([job, window, message] { Run(job, window, message); });
    } catch (const std::system_error&) {
        Run(job, window, message);
    }
}

bool ColourCodeBlocks(RenderJob& job, uint64_t until) {
    while (job.coloured.size() < job.codes.size()) {
        // The number of finished blocks is also the index of the next one, so a later call resumes
        // where this one stopped.
        const auto& [language, code] = job.codes[job.coloured.size()];
        std::string html = HighlightCode(language, code);
        // Even a block without highlighted HTML gets an entry, its escaped text, which keeps both
        // lists in step.
        job.coloured.push_back(html.empty() ? HtmlEscape(code) : std::move(html));
        if (Now() >= until) break;
    }
    return job.coloured.size() == job.codes.size();
}

std::string FilledHtml(RenderJob& job) {
    std::string& html = job.result.html;
    if (job.codes.empty()) return std::move(html);
    std::string out;
    size_t extra = 0;
    for (const std::string& block : job.coloured) extra += block.size();
    out.reserve(html.size() + extra);
    size_t from = 0;
    for (size_t at = html.find(job.marker); at != std::string::npos; at = html.find(job.marker, at + 1)) {
        size_t end = at + job.marker.size();
        size_t index = 0;
        // Digits stop being read once the index reaches the number of blocks, so a long run can't
        // overflow it. With 3 blocks, "999" stops at 9.
        while (end < html.size() && html[end] >= '0' && html[end] <= '9' && index < job.codes.size())
            index = index * 10 + static_cast<size_t>(html[end++] - '0');
        // A marker that isn't a full placeholder stays: `from` doesn't move, so the text is copied
        // with the next piece.
        if (end >= html.size() || html[end] != '\0' || index >= job.coloured.size()) continue;
        out.append(html, from, at - from);
        out += job.coloured[index];
        from = end + 1;
    }
    out.append(html, from, std::string::npos);
    return out;
}

}  // namespace preview

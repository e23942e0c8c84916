// Renders of the preview pane away from the window's thread. The renderer runs on a thread of its own
// and the pane takes the result back through a window message, so no document, however large or
// hostile, holds the window while it renders. Code blocks are coloured through hidden editing controls,
// which belong to the window's thread: the render thread leaves a placeholder for each block and the
// pane colours them a few at a time before the page gets the result.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/MarkdownToHtml.h"
#include "markdown/Preview.h"

namespace preview {

// One render on its way.
struct RenderJob {
    // What is rendered: set on the window's thread before the job starts, only read afterwards.
    std::string text;
    MarkdownOptions options;  // without a highlighter: the job puts its placeholders in
    bool colourCode = false;  // colour the fenced code blocks
    Renderer renderer = MarkdownToHtml;

    // What the result belongs to, held against the pane's state when it comes back.
    bool answer = false;  // an assistant's answer, not a document
    Document* doc = nullptr;
    int docId = 0;
    int64_t changeCount = -1;
    std::wstring path;
    uint64_t answerVersion = 0;
    Browser* target = nullptr;  // the engine it was asked for, and that engine's kind
    bool modern = false;
    bool maths = false;
    uint64_t start = 0;  // preview::Now when it was asked for

    // Written by the render thread, read by the window's thread once `done` is set.
    MarkdownResult result;
    std::vector<std::pair<std::string, std::string>> codes;  // the language and text of each placeholder
    bool failed = false;  // the renderer threw (out of memory): there is nothing to show
    std::atomic<bool> done{false};

    // The window's thread: the HTML of the first coloured.size() code blocks.
    std::vector<std::string> coloured;

    // The start of every placeholder: a NUL byte and a random number drawn for the job, which no
    // document can foresee.
    std::string marker;
};

// Runs the job on a thread of its own (on this one when no thread can be made); when it is done,
// `message` is posted to `window`. The job is shared: the pane may forget it meanwhile.
void StartRender(const std::shared_ptr<RenderJob>& job, HWND window, UINT message);

// Colours the job's code blocks in order on the window's thread, at least one, until the clock
// (preview::Now) reaches `until`; true when every block is coloured.
bool ColourCodeBlocks(RenderJob& job, uint64_t until);

// The rendered HTML with each placeholder replaced by its coloured block (the result's html is used up).
std::string FilledHtml(RenderJob& job);

}  // namespace preview

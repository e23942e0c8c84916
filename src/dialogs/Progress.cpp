#include "dialogs/Progress.h"

#include <commctrl.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"

namespace dialogs {
namespace {

constexpr int kBarSteps = 1000;
constexpr uint64_t kMiB = 1ull << 20;

// The dialog's side: the shared record and what it last showed.
struct Shown {
    Progress* progress = nullptr;
    uint64_t mib = UINT64_MAX;
    std::wstring content;
};

std::wstring CountText(const Progress& progress) {
    return Format(L"{0} of {1}", FormatSize(progress.done.load()), FormatSize(progress.total.load()));
}

HRESULT CALLBACK ProgressCallback(HWND dialog, UINT note, WPARAM wParam, LPARAM, LONG_PTR data) {
    Shown& shown = *reinterpret_cast<Shown*>(data);
    Progress& progress = *shown.progress;
    switch (note) {
        case TDN_CREATED:
            if (progress.total.load() == 0) SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
            else SendMessageW(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, kBarSteps));
            return S_OK;
        case TDN_BUTTON_CLICKED:
            // Cancel closes the dialog only once the work has returned; until then it asks the work to
            // stop and waits, greyed.
            if (progress.finished.load() || wParam != IDCANCEL) return S_OK;
            progress.cancelled = true;
            SendMessageW(dialog, TDM_ENABLE_BUTTON, IDCANCEL, FALSE);
            return S_FALSE;
        case TDN_TIMER: {
            if (progress.finished.load()) {
                SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
                return S_OK;
            }
            const uint64_t total = progress.total.load(), done = std::min(progress.done.load(), total);
            if (total == 0) return S_OK;
            SendMessageW(dialog, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(done * kBarSteps / total), 0);
            if (done / kMiB != shown.mib) {
                shown.mib = done / kMiB;
                shown.content = CountText(progress);
                SendMessageW(dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<LPARAM>(shown.content.c_str()));
            }
            return S_OK;
        }
        default: return S_OK;
    }
}

void ShowDialog(HWND owner, Progress& progress) {
    Shown shown;
    shown.progress = &progress;
    shown.content = CountText(progress);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_SHOW_PROGRESS_BAR | TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION |
                     (progress.total.load() == 0 ? TDF_SHOW_MARQUEE_PROGRESS_BAR : 0) |
                     (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = progress.instruction.c_str();
    config.pszContent = shown.content.c_str();
    config.pfCallback = ProgressCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    // Without task dialogs the work is simply waited for, as before there was a dialog.
    ShowTaskDialog(config);
}

}  // namespace

bool RunWithProgress(HWND owner, Progress& progress, const std::function<void(Progress&)>& work) {
    progress.finished = false;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto body = [&] {
        try {
            work(progress);
        } catch (...) {
            // Work that could not complete (out of memory, say) reports like cancelled work: not at all.
            progress.cancelled = true;
        }
        progress.finished = true;
        if (ended) SetEvent(ended);
    };
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (const std::system_error&) {
        body();
    }
    if (worker.joinable()) {
        if (const Hooks* hooks = CurrentHooks(); hooks && hooks->progress) {
            hooks->progress(owner, progress);
        } else if (!ended || WaitForSingleObject(ended, kProgressQuietMs) == WAIT_TIMEOUT) {
            ShowDialog(owner, progress);
        }
        worker.join();
    }
    if (ended) CloseHandle(ended);
    return !progress.cancelled.load();
}

}  // namespace dialogs

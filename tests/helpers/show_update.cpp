// Shows what an update shows, for a look at it (scripts/screenshot.sh THEME
// updatedownload|updatestart|updatebar|updatedialog): the download of a 40 MiB setup part-way, from a
// scripted server that sends a MiB at a time; the marquee while the setup starts; a window with the update
// bar; or the update dialog with notes and a page. Arguments: a file to write the shown window's screen
// rectangle to once it is painted, a file whose appearance closes it, "light" or "dark", and "download",
// "start", "bar" or "dialog".
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Http.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "plugins/UpdateDialogs.h"
#include "plugins/UpdateInstall.h"
#include "plugins/Workers.h"
#include "shell/Frame.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("The quick brown fox jumps over the lazy dog.\n");
    if (!frame) return 1;
    const std::wstring shape = argv[4];
    update::Manifest manifest;
    manifest.version = L"1.5";
    manifest.numbers = {1, 5};
    manifest.notes = L"Faster start with many tabs.\nFind in Files keeps its last folders.\nFixes for the hex view.";
    manifest.page = L"https://orvane.org/orvane/1.5";
    if (shape == L"bar") {
        update::PendingUpdate = manifest;
        update::LayoutAllFrames();
        testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
        return 0;
    }
    if (shape == L"dialog") {
        testsupport::WatchDialog(argv[1], argv[2]);
        // The dialog has Close, not Cancel: once the picture is taken, Close is pressed.
        static std::wstring done;
        done = argv[2];
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            if (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) return;
            if (HWND box = testsupport::VisibleDialogOfThisThread()) SendMessageW(box, TDM_CLICK_BUTTON, IDCLOSE, 0);
        });
        update::UpdateDialog(frame, manifest, update::kBySetup);
        DestroyWindow(frame->hwnd);
        return 0;
    }
    constexpr int64_t kSize = 40ll << 20;
    http::SetSenderForTests([](const http::Request&, const http::Cancel* cancel, const http::Sink& sink) {
        http::Response response;
        response.status = 200;
        const std::string piece(1 << 20, 'x');
        for (int64_t sent = 0; sent < kSize; sent += piece.size()) {
            if (sent == 13ll << 20) Sleep(300);  // part-way until the picture is taken
            if ((cancel && cancel->Cancelled()) || !sink(piece)) {
                response.stopped = true;
                return response;
            }
        }
        return response;
    });
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"orvane-update-" + std::to_wstring(GetCurrentProcessId()) + L".exe";

    update::UpdateProgress progress;
    std::wstring error;
    testsupport::WatchDialog(argv[1], argv[2]);
    if (shape == L"start") {
        progress.instruction = Tr(L"Starting Orvane's setup");
        progress.content = Format(L"Orvane closes now, and opens again when Orvane {0} is installed.", L"1.5");
        update::RunWithProgress(frame->hwnd, progress, [&] {
            while (!progress.cancelled.load()) Sleep(50);
        }, error);
    } else {
        progress.instruction = Format(L"Downloading Orvane {0}", L"1.5");
        progress.total = kSize;
        update::Package package{L"https://orvane.org/f/setup.exe", kSize, std::string(64, '0')};
        update::RunWithProgress(frame->hwnd, progress, [&] {
            // Slowed to a MiB every tenth of a second through the progress callback.
            HANDLE out = nullptr;
            std::wstring ignored;
            update::Download(package, file, &progress.cancel, [&](int64_t written) {
                progress.done = written;
                if (written >= (13ll << 20)) Sleep(100);
                return !progress.cancelled.load();
            }, out, ignored);
        }, error);
    }
    http::SetSenderForTests({});
    DeleteFileW(file.c_str());
    DestroyWindow(frame->hwnd);
    return 0;
}

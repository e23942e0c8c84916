// The download of a setup on a scripted HTTP client into temporary files, and the update folder made safe
// before anything is put in it.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "base/Text.h"
#include "plugins/LinkSupport.h"
#include "plugins/PluginPackage.h"
#include "plugins/SignedSupport.h"
#include "plugins/UpdateInstall.h"
#include "support/TestSupport.h"

namespace {

using namespace signedtest;

const std::wstring kNotTheFile =
    L"The download isn't the file Orvane's website announced, so it wasn't used. Try again later.";

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

size_t FilesIn(const std::wstring& folder) {
    size_t count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

}  // namespace

TEST(UpdateDownload, OutcomesOnDisk) {
    const std::string content = Bytes(300000);
    update::Package package{L"https://orvane.org/f/setup.exe", static_cast<int64_t>(content.size()), Sha256(content)};
    std::string changed = content;
    changed[150000] ^= 1;
    enum Play { kNothing, kFailWrite, kStopInCallback, kCancelToken };
    struct Case {
        const char* what;
        int status;
        std::string body;
        Play play;
        std::wstring clientError;
        bool ok;
        std::wstring error;  // "<path>" stands for the saving message with the path
        int64_t lastProgress;
    } cases[] = {
        {"good", 200, content, kNothing, L"", true, L"", 300000},
        {"one byte too many", 200, content + "x", kNothing, L"", false, kNotTheFile, 262144},
        {"one byte short", 200, content.substr(1), kNothing, L"", false, kNotTheFile, 299999},
        {"same size, another hash", 200, changed, kNothing, L"", false, kNotTheFile, 300000},
        {"a failed write", 200, content, kFailWrite, L"", false, L"<path>", 300000},
        {"stopped by the progress callback", 200, content, kStopInCallback, L"", false, L"", 131072},
        {"cancelled by the token", 200, content, kCancelToken, L"", false, L"", 131072},
        {"404", 404, "", kNothing, L"", false, L"Orvane's website answered with HTTP status 404.", 0},
        {"no answer", 0, "", kNothing, L"Timed out.", false, L"Timed out.", 0},
        {"broken off", 200, content.substr(0, 100000), kNothing, L"The connection was reset.", false,
         L"The connection was reset.", 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir temp;
        const std::wstring path = temp / L"Orvane-1.5-setup.exe";
        FakeServer server;
        server.status = c.status;
        server.body = c.body;
        server.error = c.clientError;
        http::Cancel cancel;
        int64_t last = 0;
        size_t pieces = 0;
        server.beforePiece = [&](size_t) {
            ++pieces;
            if (c.play == kCancelToken && pieces == 3) cancel.Abort();
        };
        int writes = 0;
        if (c.play == kFailWrite)
            update::SetFileWriterForTests([&](HANDLE, const char*, DWORD) { return ++writes < 1; });
        HANDLE out = reinterpret_cast<HANDLE>(1);
        std::wstring error = L"old";
        const bool ok = update::Download(package, path, &cancel, [&](int64_t written) {
            last = written;
            return !(c.play == kStopInCallback && written >= 131072);
        }, out, error);
        update::SetFileWriterForTests({});
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error, c.error == L"<path>" ? L"The download can't be saved in " + path + L"." : c.error);
        EXPECT_EQ(last, c.lastProgress);
        if (c.what == std::string("one byte too many")) { EXPECT_EQ(pieces, 5u); }  // stopped at the piece that overflows
        if (!ok) {
            EXPECT_EQ(out, INVALID_HANDLE_VALUE);
            EXPECT_EQ(FilesIn(temp.Path()), 0u);
            continue;
        }
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        // The file is what was announced, and no one may change or delete it while the handle is open.
        std::string onDisk;
        ASSERT_TRUE(ReadWholeFile(path, onDisk));
        EXPECT_EQ(onDisk, content);
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        CloseHandle(out);
    }

    // The pieces go to disk gathered into writes of 1 MiB, and the client is asked for bulk reads; a
    // write that fails stops the transfer there.
    const std::string large = Bytes(3 * 1048576 + 5);
    const update::Package big{package.url, static_cast<int64_t>(large.size()), Sha256(large)};
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a write fails" : "large writes");
        testsupport::TempDir temp;
        const std::wstring path = temp / L"Orvane-1.5-setup.exe";
        FakeServer server;
        server.body = large;
        std::vector<DWORD> writes;
        update::SetFileWriterForTests([&](HANDLE file, const char* data, DWORD size) {
            writes.push_back(size);
            DWORD done = 0;
            return !(failing && writes.size() == 2) && WriteFile(file, data, size, &done, nullptr) && done == size;
        });
        int64_t last = 0;
        HANDLE out = INVALID_HANDLE_VALUE;
        std::wstring error;
        const bool ok = update::Download(big, path, nullptr, [&](int64_t written) {
            last = written;
            return true;
        }, out, error);
        update::SetFileWriterForTests({});
        EXPECT_TRUE(server.seen.bulkReads);
        if (!failing) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(writes, (std::vector<DWORD>{1048576, 1048576, 1048576, 5}));
            std::string onDisk;
            EXPECT_TRUE(ReadWholeFile(path, onDisk));
            EXPECT_TRUE(onDisk == large);
            if (ok) CloseHandle(out);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, L"The download can't be saved in " + path + L".");
            EXPECT_EQ(last, 2 * 1048576 - 65536);  // the piece that filled the second write was not counted
            EXPECT_EQ(writes.size(), 2u);
            EXPECT_EQ(FilesIn(temp.Path()), 0u);
        }
    }

    // A file that cannot be made.
    FakeServer server;
    server.body = content;
    HANDLE out = nullptr;
    std::wstring error;
    const std::wstring nowhere = L"Q:\\no such folder\\Orvane-1.5-setup.exe";
    EXPECT_FALSE(update::Download(package, nowhere, nullptr, {}, out, error));
    EXPECT_EQ(error, L"The download can't be saved in " + nowhere + L".");
}

// A long download is written out by the system while it comes, so that the flush before the read-back
// finds little left: a flush each time kDownloadFlushStep more bytes are on disk, before the body has
// ended, and the last one of the whole file.
TEST(UpdateDownload, FlushedWhileItComes) {
    const int64_t step = update::kDownloadFlushStep;
    const std::string body = Bytes(static_cast<size_t>(2 * step + 5));
    const update::Package package{L"https://orvane.org/f/setup.exe", static_cast<int64_t>(body.size()), Sha256(body)};
    testsupport::TempDir temp;
    const std::wstring path = temp / L"Orvane-1.5-setup.exe";
    FakeServer server;
    server.body = body;
    server.piece = 1048576;
    std::mutex mutex;
    std::vector<int64_t> flushes;
    update::SetFileFlusherForTests([&](HANDLE file, int64_t written) {
        FlushFileBuffers(file);
        std::lock_guard<std::mutex> lock(mutex);
        flushes.push_back(written);
    });
    // The last piece waits for the flush of what came before it (bounded only so that a download that
    // flushes only at its end fails the test instead of hanging it).
    server.beforePiece = [&](size_t at) {
        if (static_cast<int64_t>(at) != 2 * step) return;
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!flushes.empty() && flushes.back() == 2 * step) return;
            }
            Sleep(10);
        }
    };
    HANDLE out = INVALID_HANDLE_VALUE;
    std::wstring error;
    const bool ok = update::Download(package, path, nullptr, {}, out, error);
    update::SetFileFlusherForTests({});
    EXPECT_TRUE(ok) << ToUtf8(error);
    if (ok) CloseHandle(out);
    // A flush asked for while one runs may take the place of the one before it.
    ASSERT_GE(flushes.size(), 2u);
    EXPECT_EQ(flushes[flushes.size() - 2], 2 * step);
    EXPECT_EQ(flushes.back(), 2 * step + 5);
    EXPECT_LE(flushes.size(), 3u);
}

namespace {

std::wstring g_linkFolder;

bool FolderMarkedAsLink(const std::wstring& path) { return !g_linkFolder.empty() && path == g_linkFolder; }

}  // namespace

TEST(UpdateFolder, MadeARealEmptyFolder) {
    testsupport::TempDir temp;
    update::SetTempFolderForTests(temp.Path());
    const std::wstring folder = update::UpdateFolder();
    EXPECT_EQ(folder, temp / L"Orvane update");

    // Files, read-only files and nested folders are all gone.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub\\deeper").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\Orvane-1.4-setup.exe", "old"));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\sub\\deeper\\planted.dll", "x"));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\locked.txt", "x"));
    SetFileAttributesW((folder + L"\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(update::PrepareUpdateFolder());
    EXPECT_EQ(FilesIn(folder), 0u);

    // A file at the folder's place.
    RemoveDirectoryW(folder.c_str());
    ASSERT_TRUE(WriteWholeFile(folder, "a file"));
    EXPECT_TRUE(update::PrepareUpdateFolder());
    EXPECT_TRUE(FolderExists(folder));

    // A junction at the folder's place, and one inside it: removed, never followed.
    const std::wstring target = temp / L"victim";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(target + L"\\precious.txt", "keep me"));
    RemoveDirectoryW(folder.c_str());
    const bool junctions = testlinks::MakeJunction(folder, target);
    if (junctions) {
        EXPECT_TRUE(update::PrepareUpdateFolder());
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        EXPECT_TRUE((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
        ASSERT_TRUE(testlinks::MakeJunction(folder + L"\\inner", target));
        EXPECT_TRUE(update::PrepareUpdateFolder());
        EXPECT_EQ(FilesIn(folder), 0u);
    } else {
        // This system makes no junctions: the folder is marked as one, which cannot be removed while
        // it holds the files: the folder is refused, and its files are left alone.
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(folder + L"\\precious.txt", "keep me"));
        g_linkFolder = folder;
        plugins::SetLinkProbeForTests(FolderMarkedAsLink);
        EXPECT_FALSE(update::PrepareUpdateFolder());
        std::string kept;
        EXPECT_TRUE(ReadWholeFile(folder + L"\\precious.txt", kept));
        // A marked link inside the folder is removed itself (empty here), its neighbours emptied.
        g_linkFolder = folder + L"\\inner";
        DeleteFileW((folder + L"\\precious.txt").c_str());
        ASSERT_TRUE(CreateDirectoryW(g_linkFolder.c_str(), nullptr));
        EXPECT_TRUE(update::PrepareUpdateFolder());
        EXPECT_EQ(FilesIn(folder), 0u);
        plugins::SetLinkProbeForTests(nullptr);
        g_linkFolder.clear();
    }
    std::string kept;
    EXPECT_TRUE(ReadWholeFile(target + L"\\precious.txt", kept));
    EXPECT_EQ(kept, "keep me");
    update::SetTempFolderForTests(L"");
}

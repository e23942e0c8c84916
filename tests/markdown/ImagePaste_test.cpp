// Pasting into Markdown documents through the real clipboard: images saved as "image-N.png" and
// linked, image files linked where they are, the notices, and what is left to the ordinary paste;
// besides, the DIB reading, link targets and image folder on their own.
#include "markdown/ImagePaste.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "markdown/MarkdownCommands.h"
#include "markdown/MdEditTestSupport.h"
#include "markdown/MdImageTestSupport.h"
#include "shell/CommandTable.h"

namespace {

using testsupport::Pump;

// Copies the bytes because the fields of a .bmp header lie at offsets such as 2 and 10, where a
// 32-bit read would not be aligned. The caller makes sure that four bytes follow the offset.
uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A .bmp file is the DIB with a 14-byte file header in front, and that header must say where the
// pixels start: after the DIB header, any colour masks and the colour table. The cases vary these
// three parts.
TEST(MdImagePaste, DibToBmpFindsThePixels) {
    auto header = [](uint32_t size, int bits, uint32_t compression, uint32_t used, int width = 2, int height = 2) {
        BITMAPINFOHEADER h = {};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bits);
        h.biCompression = compression;
        h.biClrUsed = used;
        std::string bytes = mdimagetest::Bytes(h);
        // The size field is written last, over the 40 set above, so that a case can claim 39 or
        // 4000 bytes while the header really has 40.
        std::memcpy(bytes.data(), &size, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string dib;
        int64_t offset;  // of the pixels in the .bmp file; -1 for no file
    };
    // Without extras the pixels start at 14 + 40 = 54. A full 8-bit table adds 256 entries of 4
    // bytes, 3 used colours add 12 bytes, and bit fields add three masks of 4 bytes. The
    // 0xFFFFFFFF colours would wrap around in 32-bit arithmetic to a table of minus 4 bytes and a
    // believable offset of 50, so the sum needs a wider type.
    const std::vector<Case> cases = {
        {"32 bits, no colour table", header(40, 32, BI_RGB, 0) + std::string(16, '\0'), 54},
        {"8 bits, a full colour table", header(40, 8, BI_RGB, 0) + std::string(1024 + 8, '\0'), 54 + 1024},
        {"4 bits, 3 colours used", header(40, 4, BI_RGB, 3) + std::string(12 + 8, '\0'), 54 + 12},
        {"24 bits with colours used", header(40, 24, BI_RGB, 2) + std::string(8 + 16, '\0'), 54 + 8},
        {"bit fields after a 40-byte header", header(40, 32, BI_BITFIELDS, 0) + std::string(12 + 16, '\0'), 54 + 12},
        {"V5 header with masks inside", mdimagetest::AlphaDibV5(), 14 + 124},
        {"V5 header followed by masks", mdimagetest::AlphaDibV5() + std::string(12, '\0'), 14 + 124 + 12},
        {"too short", std::string(39, '\0'), -1},
        {"header size too small", header(39, 32, BI_RGB, 0) + std::string(16, '\0'), -1},
        {"header size past the data", header(4000, 32, BI_RGB, 0) + std::string(16, '\0'), -1},
        {"colour table past the data", header(40, 8, BI_RGB, 0) + std::string(16, '\0'), -1},
        {"absurd colours used", header(40, 32, BI_RGB, 0xFFFFFFFF) + std::string(16, '\0'), -1},
    };
    for (const Case& c : cases) {
        const std::string bmp = mdedit::DibToBmp(c.dib);
        // An empty string is how DibToBmp reports a DIB it cannot use.
        if (c.offset < 0) {
            EXPECT_TRUE(bmp.empty()) << c.name;
            continue;
        }
        // Stops the test on a wrong size, since the reads below take their offsets for granted.
        ASSERT_EQ(bmp.size(), c.dib.size() + 14) << c.name;
        EXPECT_EQ(bmp.substr(0, 2), "BM") << c.name;
        // The file header holds the file's size at 2, four reserved bytes that must be zero at 6,
        // and the offset of the pixels at 10.
        EXPECT_EQ(U32(bmp, 2), c.dib.size() + 14) << c.name;
        EXPECT_EQ(U32(bmp, 6), 0u) << c.name;
        EXPECT_EQ(U32(bmp, 10), static_cast<uint32_t>(c.offset)) << c.name;
        EXPECT_EQ(bmp.substr(14), c.dib) << c.name;
    }
}

TEST(MdImagePaste, EncodePngRefusesWhatItCannotRead) {
    std::string png;
    // A good image goes first, so that the refusals below are not simply an encoder that never
    // works.
    ASSERT_TRUE(mdedit::EncodePng(mdedit::DibToBmp(mdimagetest::ZeroAlphaDib()), png));
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // An image that claims to be 60000 by 60000 pixels with 16 bytes of them, and bytes of no image.
    std::string huge = mdimagetest::ZeroAlphaDib();
    const int32_t side = 60000;
    // Width and height lie at 4 and 8 in the DIB header. At four bytes a pixel this size would ask
    // for 14.4 billion bytes, more than 32 bits can count.
    std::memcpy(huge.data() + 4, &side, 4);
    std::memcpy(huge.data() + 8, &side, 4);
    // The empty string matters because DibToBmp returns it on failure and its result is passed
    // straight on to EncodePng.
    for (const std::string& bad : {mdedit::DibToBmp(huge), std::string("not an image at all"), std::string()}) {
        std::string out;
        EXPECT_FALSE(mdedit::EncodePng(bad, out));
    }
}

// Links are relative to the document's folder where a relative path exists. Another drive or a
// network share gives a full target instead. Spaces, parentheses, "%" and "#" are escaped, since
// they could end the link or change its meaning, while letters beyond ASCII stay as UTF-8.
TEST(MdImagePaste, LinkTargetsAndImageFolder) {
    struct Case {
        const wchar_t* file;
        const char* url;
    } cases[] = {
        {L"C:\\notes\\image-1.png", "image-1.png"},
        {L"C:\\notes\\img\\image-1.png", "img/image-1.png"},
        {L"C:\\notes\\my pic (1).png", "my%20pic%20%281%29.png"},
        {L"C:\\notes\\50% #2.png", "50%25%20%232.png"},
        {L"C:\\other\\a.png", "../other/a.png"},
        {L"D:\\pics\\a.png", "D:/pics/a.png"},
        {L"\\\\server\\share\\a.png", "file://server/share/a.png"},
        {L"C:\\notes\\\u00e9t\u00e9.png", "\xc3\xa9t\xc3\xa9.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(mdedit::LinkUrl(L"C:\\notes", c.file), c.url) << ToUtf8(c.file);

    // A blank setting means the document's own folder. Anything else is trimmed, taken relative to
    // that folder unless it is a full path, and freed of its ".." parts.
    struct FolderCase {
        const wchar_t* setting;
        const wchar_t* folder;
    } folders[] = {
        {L"", L"C:\\notes"},
        {L"  \t", L"C:\\notes"},
        {L" img ", L"C:\\notes\\img"},
        {L"..\\shared\\pics", L"C:\\shared\\pics"},
        {L"D:\\x\\..\\pics", L"D:\\pics"},
    };
    // The settings are global, so they are reset before the loop and again after it for the tests
    // that follow.
    ResetSettings();
    for (const FolderCase& c : folders) {
        TheSettings.ImageFolder = c.setting;
        EXPECT_EQ(ToUtf8(mdedit::PasteImageFolder(L"C:\\notes")), ToUtf8(c.folder)) << ToUtf8(c.setting);
    }
    ResetSettings();
}

// ---- Through the clipboard ----

using Formats = std::vector<std::pair<UINT, std::string>>;

// Includes the closing null character, which CF_UNICODETEXT and the names of a drop list both
// need: "words" gives 12 bytes, not 10.
std::string WideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// A CF_HDROP list of the files, as the file manager puts it on the clipboard.
std::string DropList(const std::vector<std::wstring>& files) {
    DROPFILES header = {};
    // The names start right after the structure, and fWide says that they are UTF-16.
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::string bytes = mdimagetest::Bytes(header);
    for (const std::wstring& file : files) bytes += WideBytes(file);
    // Each name already ends in a null; one more marks the end of the list.
    return bytes + std::string(sizeof(wchar_t), '\0');
}

class MdImagePasteClipboard : public texttest::TextWindowTest {
protected:
    void TearDown() override {
        // A folder set by one test must not steer the next one, even when the test stopped early
        // at a failed assertion.
        TheSettings.ImageFolder.clear();
        TextWindowTest::TearDown();
    }

    void Put(const Formats& formats) {
        bool open = false;
        // The clipboard belongs to the whole desktop, and another program may have it open at the
        // moment. Up to 50 tries, 20 ms apart, wait about a second for it.
        for (int attempt = 0; attempt < 50 && !open; ++attempt) {
            open = OpenClipboard(frame->hwnd);
            if (!open) Sleep(20);
        }
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(open);
        // Drops what earlier cases left and makes the frame's window the owner, which has to
        // happen before any data is set.
        EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
            GlobalUnlock(memory);
            // On success the system owns the memory, so it must not be freed here. The clipboard
            // also requires it to be movable.
            EXPECT_NE(SetClipboardData(format, memory), nullptr);
        }
        // While the clipboard stays open here, no other window can open it.
        CloseClipboard();
    }

    // A new Markdown file of the folder ("note1.md", "note2.md", ...), shown with "|" as its caret (or
    // "[" "]" a selection).
    Document* ShowNote(const std::string& marked, const wchar_t* extension = L".md") {
        const testsupport::MarkedText parsed = testsupport::ParseMarked(marked);
        // The number goes up with each call, so every note is a new file with an undo history of
        // its own. Names leaves out whatever begins with "note", so files a test wants to see
        // there need other names.
        const std::wstring name = L"note" + std::to_wstring(++notes_) + extension;
        Document* doc = WriteAndShow(frame, JoinPath(folder_.Path(), name), parsed.text);
        if (!doc) return nullptr;
        // The language is set whatever the extension is, so a test that wants another one changes
        // it after this call.
        frame->SetLanguage(doc, Languages::Find("markdown"));
        View().SetSel(parsed.selections[0].first, parsed.selections[0].second);
        // Clears what opening the file may have shown, so that Notice reports only the paste under
        // test.
        frame->noticeText.clear();
        return doc;
    }

    std::wstring Path(const std::wstring& relative) const { return JoinPath(folder_.Path(), relative); }
    std::string Notice() const { return ToUtf8(frame->noticeText); }
    std::string Tr8(const wchar_t* english) const { return ToUtf8(Tr(english)); }

    // The names in the folder but the notes, sorted.
    std::vector<std::string> Names(const std::wstring& folder) const {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
        // A folder that does not exist gives an empty list, the same as an empty one.
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L".." && name.rfind(L"note", 0) != 0) names.push_back(ToUtf8(name));
        } while (FindNextFileW(find, &found));
        FindClose(find);
        // The order in which the files are found depends on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir folder_;
    int notes_ = 0;
};

TEST_F(MdImagePasteClipboard, ImagesAreSavedAndLinked) {
    // The image folder of the setting is made; with nothing selected the caret lands between the brackets.
    TheSettings.ImageFolder = L"img";
    ShowNote("see |.");
    Put({{CF_DIB, mdimagetest::ZeroAlphaDib()}});
    ASSERT_TRUE(MarkdownCanPaste(frame));
    ASSERT_TRUE(MarkdownPaste(frame));
    EXPECT_EQ(testsupport::ReadMarked(View()), "see !\\[|\\](img/image-1.png).");
    // The notice names the file with a backslash, as a path, while the link above needs a forward
    // slash.
    EXPECT_EQ(Notice(), ToUtf8(Format(L"Image saved as {0}.", L"img\\image-1.png")));
    EXPECT_EQ(Names(Path(L"img")), std::vector<std::string>{"image-1.png"});
    std::string png;
    ASSERT_TRUE(ReadWholeFile(Path(L"img\\image-1.png"), png));
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // One undo takes back the whole link.
    View().Call(SCI_UNDO);
    EXPECT_EQ(texttest::TextOf(View()), "see .");

    // Past image-1.png, image-2.png and a folder named image-3.png; the selected text describes it;
    // the "PNG" format is taken as it is.
    TheSettings.ImageFolder.clear();
    // Only the names matter here. Files 1 and 2 and the folder in place of 3 are all taken, so the
    // next image must become number 4 and overwrite none of them.
    WriteWholeFile(Path(L"image-1.png"), "x");
    WriteWholeFile(Path(L"image-2.png"), "x");
    ASSERT_TRUE(CreateDirectoryW(Path(L"image-3.png").c_str(), nullptr));
    ShowNote("a [cat] b");
    ASSERT_TRUE(mdedit::EncodePng(mdedit::DibToBmp(mdimagetest::ZeroAlphaDib()), png));
    Put({{mdedit::PngClipboardFormat(), png}});
    ASSERT_TRUE(MarkdownPaste(frame));
    // With a selection the description is already there, so the caret goes behind the link and not
    // between the brackets.
    EXPECT_EQ(testsupport::ReadMarked(View()), "a !\\[cat\\](image-4.png)| b");
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(Path(L"image-4.png"), saved));
    // Equal byte for byte: the PNG was not decoded and encoded again.
    EXPECT_EQ(saved, png);

    // Through Edit.Paste.
    ShowNote("x|");
    Put({{CF_DIBV5, mdimagetest::AlphaDibV5()}});
    frame->RunCommand(cmd::EditPaste);
    EXPECT_EQ(testsupport::ReadMarked(View()), "x!\\[|\\](image-5.png)");
    // The folder "img" from the first paste is still there, since undo changes the text and not
    // the disk.
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"image-1.png", "image-2.png", "image-3.png", "image-4.png",
                                                               "image-5.png", "img"}));
}

TEST_F(MdImagePasteClipboard, ImageFilesAreLinkedWhereTheyAre) {
    // None of these files is made here, so the links come from the names alone. The extensions in
    // mixed case must still count as images.
    const std::vector<std::wstring> three = {Path(L"pics\\one.png"), Path(L"my pic (2).JPG"), L"D:\\art\\x.Svg"};
    ShowNote("|");
    // The links of several files are joined by the document's own line end, so it is fixed here
    // for the comparison below.
    View().Call(SCI_SETEOLMODE, SC_EOL_CRLF);
    Put({{CF_HDROP, DropList(three)}});
    ASSERT_TRUE(MarkdownCanPaste(frame));
    ASSERT_TRUE(MarkdownPaste(frame));
    EXPECT_EQ(testsupport::ReadMarked(View()),
              "!\\[|\\](pics/one.png)\r\n!\\[\\](my%20pic%20%282%29.JPG)\r\n!\\[\\](D:/art/x.Svg)");
    EXPECT_EQ(Notice(), ToUtf8(Format(L"Linked {0} images.", 3)));
    View().Call(SCI_UNDO);
    EXPECT_EQ(texttest::TextOf(View()), "");
    // A single undo removed all three links and nothing is left to undo, so they went in as one
    // step.
    EXPECT_FALSE(View().Call(SCI_CANUNDO));

    // One file on a network share, with the selection as its description.
    ShowNote("[share]");
    Put({{CF_HDROP, DropList({L"\\\\server\\docs\\a.gif"})}});
    ASSERT_TRUE(MarkdownPaste(frame));
    EXPECT_EQ(testsupport::ReadMarked(View()), "!\\[share\\](file://server/docs/a.gif)|");
    EXPECT_EQ(Notice(), ToUtf8(Format(L"Linked {0}.", L"\\\\server\\docs\\a.gif")));

    // A list with one file that is no image is left to the ordinary paste.
    ShowNote("|");
    // The list is taken as a whole: the image in it is not linked either, and nothing is saved.
    Put({{CF_HDROP, DropList({Path(L"a.png"), Path(L"notes.txt")})}});
    EXPECT_FALSE(MarkdownCanPaste(frame));
    EXPECT_FALSE(MarkdownPaste(frame));
    EXPECT_EQ(texttest::TextOf(View()), "");
    EXPECT_TRUE(Names(folder_.Path()).empty());
}

TEST_F(MdImagePasteClipboard, WhatTheMarkdownPasteLeavesOrRefuses) {
    // Text and a bitmap together are pasted as text, by the editing control.
    ShowNote("|");
    Put({{CF_UNICODETEXT, WideBytes(L"words")}, {CF_DIB, mdimagetest::ZeroAlphaDib()}});
    // Text comes first when both are there, so the command below passes the paste on to the
    // editing control.
    EXPECT_FALSE(MarkdownCanPaste(frame));
    frame->RunCommand(cmd::EditPaste);
    EXPECT_EQ(texttest::TextOf(View()), "words");

    // Another language, a read-only view and several selections leave an image alone.
    Put({{CF_DIB, mdimagetest::ZeroAlphaDib()}});
    Document* doc = ShowNote("|", L".txt");
    frame->SetLanguage(doc, Languages::Find("text"));
    EXPECT_FALSE(MarkdownPaste(frame));
    ShowNote("|");
    View().Call(SCI_SETREADONLY, 1);
    EXPECT_FALSE(MarkdownPaste(frame));
    // Made writable again, so that only the second selection can be the reason for the last
    // refusal.
    View().Call(SCI_SETREADONLY, 0);
    View().Call(SCI_ADDSELECTION, 0, 0);
    EXPECT_FALSE(MarkdownCanPaste(frame));

    struct Case {
        const char* name;
        std::function<void()> prepare;
        // Only the beginning of the notice is compared, because a failed save adds more text after
        // it.
        std::wstring notice;
    };
    const std::vector<Case> cases = {
        {"an untitled document",
         [&] {
             ShowMarked(frame, "markdown", "|");
             frame->noticeText.clear();
         },
         Tr(L"Save the document first: a pasted image is saved as a file next to it.")},
        {"a malformed DIB",
         [&] {
             ShowNote("|");
             std::string dib = mdimagetest::ZeroAlphaDib();
             dib[0] = 100;  // a header longer than the data
             Put({{CF_DIB, dib.substr(0, 60)}});
         },
         Tr(L"Could not read the image on the clipboard.")},
        {"an image of absurd size",
         [&] {
             ShowNote("|");
             std::string dib = mdimagetest::ZeroAlphaDib();
             // Four bytes for each pixel of such a square come to almost 2 to the power of 64,
             // which a signed 64-bit size cannot hold either.
             const int32_t side = 0x7FFFFFFF;
             std::memcpy(dib.data() + 4, &side, 4);
             std::memcpy(dib.data() + 8, &side, 4);
             Put({{CF_DIB, dib}});
         },
         Tr(L"Could not read the image on the clipboard.")},
        {"an image folder that cannot be made",
         [&] {
             ShowNote("|");
             // A plain file has the name of the parent folder, so no folder can be made below it.
             // This case comes last because its setting stays until TearDown.
             WriteWholeFile(Path(L"blocked"), "a file");
             TheSettings.ImageFolder = L"blocked\\img";
             Put({{CF_DIB, mdimagetest::ZeroAlphaDib()}});
         },
         L"Could not save"},
    };
    for (const Case& c : cases) {
        c.prepare();
        const std::string before = texttest::TextOf(View());
        // True means that the Markdown paste took charge, even though it only showed a notice, so
        // the ordinary paste is not tried. The refusals further up return false and leave the
        // paste to others.
        EXPECT_TRUE(MarkdownPaste(frame)) << c.name;
        EXPECT_EQ(Notice().substr(0, ToUtf8(c.notice).size()), ToUtf8(c.notice)) << c.name;
        EXPECT_EQ(texttest::TextOf(View()), before) << c.name;
        // Every case starts with a fresh document, so any undo step would come from the failed
        // paste.
        EXPECT_FALSE(View().Call(SCI_CANUNDO)) << c.name;
    }
    // No image and no temporary file anywhere.
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"blocked"});
}

}  // namespace

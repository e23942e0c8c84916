/*
 * Checks that reading a file in pieces into a sink gives what decoding its bytes in one go gives.
 * The first test writes a table of byte strings to disk, takes the expected result from
 * DecodeFile, then runs ReadFileText on the same file with three piece sizes and compares the text
 * the Recorder collected and the facts reported about the file. The second test covers a missing
 * file, a sink that refuses text and a code page that cannot be converted.
 */
#include "document/FileText.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// Keeps what it is given, and what it was told.
struct Recorder : TextSink {
    std::string text;
    uint64_t announced = 0;
    int begins = 0;
    int restarts = 0;
    size_t refuseAfter = SIZE_MAX;  // bytes it takes before it refuses

    bool Begin(uint64_t length) override {
        ++begins;
        announced = length;
        text.clear();
        return true;
    }
    bool Append(std::string_view utf8) override {
        EXPECT_GT(begins, 0);
        // The limit is tested before anything is added, so a refused piece leaves the text as it
        // was.
        if (text.size() + utf8.size() > refuseAfter) return false;
        text.append(utf8);
        return true;
    }
    void Restart() override {
        ++restarts;
        // Only the collected text goes; the announced length stays, so it can still be compared
        // with the final text after a restart.
        text.clear();
    }
};

std::string Repeat(std::string_view piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

class FileTextTest : public ::testing::Test {
protected:
    // Error messages are translated, and the last check of this file searches one for English
    // words, so the language is fixed here.
    static void SetUpTestSuite() { LoadTranslations(L"en"); }
    TempDir dir;
};

}  // namespace

// Reading in pieces finds what decoding all the bytes at once finds, whatever the size of the pieces.
TEST_F(FileTextTest, PiecesGiveWhatTheWholeFileGives) {
    // Each line has 21 bytes, with characters of one, two, three and four bytes. Behind the
    // three-byte mark, pieces of 7 bytes end at offsets 4, 11 and 18 of the first line, which cuts
    // both the two-byte and the four-byte character.
    const std::string utf8Lines = Repeat("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 line\r\n", 40);
    std::string utf16;
    ASSERT_TRUE(EncodeText(utf8Lines + "\xF0\x9F\x98\x80", {1200, true}, utf16));
    std::string utf16be;
    ASSERT_TRUE(EncodeText(utf8Lines, {1201, false}, utf16be));
    std::string utf32;
    ASSERT_TRUE(EncodeText(utf8Lines, {12000, true}, utf32));
    // The valid part is 20000 lines of 6 bytes, 120000 bytes in all, so the bad bytes come long
    // after the first pieces. Seventeen of them turn the file into 1252 with one restart; a single
    // one leaves it UTF-8.
    const std::string validThenBad = Repeat("\xC3\xA9t\xC3\xA9\n", 20000) + Repeat("caf\xE9\n", 17);  // 1252 far in
    const std::string validThenStray = Repeat("\xC3\xA9t\xC3\xA9\n", 20000) + "caf\xE9\n";  // one stray byte
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Encoding> forced;
        int restarts;  // of the UTF-8 first taken (with pieces of 7 bytes)
    } cases[] = {
        {"empty", "", std::nullopt, 0},
        {"ascii", "one\ntwo\nthree\n", std::nullopt, 0},
        {"utf-8 mark", "\xEF\xBB\xBF" + utf8Lines, std::nullopt, 0},
        {"utf-8 cut off at the end", "euro \xE2\x82", std::nullopt, 0},
        {"1252 at once", "caf\xE9 cr\xE8me\r\n", std::nullopt, 0},
        {"1252 far into the file", validThenBad, std::nullopt, 1},
        {"utf-8 with a stray byte far into the file", validThenStray, std::nullopt, 0},
        {"1252 among a few sequences, found at its end", "\xC3\xA9 caf\xE9 cr\xE8me\r\n", std::nullopt, 1},
        {"utf-8 asked for, bad bytes", "ok \xC3\xA9 then \xFF bad\n\xE2\x82", Encoding{65001, false}, 0},
        {"utf-16 le mark, odd length", utf16 + "x", std::nullopt, 0},
        {"utf-16 be without mark", utf16be, std::nullopt, 0},
        {"utf-32 le mark", utf32, std::nullopt, 0},
        {"binary", std::string("ab\0cd\0ef\xE9", 9), std::nullopt, 0},
        {"zero byte after 64 KiB", std::string(70000, 'a') + std::string(1, '\0') + "\n", std::nullopt, 0},
        {"cr lf across pieces", "abcdef\r\nabcdef\r\n\r" + std::string(5, 'x') + "\n", std::nullopt, 0},
        {"shift-jis asked for", "ok\n\x82\xa0\x82\xa2\n\x82\xa0\x85\x40\n", Encoding{932, false}, 0},
        {"long first line", std::string(600, 'x') + "\n#!", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = dir / L"file.txt";
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        DecodedFile want;
        std::wstring error;
        ASSERT_TRUE(DecodeFile(std::string(c.bytes), c.forced, {}, want, error));
        for (size_t piece : {size_t{7}, size_t{64}, kReadPiece}) {
            SCOPED_TRACE(piece);
            Recorder sink;
            FileText got;
            ASSERT_TRUE(ReadFileText(path, c.forced, sink, got, error, piece)) << ToUtf8(error);
            EXPECT_EQ(sink.text, want.text);
            EXPECT_EQ(sink.announced, want.text.size());  // room made once, for all of it
            // Whether text was already handed over when UTF-8 is given up depends on the piece
            // size, so the count is checked for one size only.
            if (piece == 7) { EXPECT_EQ(sink.restarts, c.restarts); }
            EXPECT_EQ(got.decoded.encoding, want.encoding);
            EXPECT_EQ(got.decoded.binary, want.binary);
            EXPECT_EQ(got.decoded.invalidPos, want.invalidPos);
            EXPECT_EQ(got.decoded.eol, want.eol);
            EXPECT_EQ(got.decoded.mixedEols, want.mixedEols);
            // The text went to the sink, so the result must not carry a second copy.
            EXPECT_TRUE(got.decoded.text.empty());
            // The first line is capped at 512 bytes: of the line of 600 only 512 remain. Without a
            // line feed find gives npos, the minimum is 512, and substr stops at the end of a
            // shorter text.
            EXPECT_EQ(got.firstLine, want.text.substr(0, std::min<size_t>(want.text.find('\n'), 512)));
        }
    }
}

TEST_F(FileTextTest, FailuresOfTheFileAndTheSink) {
    Recorder sink;
    FileText got;
    std::wstring error;
    EXPECT_FALSE(ReadFileText(dir / L"missing.txt", std::nullopt, sink, got, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(sink.begins, 0);

    // A sink that cannot take the text stops the reading; the message is the caller's to give.
    std::wstring path = dir / L"big.txt";
    ASSERT_TRUE(WriteWholeFile(path, std::string(5000, 'a')));
    for (auto forced : {std::optional<Encoding>{}, std::optional<Encoding>{Encoding{1252, false}}}) {
        Recorder refusing;
        // The file holds 5000 bytes, far more than 100, so the refusal comes while text is still
        // left to deliver.
        refusing.refuseAfter = 100;
        // The call on the missing file left its message here, which would make the check for an
        // empty error fail.
        error.clear();
        EXPECT_FALSE(ReadFileText(path, forced, refusing, got, error, 64));
        EXPECT_TRUE(error.empty());
    }

    // A code page the system cannot convert.
    error.clear();
    EXPECT_FALSE(ReadFileText(path, Encoding{59999, false}, sink, got, error));
    EXPECT_NE(error.find(L"could not be decoded"), std::wstring::npos) << ToUtf8(error);
}

// A search text turned once into the file's own bytes, with the two of its bytes that ordinary text
// holds least often: large-file search and filtering look for it in raw bytes without decoding them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteSearch.h"
#include "large/LargeFile.h"

struct LiteralPlan {
    std::string needle;  // the text in the file's encoding; with fold, 'A'-'Z' stored as 'a'-'z'
    uint64_t rare = 0;   // index of the rarest byte
    uint64_t rare2 = 0;  // the rarest of the others (equal to rare only for a one-byte needle)
    // A third place compared before the whole needle is (bytesearch::Anchors::third): none below three bytes.
    uint64_t rare3 = bytesearch::Anchors::kNoPlace;
    bool fold = false;   // ASCII letters match in either case

    enum Result { kNoPlan = 0, kReady = 1, kCannotOccur = 2 };
    // kReady when the plan is made; kNoPlan when the text or file needs another way of searching (UTF-16
    // and UTF-32 files, double-byte code pages, ignoring case where folding ASCII does not suffice:
    // regex::AsciiFoldingSuffices); kCannotOccur when
    // the file's code page has no form for a character of the text.
    static int Build(LiteralPlan& plan, std::string_view utf8, const LargeFile::Format& format, bool matchCase);
    // A plan for ASCII text in the file's code units (UTF-16 and UTF-32 units of either byte order, or the
    // bytes of a single-byte code page that keeps ASCII as it is), with fold as above. False for
    // double-byte code pages, for text beyond ASCII, and for code pages that write ASCII otherwise.
    static bool BuildAscii(LiteralPlan& plan, std::string_view ascii, const LargeFile::Format& format, bool fold);
    // The first p in [from, to) with p + needle length <= end where the needle occurs, or null.
    const char* Find(const char* from, const char* to, const char* end) const;
};

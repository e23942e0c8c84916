#include "document/FileText.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "base/Text.h"
#include "base/Translate.h"

namespace {

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Reads a file from its start in pieces, at most the size it had when opened, into one buffer that
// every piece reuses. Bytes the caller did not take from one view come first in the next.
class PieceReader {
public:
    PieceReader(HANDLE file, uint64_t size, size_t piece) : file_(file), size_(size), piece_(piece) {}

    bool Rewind(DWORD& error) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN)) {
            error = GetLastError();
            return false;
        }
        left_ = size_;
        viewSize_ = 0;
        return true;
    }

    // The next view: the last `keep` bytes of the previous one followed by newly read bytes. `last`
    // tells that the file has nothing after it.
    bool Next(size_t keep, std::string_view& view, bool& last, DWORD& error) {
        if (keep > 0) std::memmove(buffer_.data(), buffer_.data() + viewSize_ - keep, keep);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, piece_));
        if (buffer_.size() < keep + want) buffer_.resize(keep + want);
        PauseFileReadForTests();
        size_t got = 0;
        while (got < want) {
            DWORD n = 0;
            if (!ReadFile(file_, buffer_.data() + keep + got, static_cast<DWORD>(want - got), &n, nullptr)) {
                error = GetLastError();
                return false;
            }
            if (n == 0) break;
            got += n;
        }
        left_ -= got;
        last = left_ == 0 || got < want;  // a file that shrank ends early
        viewSize_ = keep + got;
        view = std::string_view(buffer_.data(), viewSize_);
        return true;
    }

private:
    HANDLE file_;
    uint64_t size_;
    size_t piece_;
    uint64_t left_ = 0;
    std::string buffer_;
    size_t viewSize_ = 0;
};

// What the text shows as it passes: its line ends and its first line.
struct TextWatch {
    LineEndingCounter eol;
    std::string firstLine;
    bool lineDone = false;

    void See(std::string_view text) {
        eol.Add(text);
        if (lineDone) return;
        const size_t lf = text.find('\n');
        firstLine.append(text.substr(0, std::min(lf, 512 - firstLine.size())));
        lineDone = lf != std::string_view::npos || firstLine.size() >= 512;
    }
};

enum class Outcome { Done, NotUtf8, Failed };

// Hands the text of a file to a sink, piece by piece.
class FileTextReader {
public:
    FileTextReader(PieceReader& reader, uint64_t size, TextSink& sink, std::wstring& error)
        : reader_(reader), size_(size), sink_(sink), error_(error) {}

    // UTF-8 is its own text: it goes to the sink as it is read, a mark at the start left out, and so do
    // the few bytes that are not UTF-8 in it (they are kept as they are). With `mayBeOther` (nothing
    // named the encoding) bytes that do not count as UTF-8 (Utf8Tally) give NotUtf8, the sink restarted
    // when it had begun.
    Outcome FeedUtf8(TextWatch& watch, bool mayBeOther, int64_t& invalidPos) {
        DWORD code = 0;
        std::string_view view;
        bool last = false;
        if (!reader_.Rewind(code) || !reader_.Next(0, view, last, code)) {
            Fail(code);
            return Outcome::Failed;
        }
        size_t skip = view.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        bool begun = false;
        Utf8Tally tally;
        const auto notUtf8 = [&] {
            if (begun) sink_.Restart();
            return Outcome::NotUtf8;
        };
        for (;;) {
            const std::string_view rest = view.substr(skip);
            size_t used = tally.RuledOut() ? rest.size() : tally.Add(rest, last);
            if (tally.RuledOut()) {
                if (mayBeOther) return notUtf8();
                used = rest.size();  // UTF-8 asked for or marked: the rest goes as it is
            }
            if (mayBeOther && !tally.Utf8()) {
                // Bytes that are not UTF-8 among too few that are, so far. The sink makes room for the
                // text only once it is known to be UTF-8: the rest of the file decides first (most files
                // that are not UTF-8 show it in their first piece, and cost no room made in vain).
                if (last) return notUtf8();
                if (!begun) {
                    std::optional<bool> utf8 = CountsAsUtf8(tally, rest.substr(used));
                    if (!utf8) return Outcome::Failed;
                    if (!*utf8) return Outcome::NotUtf8;
                    return FeedUtf8(watch, false, invalidPos);
                }
            }
            if (!begun && !sink_.Begin(size_ - skip)) return Outcome::Failed;
            begun = true;
            if (used > 0) {
                if (!sink_.Append(rest.substr(0, used))) return Outcome::Failed;
                watch.See(rest.substr(0, used));
            }
            if (last) break;
            if (!reader_.Next(rest.size() - used, view, last, code)) {
                Fail(code);
                return Outcome::Failed;
            }
            skip = 0;
        }
        invalidPos = tally.FirstInvalid();
        return Outcome::Done;
    }

    // Whether the whole file counts as UTF-8, the tally having taken what comes before `left` (the rest
    // of the reader's view); none when it cannot be read.
    std::optional<bool> CountsAsUtf8(Utf8Tally tally, std::string_view left) {
        DWORD code = 0;
        std::string_view view;
        bool last = false;
        if (!reader_.Next(left.size(), view, last, code)) {
            Fail(code);
            return std::nullopt;
        }
        for (;;) {
            const size_t used = tally.Add(view, last);
            if (tally.RuledOut() || last) return tally.Utf8();
            if (!reader_.Next(view.size() - used, view, last, code)) {
                Fail(code);
                return std::nullopt;
            }
        }
    }

    // Runs a piece decoder over the whole file and hands each decoded piece to `take`; without one it
    // only measures the text.
    bool Decode(Encoding encoding, PieceDecoder& decoder, const std::function<bool(std::string_view)>& take) {
        DWORD code = 0;
        std::string_view view;
        bool last = false;
        if (!reader_.Rewind(code) || !reader_.Next(0, view, last, code)) return Fail(code);
        for (;;) {
            size_t used = 0, written = 0;
            if (take) {
                // Room for the most a view can decode to, made once and never filled beforehand: only
                // what the text needs is ever touched.
                if (room_ < PieceDecoder::MaxOutput(view.size())) {
                    room_ = PieceDecoder::MaxOutput(view.size());
                    text_.reset(new char[room_]);
                }
                used = decoder.DecodeTo(view, last, text_.get(), written);
            } else {
                used = decoder.Measure(view, last);
            }
            if (!decoder.Ok()) {
                error_ = Format(L"The file could not be decoded as {0}.", EncodingName(encoding));
                return false;
            }
            if (written > 0 && !take(std::string_view(text_.get(), written))) return false;
            if (last) return true;
            if (!reader_.Next(view.size() - used, view, last, code)) return Fail(code);
        }
    }

private:
    bool Fail(DWORD code) {
        error_ = ErrorText(code);
        return false;
    }

    PieceReader& reader_;
    uint64_t size_;
    TextSink& sink_;
    std::wstring& error_;
    std::unique_ptr<char[]> text_;  // one decoded piece, reused
    size_t room_ = 0;
};

}  // namespace

bool ReadFileText(const std::wstring& path, std::optional<Encoding> forced, TextSink& sink, FileText& result,
                  std::wstring& error, size_t pieceBytes) {
    result = FileText{};
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    LARGE_INTEGER size{};
    if (file.h == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.h, &size)) {
        // Without the size the file cannot be read: reading nothing and calling it a success would
        // let a later save truncate the file.
        error = ErrorText(GetLastError());
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    PieceReader reader(file.h, fileSize, std::max<size_t>(pieceBytes, 1));
    FileTextReader text(reader, fileSize, sink, error);

    // The encoding: as asked, or from the file's first 64 KiB (and, for UTF-8, from all of its bytes,
    // which are checked as they go to the sink).
    EncodingStart start{{forced.value_or(Encoding{}), false}, false};
    if (!forced) {
        DWORD code = 0;
        const uint64_t headSize = std::min<uint64_t>(fileSize, 65536);
        PieceReader headReader(file.h, headSize, static_cast<size_t>(headSize));
        std::string_view view;
        bool last = false;
        if (!headReader.Rewind(code) || !headReader.Next(0, view, last, code)) {
            error = ErrorText(code);
            return false;
        }
        start = DetectEncodingStart(view);
    }
    Encoding encoding = start.detected.encoding;
    TextWatch watch;
    int64_t invalidPos = -1;
    bool done = false;
    if (encoding.codePage == kCpUtf8) {
        const Outcome outcome = text.FeedUtf8(watch, start.utf8Check, invalidPos);
        if (outcome == Outcome::Failed) return false;
        done = outcome == Outcome::Done;
        if (!done) {
            watch = TextWatch{};
            // Bytes that are not UTF-8, and showed no other sign, are read in the code page the
            // detection gives them.
            encoding = NotUtf8Encoding();
        }
    }
    if (!done) {
        // The text's length first, so that the sink makes room for it once.
        PieceDecoder measure(encoding);
        if (!text.Decode(encoding, measure, nullptr)) return false;
        if (!sink.Begin(measure.Produced())) return false;
        PieceDecoder decoder(encoding);
        if (!text.Decode(encoding, decoder, [&](std::string_view piece) {
                watch.See(piece);
                return sink.Append(piece);
            })) {
            return false;
        }
        invalidPos = decoder.FirstInvalid();
    }
    result.decoded.encoding = encoding;
    result.decoded.binary = start.detected.binary;
    result.decoded.invalidPos = invalidPos;
    result.decoded.eol = watch.eol.Result(&result.decoded.mixedEols);
    result.firstLine = std::move(watch.firstLine);
    return true;
}

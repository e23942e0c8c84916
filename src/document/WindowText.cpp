/*
 * Answers the text and accessibility messages sent to an editing control, from a window subclass
 * set in front of it. For WM_GETTEXT the procedure asks the control beneath for the two runs of
 * bytes around its gap and feeds them in order to a Utf16Writer, which decodes straight into the
 * caller's buffer. Between pieces the writer keeps the units written, a sequence cut at a piece's
 * end, and a full flag that ends the work. The subclass owns the accessible object and deletes it
 * with the window.
 */
#include "document/WindowText.h"

#include <commctrl.h>
#include <oleacc.h>
#include <scintilla/Scintilla.h>

#include <emmintrin.h>

#include <atomic>
#include <memory>

#include "base/Text.h"
#include "document/ControlDocument.h"
#include "panels/Access.h"

namespace {

constexpr UINT_PTR kEditorAnswersSubclass = 2;

std::atomic<uint64_t> g_bytesLookedAt{0};

// Whether the bytes begin a sequence that more bytes could finish.
bool UnfinishedSequence(std::string_view bytes) {
    // Bytes C2 to F4 are the leads of multi-byte UTF-8 sequences. All the bytes must belong to the
    // sequence begun: E2 82 is unfinished, E2 41 is merely invalid.
    size_t begun = 0;
    const auto lead = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[0]);
    return lead >= 0xC2 && lead <= 0xF4 && Utf8SequenceLength(bytes, &begun) == 0 && begun == bytes.size();
}

// The control's text where the control keeps it: the bytes before its gap and those after it, read in
// place (the gap stays where it is).
struct TextRuns {
    std::string_view before, after;
};

TextRuns RunsOf(HWND control) {
    // Goes past this subclass to the control, which works only while the subclass procedure is
    // handling a message.
    auto call = [control](UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return DefSubclassProc(control, message, wParam, lParam);
    };
    const auto length = static_cast<size_t>(call(SCI_GETLENGTH));
    const size_t gap = std::min(length, static_cast<size_t>(call(SCI_GETGAPPOSITION)));
    auto range = [&](size_t start, size_t count) -> std::string_view {
        if (count == 0) return {};
        const LRESULT bytes = call(SCI_GETRANGEPOINTER, start, static_cast<LPARAM>(count));
        return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), count) : std::string_view();
    };
    // Neither range crosses the gap, so fetching the second leaves the first view valid.
    return {range(0, gap), range(gap, length - gap)};
}

// The window text of the control into `out` (null: only counted), at most `room` code units.
size_t EditorWindowText(HWND control, wchar_t* out, size_t room) {
    Utf16Writer writer(out, room);
    const TextRuns runs = RunsOf(control);
    writer.Feed(runs.before, false);
    // Fed even when empty: `last` is what turns bytes still carried from the first run into
    // U+FFFD.
    writer.Feed(runs.after, true);
    return writer.Units();
}

LRESULT CALLBACK EditorAnswersProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* object = reinterpret_cast<access::Element*>(data);
    switch (msg) {
        case WM_GETTEXTLENGTH:
        case WM_GETTEXT: {
            // The text is read as UTF-8, which is what every editor holds; anything else is the control's.
            if (DefSubclassProc(w, SCI_GETCODEPAGE, 0, 0) != SC_CP_UTF8) break;
            if (msg == WM_GETTEXTLENGTH || lp == 0)
                return static_cast<LRESULT>(
                    control::WindowTextLength(reinterpret_cast<void*>(DefSubclassProc(w, SCI_GETDOCPOINTER, 0, 0))));
            if (wp == 0) return 0;
            auto* text = reinterpret_cast<wchar_t*>(lp);
            // The caller's size counts the terminator: with wp 5 and a longer text, at most four
            // units are written, then the null, which the answer leaves out.
            const size_t units = EditorWindowText(w, text, wp - 1);
            text[units] = L'\0';
            return static_cast<LRESULT>(units);
        }
        case WM_GETOBJECT:
            if (LRESULT answer = access::OnGetObject(w, wp, lp, object)) return answer;
            break;
        case WM_DESTROY: access::Detach(w); break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(w, EditorAnswersProc, kEditorAnswersSubclass);
            delete object;
            break;
        default: break;
    }
    return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

void AnswerForTheEditor(HWND control, std::wstring name) {
    auto object = std::make_unique<access::Element>(ROLE_SYSTEM_TEXT, std::move(name));
    const auto data = reinterpret_cast<DWORD_PTR>(object.get());
    // Ownership passes to the window only if the subclass was set; otherwise the unique_ptr frees
    // the object.
    if (SetWindowSubclass(control, EditorAnswersProc, kEditorAnswersSubclass, data)) object.release();
}

void Utf16Writer::Feed(std::string_view bytes, bool last) {
    if (full_) return;
    if (!carry_.empty()) {
        // The sequence the last piece began ends within the next three bytes: it is read from a joint of
        // the two, and the piece from where that sequence ended.
        const size_t held = carry_.size();
        std::string joint = std::move(carry_);
        carry_.clear();
        // A sequence has at most four bytes and at least one is held, so three more are enough.
        const size_t borrowed = std::min<size_t>(bytes.size(), 3);
        joint.append(bytes.substr(0, borrowed));
        // Example: with E2 82 held and AC 41 arriving, the joint is E2 82 AC 41. The walk starts
        // no sequence at or past position 2, stops at 3, and one byte is dropped from the piece.
        const size_t reached = Walk(joint, last || borrowed < bytes.size(), held);
        if (!carry_.empty() || reached < held) return;  // still unfinished, or the room is full
        bytes.remove_prefix(reached - held);
    }
    Walk(bytes, last, bytes.size());
}

size_t Utf16Writer::Walk(std::string_view bytes, bool last, size_t until) {
    const size_t i = WalkOver(bytes, last, until);
    g_bytesLookedAt += i;
    return i;
}

size_t Utf16Writer::WalkOver(std::string_view bytes, bool last, size_t until) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < until && i < bytes.size() && !full_) {
        // ASCII sixteen bytes at a time.
        if (i + 16 <= until && i + 16 <= bytes.size() && room_ - units_ >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            if (_mm_movemask_epi8(block) == 0) {
                if (out_) {
                    const __m128i zero = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + units_), _mm_unpacklo_epi8(block, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + units_ + 8), _mm_unpackhi_epi8(block, zero));
                }
                units_ += 16;
                i += 16;
                continue;
            }
        }
        if (b[i] < 0x80) {
            Put(b[i]);
            ++i;
            continue;
        }
        const std::string_view rest = bytes.substr(i);
        const size_t length = Utf8SequenceLength(rest);
        if (length == 0 && !last && UnfinishedSequence(rest)) {
            carry_.assign(rest);
            return bytes.size();
        }
        if (length == 0) {
            Put(0xFFFD);
            ++i;
            continue;
        }
        // For E2 82 AC the length is 3 and the mask 0F, leaving 2; the next bytes add six bits
        // each, giving 82 and then 20AC.
        uint32_t codePoint = b[i] & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (b[i + k] & 0x3F);
        Put(codePoint);
        // A code point that did not fit stays unconsumed, which is how Feed learns from the joint
        // that the room ran out.
        if (!full_) i += length;
    }
    return i;
}

void Utf16Writer::Put(uint32_t codePoint) {
    const size_t units = codePoint >= 0x10000 ? 2 : 1;
    // A pair is refused whole when one unit is left. The flag then stays set, so a shorter
    // character cannot slip in after the missing one.
    if (room_ - units_ < units) {
        full_ = true;
        return;
    }
    if (out_) {
        if (units == 1) {
            out_[units_] = static_cast<wchar_t>(codePoint);
        } else {
            // U+1F600 becomes F600 here, then D83D and DE00.
            codePoint -= 0x10000;
            out_[units_] = static_cast<wchar_t>(0xD800 + (codePoint >> 10));
            out_[units_ + 1] = static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
        }
    }
    units_ += units;
}

uint64_t WindowTextBytesLookedAtForTests() { return g_bytesLookedAt; }

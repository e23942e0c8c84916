// The inline phase of the Markdown renderer: the text of one paragraph, heading or table cell becomes
// a tree of inlines (code spans, emphasis, strikethrough, links, images, autolinks, raw HTML, breaks,
// maths and footnote references), after CommonMark's inline rules plus bare-URL and e-mail links. The
// nodes of one text live in one vector and are linked by indices; nothing is freed until the next text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/MarkdownBlocks.h"
#include "markdown/MarkdownScan.h"

namespace md {

enum class InlineKind : uint8_t {
    Root = 0,
    Text = 1,
    SoftBreak = 2,
    HardBreak = 3,
    Code = 4,
    RawHtml = 5,  // an inline HTML construct or a character reference, as written
    Emphasis = 6,
    Strong = 7,
    Strikethrough = 8,
    Link = 9,    // content: the destination; children: the link text
    Image = 10,  // content: the destination; children: the alternative text
    FootnoteRef = 11,  // content: the normalized label
    Maths = 12,
    DisplayMaths = 13,
};

struct Inline {
    InlineKind kind = InlineKind::Text;
    std::string content;
    std::string title;  // links and images
    int32_t parent = -1;
    int32_t firstChild = -1;
    int32_t lastChild = -1;
    int32_t prev = -1;
    int32_t next = -1;
};

// The nodes of one text, made in chunks that keep their place: the store grows without copying what
// it holds, and its memory serves the next text again.
class InlineStore {
public:
    Inline& operator[](int32_t index) { return chunks_[static_cast<size_t>(index) >> kShift][index & kMask]; }
    const Inline& operator[](int32_t index) const {
        return chunks_[static_cast<size_t>(index) >> kShift][index & kMask];
    }
    // A node of no kind yet, unlinked and empty.
    int32_t Add();
    void Clear() { size_ = 0; }

private:
    static constexpr int kShift = 12;
    static constexpr int32_t kMask = (1 << kShift) - 1;
    std::vector<std::unique_ptr<Inline[]>> chunks_;
    int32_t size_ = 0;
};

// A run of "*", "_" or "~" that may open or close emphasis.
struct Delimiter {
    int32_t node = -1;  // the Text node holding the run
    char character = 0;
    int32_t count = 0;         // characters not matched yet
    int32_t initialCount = 0;  // the run's length
    bool canOpen = false;
    bool canClose = false;
    bool removed = false;
    int32_t prev = -1;
    int32_t next = -1;
};

// A "[" or "![" waiting for its "]".
struct Bracket {
    int32_t node = -1;  // the Text node holding "[" or "!["
    size_t position = 0;  // just after the bracket
    bool image = false;
    bool active = true;
    bool bracketAfter = false;  // a later bracket was pushed while this one was on the stack
    int32_t delimiter = -1;     // the last delimiter when this bracket was pushed
    int32_t prev = -1;
};

class InlineParser {
public:
    InlineParser(const LinkRefMap* links, const FootnoteMap* footnotes, bool maths)
        : links_(links), footnotes_(footnotes), maths_(maths) {}

    // Forgets the previous text and starts on this one, which must outlive the parse; makes the root.
    void Reset(std::string_view text);
    // The whole inline phase of a text: parses it to the end, resolves emphasis, merges text and
    // links bare URLs. Gives the root.
    int32_t Parse(std::string_view text);

    int32_t NewInline(InlineKind kind, std::string content);
    void AppendChild(int32_t parent, int32_t child);
    void Unlink(int32_t node);
    // Parses one inline at the position and appends it to the root.
    void ParseInline();
    bool AtEnd() const { return pos_ >= text_.size(); }
    void ProcessEmphasis(int32_t stackBottom);
    void MergeText(int32_t node);
    void Linkify(int32_t node);

    int32_t Root() const { return root_; }
    const Inline& Node(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
    // The steps of every scan that looked ahead or back and of every walk over the delimiter and bracket
    // stacks since the parser was made: a measure of work that stays linear in the texts parsed.
    uint64_t Work() const { return work_ + html_.work; }
    // Bounds the bytes of destinations and titles that links and images made from reference
    // definitions may copy, over every text this parser reads: past it a reference stays text as
    // written, so a long definition used over and over costs no more than its uses' own bytes.
    void LimitReferenceBytes(size_t bytes) { referenceBytes_ = bytes; }

private:
    char At(size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }
    void InsertAfter(int32_t node, int32_t newNode);
    int32_t AppendText(std::string_view text);
    void ParseLineFeed();
    void ParseBackslash();
    void ParseCodeSpan();
    void ParseDelimiterRun(char c);
    void PushBracket(int32_t node, size_t position, bool image);
    void ParseOpenBracket();
    // At "[": the end of a "[^label]" whose label is a defined footnote, with that label; else 0.
    size_t FootnoteRefEnd(size_t at, std::string& label);
    void ParseCloseBracket();
    bool ParseInlineLink(std::string& dest, std::string& title);
    size_t SkipLinkSpace();
    bool ParseLinkDestination(std::string& dest);
    size_t ParseLinkLabel(size_t start);
    bool ParseAngle();
    void ParseMaths();
    size_t FindMathsClose(size_t start, size_t run);
    // Whether the word before a "$" (back to a space, tab or line feed, at most kMaxMathsWord bytes)
    // makes the dollars part of a URL.
    bool InUrlWord(size_t pos);
    void RemoveDelimiter(int32_t index);
    void LinkifyText(int32_t node);
    // Where the next run of exactly this many backticks starts at or after the position, or npos.
    size_t NextBacktickRun(size_t from, size_t length);

    const LinkRefMap* links_;
    const FootnoteMap* footnotes_;
    bool maths_;
    std::string_view text_;
    size_t pos_ = 0;
    int32_t root_ = -1;
    InlineStore nodes_;
    std::vector<Delimiter> delimiters_;
    int32_t lastDelimiter_ = -1;
    std::vector<Bracket> brackets_;
    int32_t lastBracket_ = -1;
    // How many brackets on the stack are active "[": once a link is made they all go inactive, and the
    // walk that does so stops after the last of them instead of passing every "![" below.
    int32_t activeLinkOpeners_ = 0;
    // Where the nearest "]" at or after closeSearchFrom_ is (npos: none up to the end).
    size_t closeSearchFrom_ = std::string_view::npos;
    size_t closeFound_ = std::string_view::npos;
    // The text before urlScanned_ as InUrlWord has read it, once: where the last word there starts
    // (after its last space, tab or line feed), and where the last "://" and "www." in it start (npos:
    // none).
    size_t urlScanned_ = 0;
    size_t wordFloor_ = 0;
    size_t lastScheme_ = std::string_view::npos;
    size_t lastWww_ = std::string_view::npos;
    HtmlScan html_;
    uint64_t work_ = 0;
    size_t referenceBytes_ = SIZE_MAX;  // what reference links may still copy
    // The backtick runs of the text by length (start positions in order), made on the first backtick.
    bool backticksIndexed_ = false;
    std::vector<std::pair<size_t, size_t>> backtickRuns_;  // (length, start), sorted
};

// Unicode whitespace and punctuation as the emphasis rules see them; above 0xFFFF nothing is
// punctuation.
bool IsUnicodeWhitespace(uint32_t cp);
bool IsUnicodePunctuation(uint32_t cp);

// A bare URL ("https://", "http://", "ftp://", "www.") or, without such a prefix, an e-mail address at
// the start of the text: its length (0 for none) and the URL it links to.
// When given, `work` grows by the bytes the match read.
size_t MatchUrlLiteral(std::string_view text, std::string& url, uint64_t* work = nullptr);
size_t MatchEmailLiteral(std::string_view text, std::string& url, uint64_t* work = nullptr);

}  // namespace md

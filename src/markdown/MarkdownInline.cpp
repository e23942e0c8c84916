/*
 * Turns a block's raw text into a tree of inline nodes that refer to each other by index. Parse
 * goes through the text once from left to right, appending nodes under the root and keeping
 * delimiter runs and brackets on two stacks. A "]" that completes a link moves the nodes after its
 * opener into the link and settles the emphasis inside; the rest is settled at the end of the
 * text. Neighbouring text nodes are then merged, and bare URLs and addresses in them become links.
 * Reset must come before each text, because the remembered search results hold positions in it.
 */
#include "markdown/MarkdownInline.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace md {
namespace {

// Both ends belong to the range. IsUnicodePunctuation searches by halves, so the table must be
// sorted and its ranges must not overlap.
struct CodeRange {
    uint32_t lo, hi;
};
// Unicode's punctuation and symbol categories from 0x80 to 0xFFFF.
constexpr CodeRange kPunctuation[] = {
#include "markdown/UnicodePunct.inc"
};

// The longest delimiter run that takes part in emphasis, and the deepest parentheses of an inline
// destination; longer runs and deeper nesting are plain text.
constexpr int32_t kMaxDelimiterRun = 32;
constexpr int kMaxParenDepth = 32;
// How far back from a "$" the word that may make it part of a URL is read.
constexpr size_t kMaxMathsWord = 256;

// Takes any char value; std::isdigit would be undefined for negative ones, such as UTF-8 bytes
// where char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || IsAsciiLetter(c); }
bool IsSpaceTabLf(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Must list every character that has a case in ParseInline. One missing here would be swallowed by
// the text run before it, and its case would be reached only when it happened to start a run.
bool IsTextSpecial(char c) {
    switch (c) {
    case '\n': case '!': case '$': case '&': case '*': case '<': case '[': case '\\': case ']': case '_':
    case '`': case '~':
        return true;
    default:
        return false;
    }
}

// The code point that ends just before the position; a line feed at the start of the text.
uint32_t CodePointBefore(std::string_view text, size_t pos) {
    // The line feed counts as whitespace, so a delimiter run that begins the text can open
    // emphasis; CodePointAt does the same at the end for closing.
    if (pos == 0) return '\n';
    size_t start = pos - 1;
    // A UTF-8 character has at most three continuation bytes (10xxxxxx). For the bytes E2 82 AC
    // the walk goes back two steps, from AC to E2.
    for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back)
        --start;
    return DecodeUtf8At(text.substr(0, pos), start);
}
uint32_t CodePointAt(std::string_view text, size_t pos) { return pos >= text.size() ? '\n' : DecodeUtf8At(text, pos); }

// The characters of the local part of a bare e-mail address.
bool IsMailLocal(char c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; }

// The prefix of a bare URL at the start of the text: the length after which its domain starts ("www."
// counts as part of the domain, so its length is 0, and `www` is set), or npos for none.
size_t UrlPrefixLength(std::string_view text, bool& www) {
    // Lowers only the text's letters, so the prefixes passed in must be lower case.
    const auto startsWithNoCase = [text](std::string_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    www = false;
    if (startsWithNoCase("https://")) return 8;
    if (startsWithNoCase("http://")) return 7;
    if (startsWithNoCase("ftp://")) return 6;
    if (startsWithNoCase("www.")) {
        www = true;
        return 0;
    }
    return std::string_view::npos;
}

// A bare URL whose prefix UrlPrefixLength found: its length, or 0.
size_t MatchUrlAfterPrefix(std::string_view text, size_t prefix, bool www, std::string& url, uint64_t* work) {
    size_t domainEnd = prefix;
    while (domainEnd < text.size()) {
        const char c = text[domainEnd];
        if (!(IsAlnum(c) || c == '-' || c == '.' || c == '_' || static_cast<unsigned char>(c) >= 0x80)) break;
        ++domainEnd;
    }
    // Full stops that end the run close the sentence, not the domain ("see www.example.com.").
    size_t domainLast = domainEnd;
    while (domainLast > prefix && text[domainLast - 1] == '.') --domainLast;
    // Counted even when the match fails below, since the characters have been read by then.
    if (work) *work += domainEnd + 1;
    if (domainLast == prefix || (www && domainLast < 5)) return 0;

    // The path runs on to a space, tab, line feed or "<"; the loop below then takes back what more
    // likely belongs to the sentence.
    size_t end = domainEnd;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != '<') ++end;
    if (work) *work += 2 * end;
    // Counted once and then adjusted as ")" are dropped, so the trimming need not count again for
    // every character it removes.
    size_t opens = 0, closes = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '(') ++opens;
        else if (text[i] == ')') ++closes;
    }
    static constexpr std::string_view kTrailing = "?!.,:*_~'\"";
    while (end > 0) {
        const char c = text[end - 1];
        if (kTrailing.find(c) != std::string_view::npos) {
            // The loop goes on after each cut, so a mixed ending such as ")." goes character by
            // character.
            --end;
        } else if (c == ')' && closes > opens) {
            // A ")" is dropped only while there are more closing than opening ones: "(b)" at the
            // end stays whole, while in "b)" the ")" belongs to the surrounding text.
            --end;
            --closes;
        } else if (c == ';') {
            size_t j = end - 1;
            while (j > 0 && IsAlnum(text[j - 1])) --j;
            // An ending that looks like an entity is cut off as a whole: "x&copy;" becomes "x". A
            // ";" without "&" and at least one letter or digit before it stays and ends the
            // trimming.
            if (j > 0 && j < end - 1 && text[j - 1] == '&') end = j - 1;
            else break;
        } else {
            break;
        }
    }
    // Trimming can eat the whole domain, for instance one that is just "_"; what is left is a bare
    // prefix and no link.
    if (end <= (www ? 4 : prefix)) return 0;
    url = www ? "http://" + std::string(text.substr(0, end)) : std::string(text.substr(0, end));
    return end;
}

}  // namespace

// Decides which side of a delimiter run or of a "$" touches a space, so no-break and wide spaces
// count there like ordinary ones.
bool IsUnicodeWhitespace(uint32_t cp) {
    switch (cp) {
    case '\t': case '\n': case '\f': case '\r': case ' ': case 0xA0: case 0x1680: case 0x202F: case 0x205F:
    case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool IsUnicodePunctuation(uint32_t cp) {
    if (cp < 0x80) return IsAsciiPunctuation(static_cast<char>(cp));
    // The table ends at 0xFFFF, so characters beyond it, emoji among them, count as neither
    // punctuation nor space and behave like letters next to a delimiter run.
    if (cp > 0xFFFF) return false;
    // Finds the first range that starts after the code point; only the one before it can hold it.
    // With ranges 10 to 20 and 30 to 40, 25 finds the second, steps back to the first and fails
    // against 20.
    const auto* it = std::upper_bound(std::begin(kPunctuation), std::end(kPunctuation), cp,
                                      [](uint32_t value, const CodeRange& r) { return value < r.lo; });
    return it != std::begin(kPunctuation) && cp <= (it - 1)->hi;
}

// ---- nodes ----

int32_t InlineStore::Add() {
    // Chunks are arrays of fixed size, so growing the store moves no node already made. A chunk
    // that is still there from earlier is used again.
    if (static_cast<size_t>(size_ >> kShift) == chunks_.size()) chunks_.push_back(std::make_unique<Inline[]>(kMask + 1));
    Inline& node = (*this)[size_];
    // The node may have served before, so its title and links are reset here; NewInline sets the
    // kind and the content. In the links -1 means none.
    node.title.clear();
    node.parent = node.firstChild = node.lastChild = node.prev = node.next = -1;
    return size_++;
}

int32_t InlineParser::NewInline(InlineKind kind, std::string content) {
    const int32_t index = nodes_.Add();
    Inline& node = nodes_[index];
    node.kind = kind;
    node.content = std::move(content);
    return index;
}

// The child must be new or unlinked: its former neighbours are not updated here and would still
// point to it.
void InlineParser::AppendChild(int32_t parent, int32_t child) {
    Inline& p = nodes_[parent];
    Inline& c = nodes_[child];
    c.parent = parent;
    c.next = -1;
    c.prev = p.lastChild;
    if (p.lastChild != -1) nodes_[p.lastChild].next = child;
    else p.firstChild = child;
    p.lastChild = child;
}

void InlineParser::InsertAfter(int32_t node, int32_t newNode) {
    Inline& n = nodes_[node];
    Inline& m = nodes_[newNode];
    m.parent = n.parent;
    m.prev = node;
    m.next = n.next;
    if (n.next != -1) nodes_[n.next].prev = newNode;
    else if (n.parent != -1) nodes_[n.parent].lastChild = newNode;
    // Overwritten last, because the following sibling is reached through it above. As in
    // AppendChild, the new node must not be linked anywhere yet.
    n.next = newNode;
}

// Takes the node out together with its children, so a whole subtree moves at once. Its `next` is
// gone afterwards, which is why loops that unlink read it first.
void InlineParser::Unlink(int32_t node) {
    Inline& n = nodes_[node];
    if (n.prev != -1) nodes_[n.prev].next = n.next;
    else if (n.parent != -1) nodes_[n.parent].firstChild = n.next;
    if (n.next != -1) nodes_[n.next].prev = n.prev;
    else if (n.parent != -1) nodes_[n.parent].lastChild = n.prev;
    n.parent = n.prev = n.next = -1;
}

int32_t InlineParser::AppendText(std::string_view text) {
    const int32_t node = NewInline(InlineKind::Text, std::string(text));
    AppendChild(root_, node);
    return node;
}

void InlineParser::Reset(std::string_view text) {
    nodes_.Clear();
    delimiters_.clear();
    brackets_.clear();
    lastDelimiter_ = -1;
    lastBracket_ = -1;
    activeLinkOpeners_ = 0;
    // With npos as the start of the last search, FootnoteRefEnd finds its remembered result
    // unusable and searches afresh.
    closeSearchFrom_ = closeFound_ = std::string_view::npos;
    urlScanned_ = wordFloor_ = 0;
    lastScheme_ = lastWww_ = std::string_view::npos;
    // What the scan remembers holds for one text only, but its work count goes on adding up over
    // all of them.
    const uint64_t htmlWork = html_.work;
    html_ = HtmlScan();
    html_.work = htmlWork;
    backticksIndexed_ = false;
    backtickRuns_.clear();
    // Only a view: the caller's text must stay in place until Parse returns. The nodes keep their
    // own copies of what they need.
    text_ = text;
    pos_ = 0;
    root_ = NewInline(InlineKind::Root, {});
}

int32_t InlineParser::Parse(std::string_view text) {
    Reset(text);
    while (!AtEnd()) ParseInline();
    // Must come before the merge, because it shortens and removes the separate text node that each
    // delimiter run has.
    ProcessEmphasis(-1);
    // Must come before Linkify: "_" or "~" cut an address into several text nodes, and it can be
    // recognized only once they are one again.
    MergeText(root_);
    Linkify(root_);
    return root_;
}

// ---- one inline ----

void InlineParser::ParseInline() {
    const char c = text_[pos_];
    switch (c) {
    case '\n':
        ParseLineFeed();
        return;
    case '!':
        if (At(pos_ + 1) == '[') {
            // "![^1]" is a "!" and a footnote reference, not an image.
            std::string label;
            if (At(pos_ + 2) == '^' && FootnoteRefEnd(pos_ + 1, label)) break;
            // The opener goes out as text at once. If no link comes of it, it simply stays;
            // otherwise ParseCloseBracket removes it.
            PushBracket(AppendText("!["), pos_ + 2, true);
            pos_ += 2;
            return;
        }
        break;
    case '$':
        if (maths_) {
            ParseMaths();
            return;
        }
        break;
    case '&':
        if (const size_t length = EntityLength(text_, pos_)) {
            // Kept as written, not decoded, so a character given as an entity cannot act as
            // Markdown syntax.
            AppendChild(root_, NewInline(InlineKind::RawHtml, std::string(text_.substr(pos_, length))));
            pos_ += length;
            return;
        }
        break;
    case '*': case '_': case '~':
        ParseDelimiterRun(c);
        return;
    case '<':
        if (ParseAngle()) return;
        break;
    case '[':
        ParseOpenBracket();
        return;
    case ']':
        ParseCloseBracket();
        return;
    case '\\':
        ParseBackslash();
        return;
    case '`':
        ParseCodeSpan();
        return;
    default:
        break;
    }
    // Takes the character at the position whatever it is, as its own case has declined it. This
    // keeps Parse moving forward when nothing matches.
    size_t end = pos_ + 1;
    while (end < text_.size() && !IsTextSpecial(text_[end])) ++end;
    AppendText(text_.substr(pos_, end - pos_));
    pos_ = end;
}

void InlineParser::ParseLineFeed() {
    ++pos_;
    size_t removed = 0;
    const int32_t last = nodes_[root_].lastChild;
    // Only spaces at the end of a text node count, so those inside a code span stay. "a", two
    // spaces and a line feed give a hard break, a single space a soft one; the spaces go either
    // way.
    if (last != -1 && nodes_[last].kind == InlineKind::Text) {
        std::string& content = nodes_[last].content;
        while (!content.empty() && content.back() == ' ') {
            content.pop_back();
            ++removed;
        }
    }
    AppendChild(root_, NewInline(removed >= 2 ? InlineKind::HardBreak : InlineKind::SoftBreak, {}));
    while (At(pos_) == ' ') ++pos_;
}

void InlineParser::ParseBackslash() {
    const char next = At(pos_ + 1);
    if (pos_ + 1 < text_.size() && next == '\n') {
        AppendChild(root_, NewInline(InlineKind::HardBreak, {}));
        pos_ += 2;
        while (At(pos_) == ' ') ++pos_;
    } else if (pos_ + 1 < text_.size() && IsAsciiPunctuation(next)) {
        // The escaped character gets a text node without a delimiter or bracket entry, so nothing
        // can later pair with it.
        AppendText(text_.substr(pos_ + 1, 1));
        pos_ += 2;
    } else {
        // Before any other character the backslash is literal, and that character is read in the
        // normal way next.
        AppendText("\\");
        ++pos_;
    }
}

size_t InlineParser::NextBacktickRun(size_t from, size_t length) {
    // Built at the first backtick run that needs it and kept until Reset, so texts without one
    // cost nothing.
    if (!backticksIndexed_) {
        backticksIndexed_ = true;
        // (length, start) of every maximal run, sorted: one search finds the next run of a length.
        for (size_t i = 0; i < text_.size();) {
            const void* hit = std::memchr(text_.data() + i, '`', text_.size() - i);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const char*>(hit) - text_.data());
            size_t end = i;
            while (end < text_.size() && text_[end] == '`') ++end;
            backtickRuns_.emplace_back(end - i, i);
            i = end;
        }
        std::sort(backtickRuns_.begin(), backtickRuns_.end());
        work_ += text_.size();
    }
    // In "`a``b`" the sorted runs are (1,0), (1,5) and (2,2); a search for length 1 from position
    // 1 gives 5 and passes over the double run.
    const auto it = std::lower_bound(backtickRuns_.begin(), backtickRuns_.end(), std::make_pair(length, from));
    if (it == backtickRuns_.end() || it->first != length) return std::string_view::npos;
    return it->second;
}

void InlineParser::ParseCodeSpan() {
    size_t run = 0;
    while (At(pos_ + run) == '`') ++run;
    const size_t close = NextBacktickRun(pos_ + run, run);
    // Without a closing run of the same length the whole run is text; no shorter part of it is
    // tried.
    if (close == std::string_view::npos) {
        AppendText(text_.substr(pos_, run));
        pos_ += run;
        return;
    }
    std::string content(text_.substr(pos_ + run, close - pos_ - run));
    // Must come before the trimming, so that a line feed at either end counts as a space there.
    std::replace(content.begin(), content.end(), '\n', ' ');
    // One space goes from each end, which lets a span begin or end with a backtick. Content of
    // nothing but spaces is kept.
    if (content.size() > 1 && content.front() == ' ' && content.back() == ' ' &&
        content.find_first_not_of(' ') != std::string::npos)
        content = content.substr(1, content.size() - 2);
    AppendChild(root_, NewInline(InlineKind::Code, std::move(content)));
    pos_ = close + run;
}

// ---- emphasis ----

void InlineParser::ParseDelimiterRun(char c) {
    size_t run = 0;
    while (At(pos_ + run) == c) ++run;
    const uint32_t before = CodePointBefore(text_, pos_);
    const uint32_t after = CodePointAt(text_, pos_ + run);
    const bool beforeSpace = IsUnicodeWhitespace(before), afterSpace = IsUnicodeWhitespace(after);
    const bool beforePunct = IsUnicodePunctuation(before), afterPunct = IsUnicodePunctuation(after);
    // Left means the run leans on the text after it, right on the text before it. In a*"b"* the
    // first "*" has a letter before and punctuation after it, so it is right only and opens
    // nothing.
    const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    bool canOpen = left, canClose = right;
    // An underscore inside a word does neither: in "snake_case" the run is both left and right
    // with no punctuation beside it.
    if (c == '_') {
        canOpen = left && (!right || beforePunct);
        canClose = right && (!left || afterPunct);
    }
    // Such runs stay as text nodes and never get onto the delimiter stack.
    if ((c == '~' && run > 2) || run > static_cast<size_t>(kMaxDelimiterRun)) canOpen = canClose = false;
    const int32_t node = AppendText(text_.substr(pos_, run));
    pos_ += run;
    if (!canOpen && !canClose) return;
    Delimiter& d = delimiters_.emplace_back();
    d.node = node;
    d.character = c;
    // The count shrinks as characters are used up; the initial one stays for the rule of three in
    // ProcessEmphasis.
    d.count = d.initialCount = static_cast<int32_t>(run);
    d.canOpen = canOpen;
    d.canClose = canClose;
    d.prev = lastDelimiter_;
    const int32_t index = static_cast<int32_t>(delimiters_.size() - 1);
    if (lastDelimiter_ != -1) delimiters_[lastDelimiter_].next = index;
    lastDelimiter_ = index;
}

// The entry stays in the vector, marked, so that the indices that brackets hold remain valid. Its
// own links are left as they were and may go stale.
void InlineParser::RemoveDelimiter(int32_t index) {
    Delimiter& d = delimiters_[index];
    if (d.prev != -1) delimiters_[d.prev].next = d.next;
    if (d.next != -1) delimiters_[d.next].prev = d.prev;
    else lastDelimiter_ = d.prev;
    d.removed = true;
}

// Pairs the delimiters that come after the stack bottom: -1 takes the whole stack, and a link
// passes the last delimiter before its "[" so that only its own text is settled. Afterwards none
// of them is left on the stack.
void InlineParser::ProcessEmphasis(int32_t stackBottom) {
    // openers-bottom per character, whether the closer can open, and the closer's run length mod 3
    int32_t openersBottom[3][2][3];
    // Each entry marks how far back a search for this sort of closer has already failed, so later
    // closers of that sort stop there.
    for (auto& byChar : openersBottom)
        for (auto& byOpen : byChar)
            for (int32_t& bottom : byOpen) bottom = stackBottom;
    const auto charIndex = [](char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; };

    // The first delimiter above the stack bottom.
    int32_t closer;
    if (stackBottom == -1) {
        closer = lastDelimiter_;
        while (closer != -1 && delimiters_[closer].prev != -1) closer = delimiters_[closer].prev;
    } else if (!delimiters_[stackBottom].removed) {
        closer = delimiters_[stackBottom].next;
    } else {
        // The `next` of a removed delimiter may be stale, so the start is found by walking back
        // from the end while the indices stay above the bottom.
        closer = lastDelimiter_;
        while (closer != -1 && delimiters_[closer].prev != -1 && delimiters_[closer].prev > stackBottom)
            closer = delimiters_[closer].prev;
        if (closer != -1 && closer <= stackBottom) closer = -1;
    }

    while (closer != -1) {
        Delimiter& cl = delimiters_[closer];
        if (!cl.canClose) {
            closer = cl.next;
            continue;
        }
        const char c = cl.character;
        int32_t& bottom = openersBottom[charIndex(c)][cl.canOpen ? 1 : 0][cl.initialCount % 3];
        int32_t opener = cl.prev;
        bool found = false;
        // Delimiters are numbered in the order of the text. The stack bottom and an openers-bottom may
        // have been removed from the list since they were set, so the walk stops by position, not when
        // it meets them: it would never meet them and search the whole stack for every closer.
        while (opener > stackBottom && opener > bottom) {
            ++work_;
            const Delimiter& op = delimiters_[opener];
            // When either run could both open and close, their lengths must not add up to a
            // multiple of 3 unless both are multiples themselves. In "*foo**bar*" the "**" does
            // not close the first "*" (1 + 2 = 3), so the whole is one emphasis with "**" inside.
            // If the sum divides by 3, testing the closer's length settles it for both.
            const bool oddMatch = (cl.canOpen || op.canClose) && cl.initialCount % 3 != 0 &&
                                  (op.initialCount + cl.initialCount) % 3 == 0;
            if (op.character == c && op.canOpen && !oddMatch && (c != '~' || op.count == cl.count)) {
                found = true;
                break;
            }
            opener = op.prev;
        }
        if (!found) {
            // Everything up to the delimiter before this closer has been tried in vain for its
            // sort.
            bottom = cl.prev;
            const int32_t next = cl.next;
            // A closer that can also open stays on the stack, as a later one may still match it.
            if (!cl.canOpen) RemoveDelimiter(closer);
            closer = next;
            continue;
        }
        Delimiter& op = delimiters_[opener];
        int32_t used;
        InlineKind kind;
        if (c == '~') {
            used = cl.count;
            kind = InlineKind::Strikethrough;
        } else if (cl.count >= 2 && op.count >= 2) {
            // Two characters go first when both runs have them: "***a***" becomes strong in the
            // first round and the remaining single pair wraps it as emphasis in the second.
            used = 2;
            kind = InlineKind::Strong;
        } else {
            used = 1;
            kind = InlineKind::Emphasis;
        }
        op.count -= used;
        cl.count -= used;
        const int32_t openerText = op.node, closerText = cl.node;
        // The characters of a run are all alike, so it does not matter from which end they are
        // cut.
        nodes_[openerText].content.resize(static_cast<size_t>(op.count));
        nodes_[closerText].content.resize(static_cast<size_t>(cl.count));
        const int32_t emph = NewInline(kind, {});
        // Moves all that stands between the two runs into the new node, including emphasis made in
        // earlier rounds.
        for (int32_t child = nodes_[openerText].next; child != -1 && child != closerText;) {
            ++work_;
            const int32_t next = nodes_[child].next;
            Unlink(child);
            AppendChild(emph, child);
            child = next;
        }
        InsertAfter(openerText, emph);
        // The delimiters between opener and closer are spent.
        for (int32_t between = delimiters_[opener].next; between != -1 && between != closer;) {
            ++work_;
            const int32_t next = delimiters_[between].next;
            RemoveDelimiter(between);
            between = next;
        }
        // An opener with characters left stays on the stack for further matches.
        if (delimiters_[opener].count == 0) {
            Unlink(openerText);
            RemoveDelimiter(opener);
        }
        // A closer with characters left remains the current one and looks for another opener in
        // the next round.
        if (delimiters_[closer].count == 0) {
            Unlink(closerText);
            const int32_t next = delimiters_[closer].next;
            RemoveDelimiter(closer);
            closer = next;
        }
    }
    // Whatever is left above the stack bottom can match nothing any more.
    while (lastDelimiter_ != -1 && lastDelimiter_ != stackBottom &&
           (stackBottom == -1 || lastDelimiter_ > stackBottom))
        RemoveDelimiter(lastDelimiter_);
}

// ---- brackets and links ----

void InlineParser::PushBracket(int32_t node, size_t position, bool image) {
    // Tells the earlier opener that its text holds another bracket, which rules that text out as a
    // reference label in ParseCloseBracket.
    if (lastBracket_ != -1) brackets_[lastBracket_].bracketAfter = true;
    Bracket& b = brackets_.emplace_back();
    b.node = node;
    // Where the text after the opener begins, from which ParseCloseBracket cuts the label of a
    // reference without one of its own.
    b.position = position;
    b.image = image;
    // The stack bottom for the emphasis inside this link, or -1 when no delimiter is on the stack.
    b.delimiter = lastDelimiter_;
    b.prev = lastBracket_;
    lastBracket_ = static_cast<int32_t>(brackets_.size() - 1);
    if (!image) ++activeLinkOpeners_;
}

// Expects the "[" at `at` and returns the position after the "]", or 0 when this is no footnote
// reference. The label may have been written even then.
size_t InlineParser::FootnoteRefEnd(size_t at, std::string& label) {
    if (At(at + 1) != '^' || !footnotes_ || footnotes_->empty()) return 0;
    const size_t from = at + 2;
    // The nearest "]" is remembered: a run of "[^" without one would otherwise search as far as a
    // label may reach from each of them.
    if (!(closeSearchFrom_ <= from && (closeFound_ == std::string_view::npos || closeFound_ >= from))) {
        closeSearchFrom_ = from;
        closeFound_ = text_.find(']', from);
        work_ += (closeFound_ == std::string_view::npos ? text_.size() : closeFound_) - from + 1;
    }
    const size_t close = closeFound_;
    // The first test after npos refuses the empty label "[^]".
    if (close == std::string_view::npos || close <= from || close - from > kMaxLabelLength) return 0;
    label = NormalizeLabel(text_.substr(from, close - from));
    work_ += close - from;
    // Without a definition for the label the brackets are read as ordinary ones.
    return footnotes_->count(label) ? close + 1 : 0;
}

void InlineParser::ParseOpenBracket() {
    std::string label;
    if (const size_t end = FootnoteRefEnd(pos_, label)) {
        AppendChild(root_, NewInline(InlineKind::FootnoteRef, std::move(label)));
        pos_ = end;
        return;
    }
    PushBracket(AppendText("["), pos_ + 1, false);
    ++pos_;
}

// Passes at most one line feed, so the parts of a link may be spread over lines. The count tells
// ParseInlineLink whether a title may follow.
size_t InlineParser::SkipLinkSpace() {
    const size_t start = pos_;
    while (At(pos_) == ' ' || At(pos_) == '\t') ++pos_;
    if (At(pos_) == '\n') {
        ++pos_;
        while (At(pos_) == ' ' || At(pos_) == '\t') ++pos_;
    }
    return pos_ - start;
}

// Moves the position only on success. The form in angle brackets may hold spaces but no line feed;
// the bare form ends at a space or control character.
bool InlineParser::ParseLinkDestination(std::string& dest) {
    if (At(pos_) == '<') {
        for (size_t i = pos_ + 1; i < text_.size(); ++i) {
            ++work_;
            const char c = text_[i];
            if (c == '\n' || c == '<') return false;
            if (c == '>') {
                dest = Unescape(text_.substr(pos_ + 1, i - pos_ - 1));
                pos_ = i + 1;
                return true;
            }
            // Skips the escaped character, so "\>" does not end the destination.
            if (c == '\\' && i + 1 < text_.size() && IsAsciiPunctuation(text_[i + 1])) ++i;
        }
        return false;
    }
    size_t i = pos_;
    int depth = 0;
    while (i < text_.size()) {
        ++work_;
        const unsigned char c = static_cast<unsigned char>(text_[i]);
        if (c == '\\' && i + 1 < text_.size() && IsAsciiPunctuation(text_[i + 1])) {
            i += 2;
            continue;
        }
        if (c == '(') {
            if (++depth > kMaxParenDepth) return false;
        } else if (c == ')') {
            // A ")" with no "(" of the destination open is the one that ends the link: from
            // "a(b)c)" the destination takes "a(b)c".
            if (depth == 0) break;
            --depth;
        } else if (c <= 0x20 || c == 0x7F) {
            break;
        }
        ++i;
    }
    if (depth != 0) return false;
    // An empty destination counts only directly before the ")", as in "[a]()".
    if (i == pos_ && At(i) != ')') return false;
    dest = Unescape(text_.substr(pos_, i - pos_));
    pos_ = i;
    return true;
}

// Starts after the "(". On failure the position is left wherever the reading stopped, and
// ParseCloseBracket puts it back.
bool InlineParser::ParseInlineLink(std::string& dest, std::string& title) {
    SkipLinkSpace();
    if (!ParseLinkDestination(dest)) return false;
    const size_t spaces = SkipLinkSpace();
    const char open = At(pos_);
    // A title needs space before it; without that, the quote has already been read as part of the
    // destination.
    if (spaces > 0 && (open == '"' || open == '\'' || open == '(')) {
        const char close = open == '(' ? ')' : open;
        for (size_t i = pos_ + 1; i < text_.size(); ++i) {
            ++work_;
            const char c = text_[i];
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == close) {
                title = Unescape(text_.substr(pos_ + 1, i - pos_ - 1));
                pos_ = i + 1;
                SkipLinkSpace();
                break;
            }
            // Leaves the position at the title's opening character, so the test for ")" below
            // fails; a title without an end fails the same way.
            if (open == '(' && c == '(') break;
        }
    }
    if (At(pos_) != ')') return false;
    ++pos_;
    return true;
}

// The length counts both brackets, so "[]" gives 2, and 0 means no label. An unescaped "[" inside
// rules it out.
size_t InlineParser::ParseLinkLabel(size_t start) {
    for (size_t i = start + 1; i < text_.size() && i - start <= kMaxLabelLength + 1; ++i) {
        ++work_;
        const char c = text_[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '[') return 0;
        if (c == ']') return i - start + 1;
    }
    return 0;
}

void InlineParser::ParseCloseBracket() {
    ++pos_;
    if (lastBracket_ == -1) {
        AppendText("]");
        return;
    }
    const int32_t top = lastBracket_;
    // A "[" switched off by a link found inside it: it comes off the stack and both brackets stay
    // text. The count of active openers was lowered when it was switched off.
    if (!brackets_[top].active) {
        lastBracket_ = brackets_[top].prev;
        AppendText("]");
        return;
    }
    const size_t afterBracket = pos_;
    std::string dest, title;
    bool found = false;
    if (At(pos_) == '(') {
        ++pos_;
        found = ParseInlineLink(dest, title);
        if (!found) {
            dest.clear();
            title.clear();
            pos_ = afterBracket;
        }
    }
    if (!found) {
        const size_t length = At(pos_) == '[' ? ParseLinkLabel(pos_) : 0;
        std::string_view label;
        bool useLabel = false;
        // Length 2 is "[]" and 0 is no label at all; both fall back on the link's own text as the
        // label.
        if (length > 2) {
            label = text_.substr(pos_ + 1, length - 2);
            useLabel = true;
        } else if (!brackets_[top].bracketAfter) {
            // For "[foo]" at the start of the text the position is 1 and the end 5, which gives a
            // label of 5 - 1 - 1 = 3 characters.
            label = text_.substr(brackets_[top].position, afterBracket - 1 - brackets_[top].position);
            useLabel = true;
        }
        if (useLabel && links_ && label.size() <= kMaxLabelLength) {
            work_ += label.size();
            const auto it = links_->find(NormalizeLabel(label));
            // Every use copies the definition's URL and title and takes their size off a budget
            // that Reset does not refill. When the rest is too small the reference stays text, so
            // many uses of one long definition cannot swell the tree without limit.
            const size_t copied = it != links_->end() ? it->second.url.size() + it->second.title.size() : 0;
            if (it != links_->end() && copied <= referenceBytes_) {
                referenceBytes_ -= copied;
                work_ += copied;
                dest = it->second.url;
                title = it->second.title;
                found = true;
                // Passes the label in brackets too; for a reference without one the length is 0.
                pos_ = afterBracket + length;
            }
        }
        if (!found) pos_ = afterBracket;
    }
    const Bracket b = brackets_[top];
    lastBracket_ = b.prev;
    if (!b.image) --activeLinkOpeners_;
    if (!found) {
        AppendText("]");
        return;
    }
    const int32_t link = NewInline(b.image ? InlineKind::Image : InlineKind::Link, std::move(dest));
    nodes_[link].title = std::move(title);
    // Emphasis outside the link is not settled yet, so the opener still sits directly under the
    // root and all siblings after it are the link's content.
    for (int32_t child = nodes_[b.node].next; child != -1;) {
        ++work_;
        const int32_t next = nodes_[child].next;
        Unlink(child);
        AppendChild(link, child);
        child = next;
    }
    AppendChild(root_, link);
    // Settled now, so that no delimiter inside can pair with one outside: in "*[a*](u)" both stars
    // stay text.
    ProcessEmphasis(b.delimiter);
    Unlink(b.node);
    if (!b.image) {
        // No links inside links: every "[" left on the stack goes inactive. The walk ends after the
        // last active one; the "![" it passes stay.
        for (int32_t i = lastBracket_; i != -1 && activeLinkOpeners_ > 0; i = brackets_[i].prev) {
            ++work_;
            Bracket& other = brackets_[i];
            if (other.image || !other.active) continue;
            other.active = false;
            --activeLinkOpeners_;
        }
    }
}

// ---- autolinks and raw HTML ----

bool InlineParser::ParseAngle() {
    // Tries a URI, then a mail address, then an HTML tag. The position moves only on a match, so
    // each attempt starts from the same place and a failed one leaves the "<" to become text.
    const size_t start = pos_ + 1;
    // <scheme:...>
    if (IsAsciiLetter(At(start))) {
        size_t i = start + 1;
        while (i < text_.size() && (IsAlnum(text_[i]) || text_[i] == '+' || text_[i] == '.' || text_[i] == '-')) ++i;
        const size_t scheme = i - start;
        // At least two characters are needed, so "<a:b>" is not an autolink.
        if (scheme >= 2 && scheme <= 32 && At(i) == ':') {
            ++i;
            while (i < text_.size()) {
                const unsigned char c = static_cast<unsigned char>(text_[i]);
                if (c < 0x20 || c == 0x7F || c == ' ' || c == '<' || c == '>') break;
                ++i;
            }
            work_ += i - start;
            if (At(i) == '>') {
                std::string uri(text_.substr(start, i - start));
                const int32_t link = NewInline(InlineKind::Link, uri);
                // The text is the URI as written. Linkify does not enter links, so it is not
                // linked a second time.
                AppendChild(link, NewInline(InlineKind::Text, std::move(uri)));
                AppendChild(root_, link);
                pos_ = i + 1;
                return true;
            }
        }
    }
    // <address@domain>
    {
        static constexpr std::string_view kLocal = ".!#$%&'*+/=?^_`{|}~-";
        size_t i = start;
        while (i < text_.size() && (IsAlnum(text_[i]) || kLocal.find(text_[i]) != std::string_view::npos)) ++i;
        work_ += i - start;
        if (i > start && At(i) == '@') {
            const size_t at = i++;
            while (i < text_.size() && (IsAlnum(text_[i]) || text_[i] == '-' || text_[i] == '.')) ++i;
            work_ += i - at;
            // The domain must begin and end with a letter or digit, so "-x.org" is refused.
            if (i > at + 1 && At(i) == '>' && IsAlnum(text_[at + 1]) && IsAlnum(text_[i - 1])) {
                const std::string address(text_.substr(start, i - start));
                const int32_t link = NewInline(InlineKind::Link, "mailto:" + address);
                AppendChild(link, NewInline(InlineKind::Text, address));
                AppendChild(root_, link);
                pos_ = i + 1;
                return true;
            }
        }
    }
    if (const size_t length = HtmlTagLength(text_, pos_, &html_)) {
        AppendChild(root_, NewInline(InlineKind::RawHtml, std::string(text_.substr(pos_, length))));
        pos_ += length;
        return true;
    }
    return false;
}

// ---- maths ----

size_t InlineParser::FindMathsClose(size_t start, size_t run) {
    constexpr size_t npos = std::string_view::npos;
    // Only "$" and "$$" open maths; longer runs stay text.
    if (run > 2) return npos;
    // Single dollars must have no whitespace directly inside them; for double ones only a line
    // feed is ruled out.
    const auto isSpace = [run](uint32_t cp) { return run == 1 ? IsUnicodeWhitespace(cp) : cp == '\n'; };
    // The end of the text reads as a line feed, so a run that stands last fails here.
    if (isSpace(CodePointAt(text_, start + run))) return npos;
    // Keeps amounts such as "US$5" from opening maths.
    if (start > 0 && IsAlnum(text_[start - 1])) return npos;
    for (size_t i = start + run; i < text_.size();) {
        ++work_;
        const char c = text_[i];
        if (c == '\\') {
            i += 2;
        } else if (c == '`') {
            size_t ticks = 0;
            while (At(i + ticks) == '`') ++ticks;
            // A code span that would begin here and does close takes precedence, so the maths is
            // given up; backticks without a partner are passed over.
            if (NextBacktickRun(i + ticks, ticks) != npos) return npos;
            i += ticks;
        } else if (c == '$') {
            size_t dollars = 0;
            while (At(i + dollars) == '$') ++dollars;
            // The first unescaped run of dollars decides: one of another length ends the search
            // instead of being skipped.
            if (dollars != run) return npos;
            const char after = At(i + dollars);
            // In "$5 and $10" the second "$" is followed by a digit, so the two prices do not
            // become a formula.
            if (IsDigit(after) || (after >= 'A' && after <= 'Z') || after == '{') return npos;
            if (isSpace(CodePointBefore(text_, i))) return npos;
            if (TrimSpace(text_.substr(start + run, i - start - run)).empty()) return npos;
            return i;
        } else {
            ++i;
        }
    }
    return npos;
}

bool InlineParser::InUrlWord(size_t pos) {
    // The "$" come in the order of the text: what lies before one was read for the one before, and
    // only the text since is read now (a run of "$x$" would otherwise read the same word each time).
    if (pos < urlScanned_) {
        urlScanned_ = wordFloor_ = 0;
        lastScheme_ = lastWww_ = std::string_view::npos;
    }
    for (size_t i = urlScanned_; i < pos; ++i) {
        ++work_;
        if (IsSpaceTabLf(text_[i])) wordFloor_ = i + 1;
        // Tested at the last of the three characters, so a match lies wholly before the position
        // asked about.
        if (i >= 2 && text_.substr(i - 2, 3) == "://") lastScheme_ = i - 2;
        if (i >= 3 && ContainsNoCase(text_.substr(i - 3, 4), "www.")) lastWww_ = i - 3;
    }
    urlScanned_ = pos;
    const size_t wordStart = std::max(wordFloor_, pos > kMaxMathsWord ? pos - kMaxMathsWord : 0);
    const auto inWord = [wordStart](size_t at) { return at != std::string_view::npos && at >= wordStart; };
    return inWord(lastScheme_) || inWord(lastWww_);
}

void InlineParser::ParseMaths() {
    size_t run = 0;
    while (At(pos_ + run) == '$') ++run;
    // Looked for first, so the URL test runs only for dollars that would otherwise be maths.
    const size_t close = FindMathsClose(pos_, run);
    if (close != std::string_view::npos) {
        if (!InUrlWord(pos_)) {
            const std::string_view body = TrimSpace(text_.substr(pos_ + run, close - pos_ - run));
            AppendChild(root_, NewInline(run == 1 ? InlineKind::Maths : InlineKind::DisplayMaths, std::string(body)));
            pos_ = close + run;
            return;
        }
    }
    AppendText(text_.substr(pos_, run));
    pos_ += run;
}

// ---- after the parse ----

void InlineParser::MergeText(int32_t node) {
    // A walk over the subtree by its links, without recursion: nesting may be deep.
    int32_t current = nodes_[node].firstChild;
    while (current != -1) {
        if (nodes_[current].kind == InlineKind::Text) {
            // The first text node of a row takes in the others; `after` is read before Unlink
            // clears the links.
            for (int32_t next = nodes_[current].next; next != -1 && nodes_[next].kind == InlineKind::Text;) {
                const int32_t after = nodes_[next].next;
                nodes_[current].content += nodes_[next].content;
                Unlink(next);
                next = after;
            }
        }
        if (nodes_[current].firstChild != -1) {
            current = nodes_[current].firstChild;
            continue;
        }
        while (current != node && nodes_[current].next == -1) current = nodes_[current].parent;
        // Having climbed back to the starting node means the whole subtree has been seen.
        current = current == node ? -1 : nodes_[current].next;
    }
}

void InlineParser::Linkify(int32_t node) {
    int32_t current = nodes_[node].firstChild;
    while (current != -1) {
        // Read before a text node is replaced by its pieces (and the vector grows).
        const InlineKind kind = nodes_[current].kind;
        int32_t next = nodes_[current].next;
        int32_t parent = nodes_[current].parent;
        if (kind == InlineKind::Text) {
            // Links and images are not entered, as links must not nest; text inside emphasis is
            // reached through the descent below.
            LinkifyText(current);
        } else if (kind != InlineKind::Link && kind != InlineKind::Image && nodes_[current].firstChild != -1) {
            current = nodes_[current].firstChild;
            continue;
        }
        // At the end of a list of siblings the walk climbs until an ancestor has a next one, or
        // stops at the starting node.
        while (next == -1 && parent != node) {
            next = nodes_[parent].next;
            parent = nodes_[parent].parent;
        }
        current = next;
    }
}

void InlineParser::LinkifyText(int32_t node) {
    // A quick way out for most text. It also means that a URL with a host like "localhost" and no
    // full stop anywhere in the node stays text.
    if (nodes_[node].content.find('.') == std::string::npos) return;
    const std::string content = nodes_[node].content;  // the node's own string goes when it is split
    const std::string_view text(content);
    std::vector<int32_t> pieces;
    size_t done = 0;
    // An address can start at a candidate only when the run of local-part characters from there ends
    // at an "@". The end of that run is read once for all the candidates inside it, and an "@" whose
    // address failed fails for every candidate before it: "a_a_a_..." would otherwise read the rest
    // of the text from each "a".
    size_t localEnd = 0;
    size_t failedAt = std::string_view::npos;
    for (size_t i = 0; i < content.size();) {
        const char before = i == 0 ? ' ' : content[i - 1];
        // Starting only after a space or one of these marks keeps a match from beginning in the
        // middle of a word.
        const bool candidate = IsAlnum(content[i]) && (i == 0 || before == ' ' || before == '\t' || before == '\n' ||
                                                       before == '(' || before == '*' || before == '_' ||
                                                       before == '~' || before == '"' || before == '\'');
        std::string url;
        size_t length = 0;
        if (candidate) {
            const std::string_view rest = text.substr(i);
            bool www = false;
            const size_t prefix = UrlPrefixLength(rest, www);
            // Text with a URL prefix is not tried as a mail address when the URL fails.
            if (prefix != std::string_view::npos) {
                length = MatchUrlAfterPrefix(rest, prefix, www, url, &work_);
            } else {
                if (localEnd <= i) {
                    localEnd = i;
                    while (localEnd < text.size() && IsMailLocal(text[localEnd])) ++localEnd;
                    work_ += localEnd - i + 1;
                }
                if (localEnd < text.size() && text[localEnd] == '@' && localEnd != failedAt) {
                    length = MatchEmailLiteral(rest, url, &work_);
                    if (!length) failedAt = localEnd;
                }
            }
        }
        if (!length) {
            ++i;
            continue;
        }
        // The plain text since the last link, if there is any, becomes a piece of its own.
        if (i > done) pieces.push_back(NewInline(InlineKind::Text, content.substr(done, i - done)));
        const int32_t link = NewInline(InlineKind::Link, std::move(url));
        AppendChild(link, NewInline(InlineKind::Text, content.substr(i, length)));
        pieces.push_back(link);
        i += length;
        done = i;
    }
    if (pieces.empty()) return;
    if (done < content.size()) pieces.push_back(NewInline(InlineKind::Text, content.substr(done)));
    // The old node stays linked until the pieces follow it in order, as it marks their place.
    // Linkify has already read its next sibling, so the pieces are not walked again.
    int32_t previous = node;
    for (const int32_t piece : pieces) {
        InsertAfter(previous, piece);
        previous = piece;
    }
    Unlink(node);
}

// ---- bare URLs and addresses ----

size_t MatchUrlLiteral(std::string_view text, std::string& url, uint64_t* work) {
    bool www = false;
    const size_t prefix = UrlPrefixLength(text, www);
    if (prefix == std::string_view::npos) return MatchEmailLiteral(text, url, work);
    return MatchUrlAfterPrefix(text, prefix, www, url, work);
}

size_t MatchEmailLiteral(std::string_view text, std::string& url, uint64_t* work) {
    size_t i = 0;
    while (i < text.size() && IsMailLocal(text[i])) ++i;
    if (work) *work += i + 1;
    // Needs at least one local character and an "@" right after the run.
    if (i == 0 || i >= text.size() || text[i] != '@') return 0;
    const size_t domainStart = ++i;
    while (i < text.size() && (IsAlnum(text[i]) || text[i] == '-' || text[i] == '.' || text[i] == '_')) ++i;
    if (work) *work += i - domainStart;
    while (i > domainStart && text[i - 1] == '.') --i;
    // Full stops at the end belong to the sentence: "x.org." is cut to "x.org". The rest must
    // still hold one, and a final "-" or "_" fails the whole address instead of being cut off.
    const std::string_view domain = text.substr(domainStart, i - domainStart);
    if (domain.empty() || domain.find('.') == std::string_view::npos || domain.back() == '-' || domain.back() == '_')
        return 0;
    url = "mailto:" + std::string(text.substr(0, i));
    return i;
}

}  // namespace md

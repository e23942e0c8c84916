/*
 * Reads JSON text into a tree of values and writes such a tree back as compact JSON. Strings,
 * arrays and objects hang off one tagged word, which holds either a pointer to a heap block or,
 * for short text, the characters themselves; copying and releasing go by that tag. Parsing first
 * walks the text to count the elements of large containers, then descends recursively, using those
 * counts in order of position while smaller containers gather on lists shared by the whole parse.
 * A failing step records a message and returns false up through its callers, and the position
 * reached becomes the error position. Writing descends the tree in the same way and appends to the
 * caller's string.
 */
#include "base/Json.h"

#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <ostream>
#include <system_error>

namespace json {

namespace {

// Takes either case and gives 0 to 15, so 'c' is 'c' - 'a' + 10 = 12. Callers test for a negative
// result to detect any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps one member per name, at its first position, with the value of its last occurrence. A name that
// was there more than once goes into `repeated` when that is still empty.
void MergeDuplicateMembers(Members& members, std::optional<std::string>& repeated) {
    if (members.size() < 2) return;
    // Sorts indices instead of members, so that the members keep their positions. For names a, b,
    // a with values 1, 2, 3 the order becomes 0, 2, 1; member 0 takes the value 3, member 2 is
    // dropped, and a:3, b:2 remain.
    std::vector<uint32_t> order(members.size());
    std::iota(order.begin(), order.end(), uint32_t{0});
    // The sort must be stable: equal names then stay in text order, which makes the first index of
    // a group the position to keep and the last one the value to keep.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return members[a].name < members[b].name; });
    std::vector<bool> drop(members.size(), false);
    bool any = false;
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && members[order[j]].name == members[order[i]].name) ++j;
        if (j - i > 1) {
            // The name is copied, since the member list may be changed or destroyed while the
            // caller still holds the record. With several repeated names in one object, the one
            // that sorts first is recorded.
            if (!repeated) repeated = std::string(members[order[i]].name.View());
            members[order[i]].value = std::move(members[order[j - 1]].value);
            for (size_t k = i + 1; k < j; ++k) drop[order[k]] = true;
            any = true;
        }
        i = j;
    }
    if (!any) return;
    // Closes the gaps in place. The write index does not overtake the read index, so no member is
    // overwritten before it has been moved down.
    size_t w = 0;
    for (size_t r = 0; r < members.size(); ++r) {
        if (drop[r]) continue;
        if (w != r) members[w] = std::move(members[r]);
        ++w;
    }
    members.resize(w);
}

// Containers with at least this many elements are read straight into a block of their size, which
// a first walk over the text counted; smaller ones gather their elements on the parser's own list.
constexpr size_t kCountedContainer = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A finite double in the shortest digits that read back as the same value, in plain or exponent
// notation, whichever is shorter (plain on a tie); ".0" marks an integral plain form as a double.
void WriteDouble(std::string& out, double value) {
    // The value must be finite, which Write checks before calling. For 1500.0 the digits are "15"
    // and the exponent 3, so the point goes after 4 digits: "1500" beats "1.5e+03" and is written
    // as "1500.0". For 100000.0, "1e+05" is shorter than "100000" and wins.
    char buf[64];
    // The scientific form gives the shortest digits: [-]d[.ddd]e(+|-)XX
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    // The sign goes out first and is left out of both candidates, so it has no effect on the
    // length comparison; negative zero keeps its sign and becomes "-0.0".
    if (!sci.empty() && sci[0] == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exp10 = 0;
    // from_chars does not accept a leading '+', so that sign is stepped over; a '-' is left for it
    // to read.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // value = 0.d1d2...dn * 10^(exp10 + 1); the decimal point goes after `point` digits.
    const int n = static_cast<int>(digits.size());
    const int point = exp10 + 1;
    std::string plain;
    // The value is below 1, so zeros fill the space between the point and the first digit: 0.001
    // has the digit "1" and point -2, giving "0." + "00" + "1".
    if (point <= 0) {
        plain.assign("0.");
        plain.append(static_cast<size_t>(-point), '0');
        plain += digits;
    } else if (point >= n) {
        plain = digits + std::string(static_cast<size_t>(point - n), '0');
    } else {
        plain = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    std::string expo = digits.substr(0, 1);
    if (n > 1) {
        expo += '.';
        expo.append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    expo += tail;
    // The lengths are compared before ".0" is added. 10000.0 therefore ties at five characters
    // with "1e+04" and comes out as "10000.0".
    const std::string& best = plain.size() <= expo.size() ? plain : expo;
    out += best;
    // Without a point or an exponent the parser would read the text back as an Int, and the value
    // would change its kind.
    if (best.find_first_of(".e") == std::string::npos) out += ".0";
}

}  // namespace

// ---- Storage ----

namespace detail {

// Allocates the header and the elements in one piece, with the elements directly after the header.
// Sizes are kept in 32 bits, so a larger capacity is refused, as is one whose byte count would
// overflow size_t; dividing instead of multiplying keeps the check itself from overflowing. The
// new block counts zero elements, and the caller raises the size as it fills the block.
Slot::Block* Slot::NewBlock(size_t capacity, size_t elementSize) {
    if (capacity > UINT32_MAX || capacity > (SIZE_MAX - sizeof(Block)) / elementSize) throw std::bad_alloc();
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * elementSize));
    block->size = 0;
    block->capacity = static_cast<uint32_t>(capacity);
    return block;
}

// Frees whatever the word owns. The low tag bits say what the block contains and must be masked
// off to get its address. Items and members are destroyed first, which releases nested containers
// recursively; text bytes need no destructor. A word with any other tag owns no block and is left
// alone.
void Slot::Release(uintptr_t bits) noexcept {
    auto* block = reinterpret_cast<Block*>(bits & ~uintptr_t{kTagMask});
    switch (static_cast<Tag>(bits & kTagMask)) {
        case kHeapText: break;
        case kItems: {
            auto* items = reinterpret_cast<Value*>(block + 1);
            for (uint32_t i = 0; i < block->size; ++i) items[i].~Value();
            break;
        }
        case kMembers: {
            auto* members = reinterpret_cast<Member*>(block + 1);
            for (uint32_t i = 0; i < block->size; ++i) members[i].~Member();
            break;
        }
        default: return;
    }
    ::operator delete(block);
}

namespace {

// Copies the elements into a new block that this function owns until it returns the tagged word.
// The size of the target rises with each finished copy, so at an exception it tells exactly how
// many elements to destroy before the block is freed and the exception passed on.
template <typename T>
uintptr_t CopyElements(const Slot::Block* from, uintptr_t tag, Slot::Block* to) {
    const T* source = reinterpret_cast<const T*>(from + 1);
    T* target = reinterpret_cast<T*>(to + 1);
    try {
        for (; to->size < from->size; ++to->size) new (target + to->size) T(source[to->size]);
    } catch (...) {
        while (to->size > 0) target[--to->size].~T();
        ::operator delete(to);
        throw;
    }
    return reinterpret_cast<uintptr_t>(to) | tag;
}

}  // namespace

// Makes a deep copy and returns a word that the caller then owns. Words without a heap block,
// short text among them, are complete in themselves and are returned as they are.
uintptr_t Slot::Copy(uintptr_t bits) {
    const Tag tag = static_cast<Tag>(bits & kTagMask);
    const auto* from = reinterpret_cast<const Block*>(bits & ~uintptr_t{kTagMask});
    switch (tag) {
        case kHeapText: {
            // The copy includes the terminating zero, hence the extra byte, but not the spare room
            // of the source: its capacity is cut to its size.
            Block* to = NewBlock(from->size + size_t{1}, 1);
            to->size = to->capacity = from->size;
            std::memcpy(to + 1, from + 1, from->size + size_t{1});
            return reinterpret_cast<uintptr_t>(to) | tag;
        }
        case kItems: return CopyElements<Value>(from, tag, NewBlock(from->size, sizeof(Value)));
        case kMembers: return CopyElements<Member>(from, tag, NewBlock(from->size, sizeof(Member)));
        default: return bits;
    }
}

}  // namespace detail

// Replaces the content. Short text is packed into the word itself, longer text gets a block with a
// terminating zero that neither size nor capacity counts. In both cases the new word is complete
// before Reset installs it, so the text may point into this very string.
void String::Assign(std::string_view text) {
    if (text.size() <= kShortMax) {
        // The lowest byte holds the tag with the length above it, so three characters put 3 << 3 =
        // 24 beside the tag. The characters start at the second byte in memory, which relies on a
        // little-endian word.
        uintptr_t word = kShortText | (text.size() << 3);
        std::memcpy(reinterpret_cast<char*>(&word) + 1, text.data(), text.size());
        Reset(word);
        return;
    }
    Block* block = NewBlock(text.size() + 1, 1);
    block->size = block->capacity = static_cast<uint32_t>(text.size());
    char* bytes = reinterpret_cast<char*>(block + 1);
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    Reset(reinterpret_cast<uintptr_t>(block) | kHeapText);
}

// Appends in place when the block has room, packs the result into the word when it is short
// enough, and otherwise moves to a larger block. The text may be part of this string: the in-place
// path uses memmove, and the others copy it before the old storage is replaced.
String& String::append(std::string_view text) {
    if (text.empty()) return *this;
    const size_t size = this->size();
    // Subtracting the size from the capacity, rather than adding the two lengths, leaves no sum
    // that could overflow. The byte for the terminator is not part of the capacity, so filling it
    // completely still leaves room for the zero.
    if (TagOf() == kHeapText && BlockOf()->capacity - size >= text.size()) {
        char* bytes = reinterpret_cast<char*>(BlockOf() + 1);
        std::memmove(bytes + size, text.data(), text.size());
        bytes[size + text.size()] = '\0';
        BlockOf()->size = static_cast<uint32_t>(size + text.size());
        return *this;
    }
    if (size + text.size() <= kShortMax) {
        char joined[kShortMax];
        std::memcpy(joined, data(), size);
        std::memcpy(joined + size, text.data(), text.size());
        Assign(std::string_view(joined, size + text.size()));
        return *this;
    }
    // Room to grow, so that appending a byte at a time stays linear.
    const size_t capacity = std::max(size + text.size(), size + size / 2);
    Block* block = NewBlock(capacity + 1, 1);
    block->capacity = static_cast<uint32_t>(capacity);
    block->size = static_cast<uint32_t>(size + text.size());
    char* bytes = reinterpret_cast<char*>(block + 1);
    std::memcpy(bytes, data(), size);
    std::memcpy(bytes + size, text.data(), text.size());
    bytes[size + text.size()] = '\0';
    Reset(reinterpret_cast<uintptr_t>(block) | kHeapText);
    return *this;
}

// Gives write access to the bytes without changing the length, so callers must stay within size().
// For short text the pointer leads into this object itself and does not outlive it or follow it
// when it moves.
char* String::MutableData() {
    const Tag tag = TagOf();
    if (tag == kShortText) return reinterpret_cast<char*>(&bits_) + 1;
    if (tag == kHeapText) return reinterpret_cast<char*>(BlockOf() + 1);
    // A string without text storage has nothing to point at, so such strings share one byte, set
    // back to zero on each call. Nothing should be stored in it.
    static char none[1];
    none[0] = '\0';
    return none;
}

std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.View(); }

// ---- Value ----

static_assert(sizeof(Value) == 24, "a value is its kind, one number and one slot");

// The slot starts out empty and then takes the deep copy, so if copying throws there is nothing to
// release. Copying the integer also carries over a double, since a value has room for one number.
Value::Value(const Value& other) : kind(other.kind), boolean(other.boolean), integer(other.integer), text() {
    text.bits_ = detail::Slot::Copy(other.text.bits_);
}

// The copy is finished before anything here is released: if it throws, this value is unchanged,
// and the source may be an element of this value.
Value& Value::operator=(const Value& other) {
    if (this != &other) *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // The other value may live inside this one: take it before letting go of what this one holds.
    const Kind k = other.kind;
    const bool b = other.boolean;
    const int64_t i = other.integer;
    // Emptying the source slot leaves the block with one owner. The source keeps its kind, so a
    // moved-from array is still an array, just without elements.
    const uintptr_t bits = std::exchange(other.text.bits_, 0);
    detail::Slot::Release(text.bits_);
    kind = k;
    boolean = b;
    integer = i;
    text.bits_ = bits;
    return *this;
}

// One shared value stands in for everything that is not found. It is built on first use and lasts
// until the program ends, so references to it can be kept.
const Value& NullValue() {
    static const Value null;
    return null;
}

size_t Value::Size() const {
    if (kind == Kind::Array) return items.size();
    if (kind == Kind::Object) return members.size();
    return 0;
}

// Searches the members one after another. A missing name and a value that is not an object both
// give the shared null, so a chain of lookups needs no checks in between; use Has to tell an
// absent member from one that is null.
const Value& Value::Get(std::string_view name) const {
    if (kind == Kind::Object) {
        for (const Member& m : members)
            if (m.name == name) return m.value;
    }
    return NullValue();
}

bool Value::Has(std::string_view name) const {
    if (kind != Kind::Object) return false;
    for (const Member& m : members)
        if (m.name == name) return true;
    return false;
}

// An index past the end, or a value that is not an array, gives the shared null instead of
// failing.
const Value& Value::At(size_t index) const {
    if (kind == Kind::Array && index < items.size()) return items[index];
    return NullValue();
}

// A value of another kind is replaced by an empty array first, and its old content is lost. The
// item is taken by value, so it is already separate from this value when that happens. The
// returned reference should not be kept across later appends, which may move the elements.
Value& Value::Append(Value item) {
    if (kind != Kind::Array) *this = Value(Kind::Array);
    return items.emplace_back(std::move(item));
}

// Replaces the value of an existing member at its place or adds a new one at the end, which keeps
// names unique. A value that is not an object loses its content and becomes one.
Value& Value::Set(std::string_view name, Value value) {
    // The name may point into this value, which the lines below change.
    Member member{String(name), std::move(value)};
    if (kind != Kind::Object) *this = Value(Kind::Object);
    for (Member& m : members) {
        if (m.name == member.name) {
            m.value = std::move(member.value);
            return m.value;
        }
    }
    return members.emplace_back(std::move(member)).value;
}

// The kinds must match first, so the Int 1 and the Double 1.0 are different. Doubles use ordinary
// comparison: 0.0 equals -0.0, and a NaN does not equal itself.
bool operator==(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Null: return true;
        case Kind::Bool: return a.boolean == b.boolean;
        case Kind::Int: return a.integer == b.integer;
        case Kind::Double: return a.number == b.number;
        case Kind::String: return a.text == b.text;
        case Kind::Array: return a.items == b.items;
        case Kind::Object: return a.members == b.members;
    }
    return false;
}

// ---- Parser ----

bool Parser::Fail(const char* message) {
    error_ = message;
    return false;
}

void Parser::SkipSpace() {
    while (pos_ < length_) {
        char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++pos_;
    }
}

namespace {

// A first walk over the text, as fast as a scan: the element count of every container of at least
// kCountedContainer elements, by its opening position, so that its elements go straight into a
// block of their number. The walk only needs to find the same brackets, commas and strings as the
// parse; what it cannot read it leaves to the parse, which reads those containers as small ones.
void CountContainers(const char* text, size_t length, std::vector<std::pair<size_t, size_t>>& counts) {
    struct Open {
        size_t at;
        size_t commas;
        bool any;
    };
    // The stack of containers not yet closed. Commas are charged to the innermost one, so those of
    // a nested array do not count for the outer one; 19 commas at one level mean 20 elements.
    std::vector<Open> open;
    auto close = [&] {
        const Open& o = open.back();
        const size_t n = o.any ? o.commas + 1 : 0;
        if (n >= kCountedContainer) counts.emplace_back(o.at, n);
        open.pop_back();
    };
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (IsBlank(c)) continue;
        if (c == ',') {
            if (!open.empty()) ++open.back().commas;
            continue;
        }
        if (!open.empty()) open.back().any = true;
        if (c == '"') {
            // Strings are skipped whole, because brackets and commas inside them do not count. A
            // backslash takes the next byte with it, so an escaped quote does not end the string.
            ++i;
            while (i < length && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (i >= length) break;
        } else if (c == '[' || c == '{') {
            // Stops soon after the depth at which the parse gives up anyway, which bounds the
            // stack for text made of nothing but opening brackets.
            if (open.size() > static_cast<size_t>(kMaxDepth)) break;
            open.push_back({i, 0, false});
        } else if (c == ']' || c == '}') {
            if (open.empty()) break;
            close();
        }
    }
    // Containers left open end the parse with an error, but they may be long before it comes.
    while (!open.empty()) close();
    // Counts are recorded when a container closes, so inner ones come before outer ones. CountAt
    // needs them by opening position, the order in which the parse meets the containers.
    std::sort(counts.begin(), counts.end());
}

}  // namespace

// Resets all state first, so the same parser can run again. On failure the partly built value is
// discarded and the caller gets the position and message, if it asked for them.
std::optional<Value> Parser::Parse(ParseError* error) {
    pos_ = 0;
    error_ = "";
    repeated_.reset();
    Value value;
    bool ok = false;
    try {
        counts_.clear();
        nextCount_ = 0;
        CountContainers(text_, length_, counts_);
        ok = ParseValue(value, 0);
        if (ok) {
            SkipSpace();
            // One value must make up the whole text; after it, nothing but blanks is accepted.
            if (pos_ < length_) ok = Fail("Text after the value");
        }
    } catch (const std::bad_alloc&) {
        ok = Fail("Out of memory");
    }
    // A parse that failed inside a container returns without trimming these lists, so whatever it
    // left there is destroyed here.
    pendingItems_.clear();
    pendingMembers_.clear();
    counts_ = {};
    if (ok) return value;
    if (error) {
        error->position = pos_;
        error->message = error_;
    }
    return std::nullopt;
}

// Returns the element count for the container opening at this position, or 0 if none was recorded.
// Positions must rise from call to call, since entries passed over are not looked at again; this
// makes all lookups of a parse together one pass over the counts.
size_t Parser::CountAt(size_t position) {
    while (nextCount_ < counts_.size() && counts_[nextCount_].first < position) ++nextCount_;
    if (nextCount_ < counts_.size() && counts_[nextCount_].first == position) return counts_[nextCount_++].second;
    return 0;
}

// Reads one value of any kind, where depth is the number of containers around it. The position
// moves past a literal only once it has matched, so an error points at its first character. What
// follows is left to the caller: in "truex" the literal is accepted and the x is then rejected.
bool Parser::ParseValue(Value& out, int depth) {
    SkipSpace();
    if (pos_ >= length_) return Fail("Unexpected end of text");
    char c = text_[pos_];
    std::string_view rest(text_ + pos_, length_ - pos_);
    switch (c) {
        case '"':
            ++pos_;
            out = Value(Kind::String);
            return ParseString(out.text);
        case '[': return ParseArray(out, depth + 1);
        case '{': return ParseObject(out, depth + 1);
        case 't':
            if (!rest.starts_with("true")) return Fail("Expected a value");
            pos_ += 4;
            out = Value(true);
            return true;
        case 'f':
            if (!rest.starts_with("false")) return Fail("Expected a value");
            pos_ += 5;
            out = Value(false);
            return true;
        case 'n':
            if (!rest.starts_with("null")) return Fail("Expected a value");
            pos_ += 4;
            out = Value();
            return true;
        default:
            if (c == '-' || IsDigit(c)) return ParseNumber(out);
            return Fail("Expected a value");
    }
}

// The elements of a counted array go straight into its block; those of a small one gather on the
// parser's list (each read into a value of its own first, since reading it may add to that list)
// and move into a block of their number at the end.
bool Parser::ParseArray(Value& out, int depth) {
    if (depth > kMaxDepth) return Fail("Nested too deeply");
    const size_t counted = CountAt(pos_);
    ++pos_;  // '['
    out = Value(Kind::Array);
    if (counted) out.items.reserve(counted);
    // The shared list works as a stack, and this array owns what lies from here up. In [1,[2,3],4]
    // the outer array starts at 0 and adds 1; the inner one starts at 1, adds 2 and 3 and takes
    // them off again before it is itself added, so the outer one finds exactly its three elements.
    const size_t first = pendingItems_.size();
    SkipSpace();
    if (pos_ < length_ && text_[pos_] == ']') {
        ++pos_;
        return true;
    }
    for (;;) {
        if (counted) {
            // The element is read in place, which works because nothing else adds to this array
            // until the call returns.
            if (!ParseValue(out.items.emplace_back(), depth)) return false;
        } else {
            Value item;
            if (!ParseValue(item, depth)) return false;
            pendingItems_.push_back(std::move(item));
        }
        SkipSpace();
        if (pos_ >= length_) return Fail("Unexpected end of text");
        char c = text_[pos_];
        if (c == ']') {
            ++pos_;
            break;
        }
        if (c != ',') return Fail("Expected ',' or ']'");
        // After a comma another value has to follow, so "[1,]" fails with the closing bracket seen
        // where a value is expected.
        ++pos_;
    }
    if (!counted) {
        out.items.reserve(pendingItems_.size() - first);
        for (size_t i = first; i < pendingItems_.size(); ++i) out.items.emplace_back(std::move(pendingItems_[i]));
        pendingItems_.resize(first);
    }
    return true;
}

// Works like ParseArray, with the parser's list of members in place of its list of items.
// Duplicate names are kept until the closing brace and merged then.
bool Parser::ParseObject(Value& out, int depth) {
    if (depth > kMaxDepth) return Fail("Nested too deeply");
    const size_t counted = CountAt(pos_);
    ++pos_;  // '{'
    out = Value(Kind::Object);
    if (counted) out.members.reserve(counted);
    const size_t first = pendingMembers_.size();
    SkipSpace();
    if (pos_ < length_ && text_[pos_] == '}') {
        ++pos_;
        return true;
    }
    for (;;) {
        SkipSpace();
        if (pos_ >= length_) return Fail("Unexpected end of text");
        if (text_[pos_] != '"') return Fail("Expected a member name");
        ++pos_;
        // Read into a local first, because a nested object in the value may add to the shared list
        // and move its elements.
        Member member;
        if (!ParseString(member.name)) return false;
        SkipSpace();
        if (pos_ >= length_) return Fail("Unexpected end of text");
        if (text_[pos_] != ':') return Fail("Expected ':'");
        ++pos_;
        if (!ParseValue(member.value, depth)) return false;
        if (counted) out.members.emplace_back(std::move(member));
        else pendingMembers_.push_back(std::move(member));
        SkipSpace();
        if (pos_ >= length_) return Fail("Unexpected end of text");
        char c = text_[pos_];
        if (c == '}') {
            ++pos_;
            break;
        }
        if (c != ',') return Fail("Expected ',' or '}'");
        ++pos_;
    }
    if (!counted) {
        out.members.reserve(pendingMembers_.size() - first);
        for (size_t i = first; i < pendingMembers_.size(); ++i) out.members.emplace_back(std::move(pendingMembers_[i]));
        pendingMembers_.resize(first);
    }
    // Nested objects finish before the one around them, so the name kept in repeated_ comes from
    // the first object to close with a duplicate.
    MergeDuplicateMembers(out.members, repeated_);
    return true;
}

// Reads exactly four hex digits, so "00e9" gives 0xE9. On failure the position stays at the
// character that did not fit.
bool Parser::ParseHex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos_ >= length_) return Fail("Bad \\u escape");
        int d = HexDigit(text_[pos_]);
        if (d < 0) return Fail("Bad \\u escape");
        out = out * 16 + static_cast<uint32_t>(d);
        ++pos_;
    }
    return true;
}

// Called after the opening quote; leaves the position after the closing quote. A string without
// escapes is taken from the text as it stands; one with escapes is unescaped into the scratch
// string first.
bool Parser::ParseString(String& result) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_);
    const size_t start = pos_;
    // Reusing one scratch string saves an allocation per string. It can be shared because reading
    // a string does not start another one; its content lasts until the next call.
    std::string& out = scratch_;
    out.clear();
    size_t run = pos_;  // start of the bytes not yet copied
    for (;;) {
        if (pos_ >= length_) return Fail("Unexpected end of text");
        unsigned char c = bytes[pos_];
        if (c == '"') {
            // Each escape moves the start of the run forward, so a run that still begins at the
            // start means there was none and the text can be taken directly.
            if (run == start) {
                result = std::string_view(text_ + start, pos_ - start);
            } else {
                out.append(text_ + run, pos_ - run);
                result = std::string_view(out);
            }
            ++pos_;
            return true;
        }
        if (c == '\\') {
            out.append(text_ + run, pos_ - run);
            ++pos_;
            if (pos_ >= length_) return Fail("Unexpected end of text");
            char e = text_[pos_];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    ++pos_;
                    uint32_t cp = 0;
                    if (!ParseHex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate joins a directly following low one; anything else is replaced.
                        uint32_t low = 0;
                        bool paired = false;
                        if (pos_ + 6 <= length_ && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
                            low = 0;
                            paired = true;
                            for (int i = 0; i < 4; ++i) {
                                int d = HexDigit(text_[pos_ + 2 + i]);
                                if (d < 0) {
                                    paired = false;
                                    break;
                                }
                                low = low * 16 + static_cast<uint32_t>(d);
                            }
                            if (paired && (low < 0xDC00 || low > 0xDFFF)) paired = false;
                        }
                        if (paired) {
                            pos_ += 6;
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            cp = 0xFFFD;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        cp = 0xFFFD;
                    }
                    AppendUtf8(out, cp);
                    // The position is already past the hex digits, so this skips the extra step
                    // that the one-character escapes take below.
                    run = pos_;
                    continue;
                }
                default: return Fail("Bad escape");
            }
            ++pos_;
            run = pos_;
            continue;
        }
        if (c < 0x20) return Fail("Control character in a string");
        if (c >= 0x80) {
            // A valid sequence is stepped over and stays in the current run, so its bytes are
            // copied unchanged. An invalid one fails with the position at its first byte.
            size_t n = Utf8SequenceLength(std::string_view(text_ + pos_, length_ - pos_));
            if (n == 0) return Fail("Invalid UTF-8");
            pos_ += n;
            continue;
        }
        ++pos_;
    }
}

// Checks the number's form by hand, then converts it. Without a fraction or exponent it becomes an
// Int if it fits in 64 bits; everything else becomes a Double, so "1e2" is one too.
bool Parser::ParseNumber(Value& out) {
    size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    auto needDigit = [&]() -> bool {
        if (pos_ >= length_) return Fail("Unexpected end of text");
        if (!IsDigit(text_[pos_])) return Fail("Bad number");
        return true;
    };
    if (!needDigit()) return false;
    if (text_[pos_] == '0') {
        ++pos_;
        // A leading zero must stand alone before the point: "0.5" passes, "01" does not.
        if (pos_ < length_ && IsDigit(text_[pos_])) return Fail("Bad number");
    } else {
        while (pos_ < length_ && IsDigit(text_[pos_])) ++pos_;
    }
    size_t intEnd = pos_;
    bool integral = true;
    if (pos_ < length_ && text_[pos_] == '.') {
        integral = false;
        ++pos_;
        if (!needDigit()) return false;
        while (pos_ < length_ && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < length_ && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        integral = false;
        ++pos_;
        if (pos_ < length_ && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!needDigit()) return false;
        while (pos_ < length_ && IsDigit(text_[pos_])) ++pos_;
    }
    if (integral) {
        // Accumulate as a negative number so that the smallest 64-bit value fits.
        int64_t value = 0;
        bool fits = true;
        for (size_t i = start + (negative ? 1 : 0); i < intEnd; ++i) {
            int d = text_[i] - '0';
            // Tests before multiplying, since signed overflow is undefined. Division rounds toward
            // zero, so with -922337203685477580 so far, a next digit 8 gives a bound of the same
            // number and fits exactly, while 9 gives a bound ending in 579 and does not.
            if (value < (INT64_MIN + d) / 10) {
                fits = false;
                break;
            }
            value = value * 10 - d;
        }
        // 9223372036854775808 without a sign ends up here: its negative fits but cannot be
        // negated, so it is read as a Double.
        if (fits && !negative && value == INT64_MIN) fits = false;
        if (fits) {
            out = Value(negative ? value : -value);
            return true;
        }
    }
    double d = 0.0;
    auto result = std::from_chars(text_ + start, text_ + pos_, d, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && !std::isfinite(d))) {
        // Goes back so that the error points at the start of the number, not its end. A number
        // such as 1e999 ends here.
        pos_ = start;
        return Fail("Number out of range");
    }
    if (result.ec != std::errc() || result.ptr != text_ + pos_) {
        pos_ = start;
        return Fail("Bad number");
    }
    out = Value(d);
    return true;
}

std::optional<Value> Parse(std::string_view text, ParseError* error) { return Parser(text).Parse(error); }

// ---- Writer ----

void WriteString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Bytes that need no change are gathered in a run and copied together. Each replacement first
    // flushes the run before it and then restarts the run after itself; leaving out either step
    // would lose or repeat text.
    out += '"';
    size_t run = 0;  // start of bytes to copy unchanged
    size_t i = 0;
    auto flush = [&](size_t upTo) {
        if (upTo > run) out.append(text.data() + run, upTo - run);
    };
    while (i < n) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            const char* esc = nullptr;
            switch (c) {
                case '\b': esc = "\\b"; break;
                case '\t': esc = "\\t"; break;
                case '\n': esc = "\\n"; break;
                case '\f': esc = "\\f"; break;
                case '\r': esc = "\\r"; break;
                case '"': esc = "\\\""; break;
                case '\\': esc = "\\\\"; break;
                default: break;
            }
            if (esc) {
                flush(i);
                out += esc;
                run = ++i;
            } else if (c < 0x20 || c == 0x7F) {
                flush(i);
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
                run = ++i;
            } else {
                ++i;
            }
            continue;
        }
        // For invalid input the call reports through this how many bytes to replace together. Each
        // such stretch becomes one U+FFFD, so the output is valid UTF-8 even if the text is not.
        size_t maximal = 1;
        size_t len = Utf8SequenceLength(text.substr(i), &maximal);
        if (len == 0) {
            flush(i);
            out += "\xEF\xBF\xBD";
            i += maximal;
            run = i;
        } else if (len == 2 && c == 0xC2 && bytes[i + 1] <= 0x9F) {
            // C1 control characters U+0080..U+009F
            flush(i);
            out += "\\u00";
            out += hex[bytes[i + 1] >> 4];
            out += hex[bytes[i + 1] & 15];
            i += 2;
            run = i;
        } else {
            i += len;
        }
    }
    flush(n);
    out += '"';
}

void Write(std::string& out, const Value& value, int depth) {
    switch (value.kind) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += value.boolean ? "true" : "false"; break;
        case Kind::Int: {
            // The longest 64-bit integer takes 20 characters, sign included, so the conversion
            // cannot run out of room.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, value.integer);
            out.append(buf, r.ptr);
            break;
        }
        case Kind::Double: {
            // JSON has no form for infinity or NaN. Such a number is written as null and therefore
            // reads back as Null, not as a Double.
            if (!std::isfinite(value.number)) {
                out += "null";
                break;
            }
            WriteDouble(out, value.number);
            break;
        }
        case Kind::String: WriteString(out, value.text); break;
        case Kind::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : value.items) {
                if (!first) out += ',';
                first = false;
                Write(out, item, depth + 1);
            }
            out += ']';
            break;
        }
        case Kind::Object: {
            out += '{';
            bool first = true;
            for (const Member& m : value.members) {
                if (!first) out += ',';
                first = false;
                WriteString(out, m.name);
                out += ':';
                Write(out, m.value, depth + 1);
            }
            out += '}';
            break;
        }
    }
}

std::string ToText(const Value& value) {
    std::string out;
    Write(out, value, 0);
    return out;
}

}  // namespace json

// JSON values with a strict UTF-8 parser and a compact writer.
#pragma once
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

enum class Kind : int32_t { Null = 0, Bool = 1, Int = 2, Double = 3, String = 4, Array = 5, Object = 6 };

struct Value;
struct Member;
template <typename T, uintptr_t kTag>
class List;

namespace detail {

// The low bits of a slot that holds an array's elements or an object's members.
constexpr uintptr_t kItemsTag = 2;
constexpr uintptr_t kMembersTag = 3;


// The one word that a value's string, array or object lives in: zero when it has none, else a
// pointer to a block of its own whose low bits say what the block holds, or a string of up to six
// bytes kept in the word itself. A value's text, items and members share the word, and each of
// them reads as empty unless the word holds its own kind: so a value stays small (24 bytes) while
// every field can still be read whatever the value's kind.
class Slot {
public:
    Slot() noexcept = default;
    Slot(const Slot& other) : bits_(Copy(other.bits_)) {}
    Slot(Slot&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    Slot& operator=(const Slot& other) {
        if (this != &other) Reset(Copy(other.bits_));
        return *this;
    }
    Slot& operator=(Slot&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.bits_, 0));
        return *this;
    }
    ~Slot() { Release(bits_); }

    // The header of a block; the elements or bytes follow it.
    struct Block {
        uint32_t size;
        uint32_t capacity;
    };

protected:
    enum Tag : uintptr_t {
        kNone = 0,
        kHeapText = 1,
        kItems = kItemsTag,
        kMembers = kMembersTag,
        kShortText = 4,
        kTagMask = 7
    };

    // Strings this long or shorter live in the word: a tag byte, the bytes and a NUL.
    static constexpr size_t kShortMax = 6;

    Tag TagOf() const { return static_cast<Tag>(bits_ & kTagMask); }
    Block* BlockOf() const { return reinterpret_cast<Block*>(bits_ & ~uintptr_t{kTagMask}); }
    void Reset(uintptr_t bits) noexcept {
        Release(bits_);
        bits_ = bits;
    }
    // A new block of room for capacity elements of elementSize bytes (uninitialised), of size 0.
    static Block* NewBlock(size_t capacity, size_t elementSize);
    static uintptr_t Copy(uintptr_t bits);
    static void Release(uintptr_t bits) noexcept;

    uintptr_t bits_ = 0;

    friend struct json::Value;
};

}  // namespace detail

// The bytes of a JSON string or member name (UTF-8, may hold NUL bytes). It reads as a
// std::string_view and turns into a std::string where one is needed; short strings take no memory
// of their own.
class String : public detail::Slot {
public:
    static constexpr size_t npos = std::string_view::npos;

    String() noexcept = default;
    String(std::string_view text) { Assign(text); }
    String(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    explicit String(const std::string& text) { Assign(text); }

    String& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    String& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
    String& operator=(const std::string& text) { return *this = std::string_view(text); }

    std::string_view View() const {
        switch (TagOf()) {
            case kShortText: return {ShortData(), (bits_ >> 3) & 7};
            case kHeapText: return {HeapData(), BlockOf()->size};
            default: return {};
        }
    }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    std::string str() const { return std::string(View()); }

    size_t size() const { return View().size(); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    // The bytes, always followed by a NUL.
    const char* data() const {
        const Tag tag = TagOf();
        return tag == kShortText ? ShortData() : tag == kHeapText ? HeapData() : "";
    }
    const char* c_str() const { return data(); }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    const char& operator[](size_t i) const { return data()[i]; }
    char& operator[](size_t i) { return MutableData()[i]; }
    char front() const { return View().front(); }
    char back() const { return View().back(); }

    size_t find(std::string_view s, size_t pos = 0) const { return View().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return View().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = npos) const { return View().rfind(s, pos); }
    size_t rfind(char c, size_t pos = npos) const { return View().rfind(c, pos); }
    size_t find_first_of(std::string_view s, size_t pos = 0) const { return View().find_first_of(s, pos); }
    size_t find_first_not_of(std::string_view s, size_t pos = 0) const { return View().find_first_not_of(s, pos); }
    std::string substr(size_t pos = 0, size_t count = npos) const { return std::string(View().substr(pos, count)); }
    bool starts_with(std::string_view s) const { return View().starts_with(s); }
    bool starts_with(char c) const { return View().starts_with(c); }
    bool ends_with(std::string_view s) const { return View().ends_with(s); }
    bool ends_with(char c) const { return View().ends_with(c); }
    int compare(std::string_view s) const { return View().compare(s); }

    void clear() { Reset(0); }
    String& assign(std::string_view text) { return *this = text; }
    String& append(std::string_view text);
    String& operator+=(std::string_view text) { return append(text); }
    String& operator+=(char c) { return append(std::string_view(&c, 1)); }
    void push_back(char c) { append(std::string_view(&c, 1)); }

    friend bool operator==(const String& a, const String& b) { return a.View() == b.View(); }
    friend bool operator==(const String& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const String& a, const char* b) { return a.View() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const String& a, const String& b) { return a.View() <=> b.View(); }
    friend std::strong_ordering operator<=>(const String& a, std::string_view b) { return a.View() <=> b; }
    friend std::strong_ordering operator<=>(const String& a, const char* b) { return a.View() <=> std::string_view(b); }

    friend std::string operator+(const String& a, const String& b) { return Joined(a, b); }
    friend std::string operator+(const String& a, std::string_view b) { return Joined(a, b); }
    friend std::string operator+(std::string_view a, const String& b) { return Joined(a, b); }
    friend std::string operator+(const String& a, const char* b) { return Joined(a, b); }
    friend std::string operator+(const char* a, const String& b) { return Joined(a, b); }
    friend std::string operator+(const String& a, char b) { return Joined(a, std::string_view(&b, 1)); }
    friend std::string operator+(char a, const String& b) { return Joined(std::string_view(&a, 1), b); }
    friend std::ostream& operator<<(std::ostream& out, const String& s);

private:
    const char* ShortData() const { return reinterpret_cast<const char*>(&bits_) + 1; }
    const char* HeapData() const { return reinterpret_cast<const char*>(BlockOf() + 1); }
    char* MutableData();
    void Assign(std::string_view text);
    static std::string Joined(std::string_view a, std::string_view b) {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a);
        out.append(b);
        return out;
    }
};

// The elements of an Array (T = Value) or the members of an Object (T = Member), in one block of
// exactly the room they were read into; the subset of std::vector that the program uses.
template <typename T, uintptr_t kTag>
class List : public detail::Slot {
public:
    List() noexcept = default;
    List(const std::vector<T>& items) { Adopt(items.begin(), items.end(), items.size()); }
    List(std::vector<T>&& items) { Adopt(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()), items.size()); }
    List(std::initializer_list<T> items) { Adopt(items.begin(), items.end(), items.size()); }
    List& operator=(const std::vector<T>& items) {
        List fresh(items);
        *this = std::move(fresh);
        return *this;
    }
    List& operator=(std::vector<T>&& items) {
        List fresh(std::move(items));
        *this = std::move(fresh);
        return *this;
    }

    size_t size() const { return Own() ? BlockOf()->size : 0; }
    size_t capacity() const { return Own() ? BlockOf()->capacity : 0; }
    bool empty() const { return size() == 0; }
    T* data() { return Own() ? Items() : nullptr; }
    const T* data() const { return Own() ? Items() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](size_t i) { return Items()[i]; }
    const T& operator[](size_t i) const { return Items()[i]; }
    T& front() { return Items()[0]; }
    const T& front() const { return Items()[0]; }
    T& back() { return Items()[size() - 1]; }
    const T& back() const { return Items()[size() - 1]; }

    void reserve(size_t room) {
        if (room > capacity()) Regrow(room);
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        const size_t n = size();
        if (n < capacity()) {
            T* slot = new (Items() + n) T(std::forward<Args>(args)...);
            BlockOf()->size = static_cast<uint32_t>(n + 1);
            return *slot;
        }
        // The new element is made in the new block before the others move there: its arguments may
        // be among them.
        if (!Own()) Reset(0);
        Block* block = NewBlock(n < 4 ? 4 : n + n / 2, sizeof(T));
        try {
            new (reinterpret_cast<T*>(block + 1) + n) T(std::forward<Args>(args)...);
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        MoveInto(block);
        BlockOf()->size = static_cast<uint32_t>(n + 1);
        return Items()[n];
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void pop_back() {
        Items()[size() - 1].~T();
        --BlockOf()->size;
    }
    void resize(size_t n) {
        while (size() > n) pop_back();
        reserve(n);
        while (size() < n) emplace_back();
    }
    void clear() { Reset(0); }

    friend bool operator==(const List& a, const List& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    bool Own() const { return TagOf() == kTag; }
    T* Items() const { return reinterpret_cast<T*>(BlockOf() + 1); }
    // Moves the elements into a block of the given room; a word that held anything else is emptied
    // first.
    void Regrow(size_t room) {
        if (!Own()) Reset(0);
        MoveInto(NewBlock(room, sizeof(T)));
    }
    // Moves the elements into the block, which takes the old one's place.
    void MoveInto(Block* block) noexcept {
        T* to = reinterpret_cast<T*>(block + 1);
        const size_t n = size();
        for (size_t i = 0; i < n; ++i) {
            new (to + i) T(std::move(Items()[i]));
            Items()[i].~T();
        }
        block->size = static_cast<uint32_t>(n);
        if (Own()) {
            BlockOf()->size = 0;
            Release(bits_);
        }
        bits_ = reinterpret_cast<uintptr_t>(block) | kTag;
    }
    template <typename It>
    void Adopt(It first, It last, size_t n) {
        if (n == 0) return;
        Regrow(n);
        for (; first != last; ++first) emplace_back(*first);
    }
};

using Items = List<Value, detail::kItemsTag>;
using Members = List<Member, detail::kMembersTag>;

// One JSON value. Only the field of its kind is meaningful: text, items and members read as empty
// for values of other kinds, integer and number are unspecified for them.
struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    union {
        int64_t integer = 0;
        double number;
    };
    union {
        String text;
        Items items;
        Members members;  // in insertion order; names compare byte for byte
    };

    Value() : text() {}
    explicit Value(Kind k) : kind(k), text() {}
    Value(bool b) : kind(Kind::Bool), boolean(b), text() {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t>)
    Value(T i) : kind(Kind::Int), integer(static_cast<int64_t>(i)), text() {}
    Value(double d) : kind(Kind::Double), number(d), text() {}
    Value(const std::string& s) : kind(Kind::String), text(std::string_view(s)) {}
    Value(std::string_view s) : kind(Kind::String), text(s) {}
    Value(const char* s) : kind(Kind::String), text(s) {}
    Value(String s) : kind(Kind::String), text(std::move(s)) {}

    Value(const Value& other);
    Value(Value&& other) noexcept : kind(other.kind), boolean(other.boolean), integer(other.integer), text() {
        text.bits_ = std::exchange(other.text.bits_, 0);
    }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { detail::Slot::Release(text.bits_); }

    bool IsNull() const { return kind == Kind::Null; }
    bool IsBool() const { return kind == Kind::Bool; }
    bool IsInt() const { return kind == Kind::Int; }
    bool IsDouble() const { return kind == Kind::Double; }
    bool IsNumber() const { return kind == Kind::Int || kind == Kind::Double; }
    bool IsString() const { return kind == Kind::String; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsObject() const { return kind == Kind::Object; }

    // Elements of an Array or members of an Object; 0 for other kinds.
    size_t Size() const;
    // The first member of that name, or the shared Null value.
    const Value& Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    // The element at that index of an Array, or the shared Null value.
    const Value& At(size_t index) const;
    // Makes the value an Array when it is not one, then appends.
    Value& Append(Value item);
    // Makes the value an Object when it is not one, then replaces the first member of
    // that name or appends a new member.
    Value& Set(std::string_view name, Value value);

    friend bool operator==(const Value& a, const Value& b);
};

struct Member {
    String name;
    Value value;
    friend bool operator==(const Member& a, const Member& b) = default;
};

// The shared Null value that lookups return when they find nothing.
const Value& NullValue();

struct ParseError {
    size_t position = 0;  // byte offset into the text
    std::string message;
};

// Maximum nesting of arrays and objects that the parser accepts.
constexpr int kMaxDepth = 256;

// The state of one parse over a text that outlives it.
class Parser {
public:
    Parser(const char* text, size_t length) : text_(text), length_(length) {}
    explicit Parser(std::string_view text) : text_(text.data()), length_(text.size()) {}

    // Parses the whole text as exactly one value with optional white space around it.
    std::optional<Value> Parse(ParseError* error = nullptr);

    size_t Position() const { return pos_; }
    const char* ErrorMessage() const { return error_; }
    // The first name that an object of the last parse had more than once (it keeps the last value); none
    // when every name was there once.
    const std::optional<std::string>& RepeatedName() const { return repeated_; }

private:
    bool Fail(const char* message);
    void SkipSpace();
    bool ParseValue(Value& out, int depth);
    bool ParseArray(Value& out, int depth);
    bool ParseObject(Value& out, int depth);
    bool ParseString(String& out);
    bool ParseHex4(uint32_t& out);
    bool ParseNumber(Value& out);
    // The element count of the container opening at the position, when a first walk over the text
    // found it large enough to be read straight into a block of its size; 0 otherwise.
    size_t CountAt(size_t position);

    const char* text_;
    size_t length_;
    size_t pos_ = 0;
    const char* error_ = "";
    std::string scratch_;                          // a string's bytes while they are unescaped
    std::vector<Value> pendingItems_;              // the elements of the small arrays being read
    std::vector<Member> pendingMembers_;           // the members of the small objects being read
    std::vector<std::pair<size_t, size_t>> counts_;  // (opening position, count) of the large containers
    size_t nextCount_ = 0;
    std::optional<std::string> repeated_;
};

// Convenience: parses a whole text.
std::optional<Value> Parse(std::string_view text, ParseError* error = nullptr);

// Appends the compact JSON text of the value. The depth goes one higher into nested values.
void Write(std::string& out, const Value& value, int depth = 0);
// Appends the bytes as a JSON string literal; malformed UTF-8 is written as U+FFFD.
void WriteString(std::string& out, std::string_view text);
// The compact JSON text of the value.
std::string ToText(const Value& value);

}  // namespace json

// JSON values with a strict UTF-8 parser and a compact writer.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

enum class Kind : int32_t { Null = 0, Bool = 1, Int = 2, Double = 3, String = 4, Array = 5, Object = 6 };

struct Member;

// One JSON value. Only the field of its kind is meaningful; the others stay empty.
// Strings are UTF-8 byte strings and may hold NUL bytes.
struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
    std::vector<Value> items;
    std::vector<Member> members;  // in insertion order; names compare byte for byte

    Value() = default;
    explicit Value(Kind k) : kind(k) {}
    Value(bool b) : kind(Kind::Bool), boolean(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t>)
    Value(T i) : kind(Kind::Int), integer(static_cast<int64_t>(i)) {}
    Value(double d) : kind(Kind::Double), number(d) {}
    Value(std::string s) : kind(Kind::String), text(std::move(s)) {}
    Value(std::string_view s) : kind(Kind::String), text(s) {}
    Value(const char* s) : kind(Kind::String), text(s ? s : "") {}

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
    Value& Set(std::string name, Value value);

    friend bool operator==(const Value& a, const Value& b);
};

struct Member {
    std::string name;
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

private:
    bool Fail(const char* message);
    void SkipSpace();
    bool ParseValue(Value& out, int depth);
    bool ParseArray(Value& out, int depth);
    bool ParseObject(Value& out, int depth);
    bool ParseString(std::string& out);
    bool ParseHex4(uint32_t& out);
    bool ParseNumber(Value& out);

    const char* text_;
    size_t length_;
    size_t pos_ = 0;
    const char* error_ = "";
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

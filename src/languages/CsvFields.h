// Cutting delimited text into records and fields: the rules every CSV feature shares (detection, the
// lexer, the column commands, the line filter and large-file mode).
//
// A blank is a space, or a tab unless the tab is the delimiter. A field whose first non-blank byte is
// a double quote is quoted: it runs to the closing quote, two quotes in a row standing for one, and
// may hold delimiters and line breaks. A quote anywhere else is an ordinary byte.
//
// Everything here is pure: no locale, no shared state, no allocation beyond the results. The line
// filter's worker threads call SplitLine on every line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// One field inside a record, as byte offsets into the record.
struct FieldSpan {
    size_t start = 0;     // the byte after the previous delimiter (or 0): leading blanks included
    size_t end = 0;       // the field's delimiter, or the end of the record
    bool quoted = false;  // the first non-blank byte is a quote
    bool closed = true;   // the closing quote was found (always true for unquoted fields)
};

// One record inside a text, as byte offsets into the text.
struct RecordSpan {
    size_t start = 0;
    size_t end = 0;   // the first byte of its line break, or the end of the text
    size_t next = 0;  // the byte after the line break; equal to end without one
};

// Whether the byte is a blank under that delimiter.
inline bool IsBlank(char c, char delimiter) { return c == ' ' || (c == '\t' && delimiter != '\t'); }

// The rule of every walk over records outside quotes (splitting, detection, the caret's column): the
// delimiter begins a field, a quote at the beginning of a field opens quotes, any other byte but a
// blank ends the beginning. Returns whether the byte opens quotes.
inline bool OpensQuotes(char c, char delimiter, bool& atFieldStart) {
    if (c == delimiter) {
        atFieldStart = true;
        return false;
    }
    if (c == '"' && atFieldStart) {
        atFieldStart = false;
        return true;
    }
    if (!IsBlank(c, delimiter)) atFieldStart = false;
    return false;
}

// The text without spaces and tabs at either end (both, whatever the delimiter).
std::string_view TrimField(std::string_view text);

// Calls fn(span) for each field of the record in order, the spans SplitRecord gives, holding nothing
// but the field at hand; stops early when fn returns false.
template <typename Fn>
void ForEachField(std::string_view r, char d, Fn&& fn) {
    const size_t n = r.size();
    for (size_t p = 0;;) {
        FieldSpan field{p, n, false, true};
        size_t q = p;
        while (q < n && IsBlank(r[q], d)) ++q;
        if (q < n && r[q] == '"') {
            field.quoted = true;
            field.closed = false;
            for (++q; q < n; ++q) {
                if (r[q] != '"') continue;
                if (q + 1 < n && r[q + 1] == '"') {
                    ++q;
                    continue;
                }
                field.closed = true;
                break;
            }
            if (field.closed)
                while (q < n && r[q] != d) ++q;
        } else {
            while (q < n && r[q] != d) ++q;
        }
        field.end = q;
        if (!fn(static_cast<const FieldSpan&>(field)) || q >= n) return;
        p = q + 1;
    }
}

// Clears out, then appends one span per field of the record (one line break-free record, or a record
// whose quoted fields hold line breaks). A record that ends with the delimiter ends with an empty
// field; an empty record has one empty field. Text after a closing quote belongs to the field.
void SplitRecord(std::string_view record, char delimiter, std::vector<FieldSpan>& out);

// The records of a text. CR LF, a lone CR and a lone LF end a record outside quotes; inside a quoted
// field they belong to it. A final line break is not followed by an empty record; an empty text has
// no records.
std::vector<RecordSpan> SplitRecords(std::string_view text, char delimiter);

// The values of one record: unquoted, doubled quotes made single, blanks around unquoted text and
// after a closing quote dropped (blanks inside quotes kept), text after a closing quote appended. An
// empty line gives no values, a line of blanks one empty value; an unclosed quote takes the rest of
// the line. Never fails.
std::vector<std::string> SplitLine(std::string_view line, char delimiter);
// The value of one field of the line as SplitLine gives it, read without the fields after it; empty
// when the line has no such field.
std::string FieldValue(std::string_view line, char delimiter, size_t index);

}  // namespace csv

/*
 * Cuts delimited text in two steps: SplitRecords finds the records, and SplitRecord, SplitLine and
 * FieldValue take one record apart, the first into spans and the others into unquoted values.
 * SplitLine and FieldValue chain calls of ReadValue, which reads one field and returns where the
 * next begins, until it returns npos.
 */
#include "languages/CsvFields.h"

namespace csv {
namespace {

constexpr char kQuote = '"';

std::string_view TrimTrailingBlanks(std::string_view text, char delimiter) {
    while (!text.empty() && IsBlank(text.back(), delimiter)) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view TrimField(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

void SplitRecord(std::string_view r, char d, std::vector<FieldSpan>& out) {
    out.clear();
    ForEachField(r, d, [&](const FieldSpan& field) {
        out.push_back(field);
        return true;
    });
}

std::vector<RecordSpan> SplitRecords(std::string_view t, char d) {
    std::vector<RecordSpan> records;
    const size_t n = t.size();
    bool inQuotes = false, atFieldStart = true;
    size_t start = 0;
    for (size_t i = 0; i < n;) {
        const char c = t[i];
        if (inQuotes) {
            if (c == kQuote) {
                if (i + 1 < n && t[i + 1] == kQuote) {
                    // Stepping over one quote of the pair would end the quoted part early and let
                    // a line break inside it split the record.
                    i += 2;
                    continue;
                }
                inQuotes = false;
            }
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            size_t length = (c == '\r' && i + 1 < n && t[i + 1] == '\n') ? 2 : 1;
            records.push_back({start, i, i + length});
            i += length;
            start = i;
            atFieldStart = true;
            continue;
        }
        inQuotes = OpensQuotes(c, d, atFieldStart);
        ++i;
    }
    // With LF, a, a break and b give the records {0, 1, 2} and {2, 3, 3}. After a final break
    // start equals n and nothing is added.
    if (start < n) records.push_back({start, n, n});
    return records;
}

namespace {

// Reads the value of the field that starts at p into value (when given) and returns where the next
// field starts, or npos after the last.
size_t ReadValue(std::string_view l, char d, size_t p, std::string* value) {
    const size_t n = l.size();
    while (p < n && IsBlank(l[p], d)) ++p;
    size_t next = l.npos;  // the delimiter after the value
    if (p < n && l[p] == kQuote) {
        for (size_t q = p + 1;;) {
            const size_t quote = l.find(kQuote, q);
            if (quote == l.npos) {  // unclosed: the rest of the line
                if (value) value->append(l.substr(q));
                // Delimiters after an unclosed quote are data, so no further field is reported.
                return l.npos;
            }
            if (value) value->append(l.substr(q, quote - q));
            if (quote + 1 < n && l[quote + 1] == kQuote) {
                if (value) *value += kQuote;
                // For "a""b" the loop appends a, then one quote, and goes on at b.
                q = quote + 2;
                continue;
            }
            p = quote + 1;
            break;
        }
        next = l.find(d, p);
        // Text after the closing quote joins the value without its trailing blanks: "a"b gives ab.
        if (value) value->append(TrimTrailingBlanks(l.substr(p, next == l.npos ? l.npos : next - p), d));
    } else {
        next = l.find(d, p);
        if (value) value->assign(TrimTrailingBlanks(l.substr(p, next == l.npos ? l.npos : next - p), d));
    }
    // For a line that ends with a delimiter this is the line's size, not npos, so callers read one
    // more, empty field: a, gives two values.
    return next == l.npos ? l.npos : next + 1;
}

}  // namespace

std::vector<std::string> SplitLine(std::string_view l, char d) {
    std::vector<std::string> values;
    if (l.empty()) return values;
    for (size_t p = 0; p != l.npos;) {
        std::string value;
        p = ReadValue(l, d, p, &value);
        values.push_back(std::move(value));
    }
    return values;
}

std::string FieldValue(std::string_view l, char d, size_t index) {
    std::string value;
    if (l.empty()) return value;
    size_t p = 0;
    // Passing no string skips the earlier fields without building their values.
    for (size_t i = 0; i < index; ++i)
        if ((p = ReadValue(l, d, p, nullptr)) == l.npos) return value;
    ReadValue(l, d, p, &value);
    return value;
}

}  // namespace csv

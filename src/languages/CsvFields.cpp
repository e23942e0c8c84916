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
    const size_t n = r.size();
    for (size_t p = 0;;) {
        FieldSpan field{p, n, false, true};
        size_t q = p;
        while (q < n && IsBlank(r[q], d)) ++q;
        if (q < n && r[q] == kQuote) {
            field.quoted = true;
            field.closed = false;
            for (++q; q < n; ++q) {
                if (r[q] != kQuote) continue;
                if (q + 1 < n && r[q + 1] == kQuote) {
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
        out.push_back(field);
        if (q >= n) break;
        p = q + 1;
    }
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
    if (start < n) records.push_back({start, n, n});
    return records;
}

std::vector<std::string> SplitLine(std::string_view l, char d) {
    std::vector<std::string> values;
    if (l.empty()) return values;
    const size_t n = l.size();
    for (size_t p = 0;;) {
        while (p < n && IsBlank(l[p], d)) ++p;
        std::string value;
        size_t next = l.npos;  // the delimiter after the value
        if (p < n && l[p] == kQuote) {
            bool closed = false;
            for (size_t q = p + 1;;) {
                size_t quote = l.find(kQuote, q);
                if (quote == l.npos) {  // unclosed: the rest of the line
                    value.append(l.substr(q));
                    break;
                }
                value.append(l.substr(q, quote - q));
                if (quote + 1 < n && l[quote + 1] == kQuote) {
                    value += kQuote;
                    q = quote + 2;
                    continue;
                }
                closed = true;
                p = quote + 1;
                break;
            }
            if (closed) {
                next = l.find(d, p);
                value.append(TrimTrailingBlanks(l.substr(p, next == l.npos ? l.npos : next - p), d));
            }
        } else {
            next = l.find(d, p);
            value.assign(TrimTrailingBlanks(l.substr(p, next == l.npos ? l.npos : next - p), d));
        }
        values.push_back(std::move(value));
        if (next == l.npos) break;
        p = next + 1;
    }
    return values;
}

}  // namespace csv

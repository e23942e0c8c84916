/*
 * Colours each field of delimited text by its column and derives the colours from the theme. Lex
 * works from the start of a line and learns about the text above it only from the state stored for
 * the previous line, which is how a quoted field can run over several lines. Delimiter, header
 * flag and header text come in through PropertySet and must be in place for the styling to be
 * right. The Oklab helpers feed ColumnPalette, whose colours ApplyStyles writes to a view.
 * RegisterLexer ties the parts together under the lexer's name.
 */
#include "languages/CsvLexer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <scintilla/ILexer.h>
#include <scintilla/Scintilla.h>
#include <lexilla/LexAccessor.h>

#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "languages/CsvFields.h"
#include "languages/CsvFormat.h"

namespace csv {

namespace {

// Scintilla expects the names separated by line feeds. They repeat the constants in CsvFormat.h,
// which PropertySet compares with, so both have to change together.
constexpr char kPropertyNames[] = "orvane.csv.delimiter\norvane.csv.header\norvane.csv.headertext";
constexpr int kPropertyTypeString = 2;  // SC_TYPE_STRING
constexpr int kLexerVersion = 3;        // lvRelease5

// The field state within a line.
enum class FieldState { Start, Unquoted, InQuotes, AfterQuote };

}  // namespace

CsvLexer::CsvLexer() : DefaultLexer(kLexerName, kLexerId) {}

int SCI_METHOD CsvLexer::Version() const { return kLexerVersion; }

const char* SCI_METHOD CsvLexer::PropertyNames() { return kPropertyNames; }

int SCI_METHOD CsvLexer::PropertyType(const char*) { return kPropertyTypeString; }

const char* SCI_METHOD CsvLexer::DescribeProperty(const char* name) {
    if (!name) return "";
    if (std::strcmp(name, kDelimiterProperty) == 0) return "The character between fields: , ; | or a tab.";
    if (std::strcmp(name, kHeaderProperty) == 0) return "1 when the first record names the columns.";
    if (std::strcmp(name, kHeaderTextProperty) == 0) return "When set, line 0 is the header row only if it reads this.";
    return "";
}

// Returning 0 asks Scintilla to style again from the start of the document, and -1 means nothing
// changed, which is also the answer for an unknown key.
Sci_Position SCI_METHOD CsvLexer::PropertySet(const char* key, const char* val) {
    if (!key) return -1;
    const char* value = val ? val : "";
    bool changed = false;
    if (std::strcmp(key, kDelimiterProperty) == 0) {
        // Only the first byte counts, and an empty value means a comma.
        const char d = value[0] ? value[0] : ',';
        changed = d != delimiter_;
        delimiter_ = d;
        // Kept as a string because PropertyGet returns a pointer, which must outlive the call.
        delimiterText_.assign(1, d);
    } else if (std::strcmp(key, kHeaderProperty) == 0) {
        const bool on = std::strcmp(value, "1") == 0;
        changed = on != header_;
        header_ = on;
    } else if (std::strcmp(key, kHeaderTextProperty) == 0) {
        changed = headerText_ != value;
        headerText_ = value;
    }
    return changed ? 0 : -1;
}

const char* SCI_METHOD CsvLexer::PropertyGet(const char* key) {
    if (!key) return "";
    if (std::strcmp(key, kDelimiterProperty) == 0) return delimiterText_.c_str();
    if (std::strcmp(key, kHeaderProperty) == 0) return header_ ? "1" : "0";
    if (std::strcmp(key, kHeaderTextProperty) == 0) return headerText_.c_str();
    return "";
}

void SCI_METHOD CsvLexer::Fold(Sci_PositionU, Sci_Position, int, Scintilla::IDocument*) {}

void SCI_METHOD CsvLexer::Lex(Sci_PositionU startPos, Sci_Position length, int, Scintilla::IDocument* document) {
    Lexilla::LexAccessor styler(document);
    const Sci_Position docLength = styler.Length();
    Sci_Position line = styler.GetLine(static_cast<Sci_Position>(startPos));
    // States are stored per line, so styling that is asked for in mid-line goes back to the line's
    // start.
    const Sci_Position start = styler.LineStart(line);
    const Sci_Position end = std::min<Sci_Position>(static_cast<Sci_Position>(startPos) + length, docLength);
    if (start >= end) return;
    const char d = delimiter_;

    bool inQuotes = false;
    size_t column = 0;
    bool headerRow = false;
    if (line == 0) {
        headerRow = header_;
        if (headerRow && !headerText_.empty()) {
            // Line 0 must read exactly the header text (a window into a large file may show another line).
            const Sci_Position n = static_cast<Sci_Position>(headerText_.size());
            // A document shorter than the header text cannot match, and the check keeps the loop
            // within the text.
            headerRow = n <= docLength;
            for (Sci_Position i = 0; headerRow && i < n; ++i) headerRow = styler[i] == headerText_[static_cast<size_t>(i)];
            // The line must end where the header text ends; otherwise "id,na" would also match the
            // line "id,name".
            if (headerRow && n < docLength) headerRow = styler[n] == '\r' || styler[n] == '\n';
        }
    } else {
        const int state = styler.GetLineState(line - 1);
        inQuotes = (state & kLineInQuotes) != 0;
        if (inQuotes) column = static_cast<size_t>((state >> kLineColumnShift) & kLineColumnMax);
        // The header flag carries over only inside an open quote; outside one, the header record
        // ended with the line before.
        headerRow = inQuotes && (state & kLineHeaderRow) != 0;
    }
    FieldState field = inQuotes ? FieldState::InQuotes : FieldState::Start;
    // Reads column and headerRow at the time of each call. Styles repeat, so column kColumnStyles
    // looks like column 0 again.
    auto columnStyle = [&] {
        return (headerRow ? kStyleHeaderFirst : kStyleColumnFirst) + static_cast<int>(column % kColumnStyles);
    };

    styler.StartAt(static_cast<Sci_PositionU>(start));
    styler.StartSegment(static_cast<Sci_PositionU>(start));
    // -1 means no run has begun, so the first put opens one without writing anything.
    int runStyle = -1;
    int lineRuns = 0;  // runs begun on the current line
    // Gives the bytes from `from` on the style, writing the run before them when the style changes.
    auto put = [&](Sci_Position from, int style) {
        // Past the limit the rest of the line keeps the current style, which bounds the number of
        // runs on a line with very many fields.
        if (lineRuns >= kMaxRunsPerLine) style = runStyle;
        if (style == runStyle) return;
        // ColourTo includes its end position, so the old run stops one byte before the new one.
        if (runStyle >= 0) styler.ColourTo(static_cast<Sci_PositionU>(from - 1), runStyle);
        runStyle = style;
        ++lineRuns;
    };
    Sci_Position last = start - 1;  // the last byte styled

    for (Sci_Position i = start; i < end; ++i) {
        const char c = styler[i];
        if (c == '\r' || c == '\n') {
            // Looks beyond the requested range, up to the document's end, so that a CR LF split by
            // the range is still handled as one break.
            const Sci_Position breakEnd = (c == '\r' && i + 1 < docLength && styler[i + 1] == '\n') ? i + 1 : i;
            // Reset before the break is styled, so that the break can change style even on a line
            // that reached the limit.
            lineRuns = 0;
            if (field == FieldState::InQuotes) {
                put(i, columnStyle());
                // Column 3 of a header row gives 1 | 6 | 2097152 = 2097159. Capping the column
                // keeps it from spilling into the header bit.
                const int state = kLineInQuotes |
                                  (static_cast<int>(std::min<size_t>(column, kLineColumnMax)) << kLineColumnShift) |
                                  (headerRow ? kLineHeaderRow : 0);
                styler.SetLineState(line, state);
            } else {
                // Outside quotes a break ends the record, so column and header flag start afresh
                // and state 0 tells the next line so.
                put(i, kStyleLineBreak);
                styler.SetLineState(line, 0);
                field = FieldState::Start;
                column = 0;
                headerRow = false;
            }
            ++line;
            i = breakEnd;
            last = i;
            continue;
        }
        // Taken before the switch, because a delimiter advances the column. In a,"b,c",d the text
        // b,c is styled as column 1, its comma included, and d as column 2.
        int style = columnStyle();
        switch (field) {
            case FieldState::Start:
                if (c == d) {
                    style = kStyleDelimiter;
                    ++column;
                } else if (c == '"') {
                    style = kStyleDelimiter;
                    field = FieldState::InQuotes;
                } else if (!IsBlank(c, d)) {
                    field = FieldState::Unquoted;
                }
                break;
            case FieldState::InQuotes:
                if (c == '"') {
                    // The pair is a literal quote and keeps the field's style. The second byte is
                    // skipped, or it would be taken for the closing quote.
                    if (i + 1 < docLength && styler[i + 1] == '"') {
                        put(i, style);
                        ++i;
                        last = i;
                        continue;
                    }
                    style = kStyleDelimiter;
                    field = FieldState::AfterQuote;
                }
                break;
            case FieldState::Unquoted:
            // A quote here is plain text and opens nothing; only a delimiter or a line break ends
            // the field.
            case FieldState::AfterQuote:
                if (c == d) {
                    style = kStyleDelimiter;
                    ++column;
                    field = FieldState::Start;
                }
                break;
        }
        put(i, style);
        last = i;
    }
    // A run is written only when the next one begins, so the last is still pending here.
    if (runStyle >= 0 && last >= start) styler.ColourTo(static_cast<Sci_PositionU>(last), runStyle);
    // The accessor buffers styles; without this the last ones would not reach the document.
    styler.Flush();
}

// ---- Colours ----

namespace {

// The sRGB transfer curve, with its straight part near black: 10 / 255 is about 0.039 and is
// divided by 12.92, while 255 gives 1.
double ToLinear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr double kChroma = 0.15;
// 24 halvings narrow the range of 0.15 to about 0.00000001, far finer than one colour step.
constexpr int kBisectionSteps = 24;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Runs from 0 for black to about 1 for white. Only the lightness of Oklab is needed, so its a and
// b are not computed.
double OklabLightness(COLORREF color) {
    const double r = ToLinear(GetRValue(color)), g = ToLinear(GetGValue(color)), b = ToLinear(GetBValue(color));
    const double l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b;
    const double m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b;
    const double s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b;
    return 0.2104542553 * std::cbrt(l) + 0.7936177850 * std::cbrt(m) - 0.0040720468 * std::cbrt(s);
}

bool OklabToLinearSrgb(double L, double a, double b, double rgb[3]) {
    const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    rgb[0] = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    rgb[1] = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    rgb[2] = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    // The small tolerance keeps rounding errors from rejecting colours on the edge of the range.
    // The values are filled in even when the result is false.
    for (int i = 0; i < 3; ++i)
        if (rgb[i] < -0.0001 || rgb[i] > 1.0001) return false;
    return true;
}

int EncodeSrgb(double linear) {
    // Clamping first keeps a slightly negative value away from the power function. For example,
    // 0.5 encodes to 188.
    double v = std::clamp(linear, 0.0, 1.0);
    v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<int>(std::lround(v * 255.0));
}

// Keeps text well apart from the background: a dark 0.3 gives 0.82, and white at 1.0 gives 0.52.
// The clamps hold both results in a readable band.
double TargetLightness(double backgroundLightness) {
    if (backgroundLightness < 0.6) return std::clamp(backgroundLightness + 0.52, 0.72, 0.85);
    return std::clamp(backgroundLightness - 0.48, 0.30, 0.52);
}

double GamutChroma(double L, double hueDegrees) {
    const double h = hueDegrees * kPi / 180.0;
    double rgb[3];
    if (OklabToLinearSrgb(L, kChroma * std::cos(h), kChroma * std::sin(h), rgb)) return kChroma;
    // Chroma 0 is a grey, which fits at the lightness values used here. lo moves only to chroma
    // that fits, so the returned value is displayable.
    double lo = 0, hi = kChroma;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (OklabToLinearSrgb(L, mid * std::cos(h), mid * std::sin(h), rgb)) lo = mid;
        else hi = mid;
    }
    return lo;
}

std::array<COLORREF, 8> ColumnPalette(const Theme& theme) {
    std::array<COLORREF, 8> palette{};
    const double L = TargetLightness(OklabLightness(theme.EditorBack));
    palette[0] = theme.EditorFore;
    for (int k = 1; k < 8; ++k) {
        // Steps of 3 around 8 hues put neighbouring columns 135 degrees apart: k = 1, 2, 3 give
        // 145, 280 and 55. As 3 and 8 share no factor, no hue repeats.
        const double hue = (3 * k % 8) * 45 + 10;
        const double chroma = GamutChroma(L, hue);
        const double h = hue * kPi / 180.0;
        double rgb[3];
        // The result can be ignored, since GamutChroma has already picked a chroma that fits this
        // lightness and hue.
        OklabToLinearSrgb(L, chroma * std::cos(h), chroma * std::sin(h), rgb);
        palette[static_cast<size_t>(k)] = RGB(EncodeSrgb(rgb[0]), EncodeSrgb(rgb[1]), EncodeSrgb(rgb[2]));
    }
    return palette;
}

void ApplyStyles(EditorView& view, const Theme& theme) {
    const std::array<COLORREF, 8> palette = ColumnPalette(theme);
    // Sets every attribute it handles, also the ones that are off, so nothing remains from an
    // earlier theme or lexer.
    auto set = [&](int style, COLORREF fore, bool bold) {
        view.Call(SCI_STYLESETFORE, static_cast<uptr_t>(style), static_cast<sptr_t>(fore));
        view.Call(SCI_STYLESETBACK, static_cast<uptr_t>(style), static_cast<sptr_t>(theme.EditorBack));
        view.Call(SCI_STYLESETBOLD, static_cast<uptr_t>(style), bold);
        view.Call(SCI_STYLESETITALIC, static_cast<uptr_t>(style), 0);
        view.Call(SCI_STYLESETUNDERLINE, static_cast<uptr_t>(style), 0);
    };
    for (int i = 0; i < kColumnStyles; ++i) {
        set(kStyleColumnFirst + i, palette[static_cast<size_t>(i)], false);
        set(kStyleHeaderFirst + i, palette[static_cast<size_t>(i)], true);
    }
    // Delimiters take 55 percent of the text colour and 45 of the background, so they recede: 255
    // on 0 gives 140.
    auto mix = [&](int fore, int back) { return (11 * fore + 9 * back) / 20; };
    const COLORREF f = theme.EditorFore, b = theme.EditorBack;
    set(kStyleDelimiter,
        RGB(mix(GetRValue(f), GetRValue(b)), mix(GetGValue(f), GetGValue(b)), mix(GetBValue(f), GetBValue(b))), false);
}

void RegisterLexer() {
    OwnLexer own;
    // Each call makes a separate lexer, as each holds its own delimiter and header settings.
    own.make = [] { return static_cast<Scintilla::ILexer5*>(new CsvLexer()); };
    own.installed = [](EditorView& view) {
        // A new lexer knows nothing of the document, so the format is pushed here, sampled from
        // this view if it has to be detected.
        if (view.doc) SetLexerProperties(view, *view.doc, FormatFor(view.doc, &view));
    };
    own.applyStyles = &ApplyStyles;
    RegisterOwnLexer(kLexerName, own);
}

}  // namespace csv

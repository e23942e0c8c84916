// The CSV lexer: colours each field by its column (eight styles that repeat), delimiters and enclosing
// quotes in a style of their own, and the header row in eight bold styles. It carries quoted fields
// that run over several lines from line to line in the line states, so styling can start at any line.
// Its colours come from a palette computed in the OKLab colour space against the theme's background.
#pragma once
#include <windows.h>

#include <array>
#include <cassert>
#include <string>

#include <scintilla/ILexer.h>
#include <lexilla/LexAccessor.h>
#include <lexilla/LexerModule.h>
#include <lexilla/DefaultLexer.h>

class EditorView;
struct Theme;

namespace csv {

// The styles the lexer writes. Style 10 is not used.
constexpr int kStyleLineBreak = 0;     // a line break outside quotes
constexpr int kStyleColumnFirst = 1;   // 1-8: the fields of column c in 1 + c mod 8
constexpr int kStyleDelimiter = 9;     // delimiters, opening and closing quotes
constexpr int kStyleHeaderFirst = 11;  // 11-18: the same on the header row
constexpr int kColumnStyles = 8;
// The editor lays a line out in pieces of one style each: a line of millions of short fields would
// take millions of pieces (and the memory and time to measure each). Past this many runs of one style
// the rest of a line keeps the style of the run it reached.
constexpr int kMaxRunsPerLine = 65536;

// The lexer's name and language number (SCLEX_AUTOMATIC).
inline constexpr char kLexerName[] = "orvane.csv";
constexpr int kLexerId = 1000;

class CsvLexer : public Lexilla::DefaultLexer {
public:
    CsvLexer();
    ~CsvLexer() override = default;

    int SCI_METHOD Version() const override;
    const char* SCI_METHOD PropertyNames() override;
    int SCI_METHOD PropertyType(const char* name) override;
    const char* SCI_METHOD DescribeProperty(const char* name) override;
    Sci_Position SCI_METHOD PropertySet(const char* key, const char* val) override;
    void SCI_METHOD Lex(Sci_PositionU startPos, Sci_Position length, int initStyle,
                        Scintilla::IDocument* document) override;
    void SCI_METHOD Fold(Sci_PositionU startPos, Sci_Position length, int initStyle,
                         Scintilla::IDocument* document) override;
    const char* SCI_METHOD PropertyGet(const char* key) override;

private:
    char delimiter_ = ',';
    bool header_ = false;
    std::string delimiterText_ = ",";
    std::string headerText_;
};

// Makes the editor views use this lexer for "orvane.csv": installs the delimiter and header of the
// document's format after the lexer, and the column colours after a theme. Called once at start-up;
// calling it again changes nothing.
void RegisterLexer();

// Linear sRGB channels of an OKLab colour; false when a channel lies outside [-0.0001, 1.0001].
bool OklabToLinearSrgb(double L, double a, double b, double rgb[3]);
// One linear channel as an 8-bit sRGB value (clamped, rounded half away from zero).
int EncodeSrgb(double linear);
// The OKLab lightness of an sRGB colour.
double OklabLightness(COLORREF color);
// The lightness of the column colours on that background: light on a dark one, dark on a light one.
double TargetLightness(double backgroundLightness);
// The largest chroma up to 0.15 at which the colour of that lightness and hue (degrees) is in gamut:
// 0.15 itself, or what 24 bisection steps find.
double GamutChroma(double L, double hueDegrees);
// The eight column colours: the theme's text colour, then seven evenly spread hues.
std::array<COLORREF, 8> ColumnPalette(const Theme& theme);
// Gives the view's styles 1-9 and 11-18 their colours from the theme.
void ApplyStyles(EditorView& view, const Theme& theme);

}  // namespace csv

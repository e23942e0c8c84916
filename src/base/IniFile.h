// The reader and writer of every INI-style file of the program.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A whole INI file in memory: an ordered list of sections, each an ordered list of key and value
// pairs. Section names and keys are compared without regard to case (ordinal). Files are UTF-8.
//
// The text format has no quoting, so a value (or key, or section name) that holds a line break is
// written in an escaped form that reads back exactly: a leading U+FFFF (a Unicode noncharacter,
// never part of ordinary text) followed by the text with "\" written as "\\", CR as "\r", LF as
// "\n", TAB as "\t" and a final space as "\s". Every other value is written as it is.
class IniFile {
public:
    using Entry = std::pair<std::wstring, std::wstring>;
    struct Section {
        std::wstring name;            // spelled as first seen
        std::vector<Entry> entries;   // in order; keys may repeat
    };

    // One line of an INI text that says something: a section's header (header set, key and value
    // empty), or an entry of the section whose header came last ("General" before any), with its
    // key and value unescaped. Reading goes on while the sink answers true.
    struct Line {
        std::wstring_view section;
        std::wstring_view key;
        std::wstring_view value;
        bool header = false;
    };
    using LineSink = std::function<bool(const Line& line)>;
    // Hands the lines of the file to the sink in file order, reading a piece at a time, so that a
    // reader that has seen enough stops reading; false when the file cannot be read.
    static bool ReadLines(std::wstring_view path, const LineSink& sink);
    // The same over UTF-8 text in memory.
    static void ReadLines(std::string_view utf8, const LineSink& sink);
    // The number of a numbered key of GetList: prefix + a plain decimal number of at most nine
    // digits; false for any other key.
    static bool ListNumber(std::wstring_view key, std::wstring_view prefix, size_t& number);

    // Reads the file; false (and the document left as it was) when it cannot be read.
    bool Load(std::wstring_view path);
    // Empties the document, then reads UTF-8 text.
    void Parse(std::string_view utf8);
    // The document as UTF-8 text with CR LF line ends.
    std::string Text() const;
    // Writes the file through "<path>.tmp" moved over it (over the file it leads to, when the path is a
    // link); false when that failed (the old file is then intact).
    bool Save(std::wstring_view path) const;

    Section& FindOrAddSection(std::wstring_view name);

    std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view def) const;
    bool Has(std::wstring_view section, std::wstring_view key) const;
    int GetInt(std::wstring_view section, std::wstring_view key, int def) const;
    bool GetBool(std::wstring_view section, std::wstring_view key, bool def) const;
    void SetString(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    void SetInt(std::wstring_view section, std::wstring_view key, int value);
    void RemoveKey(std::wstring_view section, std::wstring_view key);
    size_t RemoveSection(std::wstring_view name);

    std::vector<std::wstring> SectionNames() const;
    std::vector<Entry> Entries(std::wstring_view section) const;
    // The entries of the first section of the name, without a copy (valid until the document
    // changes); null when there is no such section.
    const std::vector<Entry>* SectionEntries(std::wstring_view section) const;
    // Numbered keys prefix + "0", prefix + "1", ... up to the first missing number.
    std::vector<std::wstring> GetList(std::wstring_view section, std::wstring_view prefix) const;
    // Replaces every numbered key of the prefix with the values, appended at the end of the section.
    void SetList(std::wstring_view section, std::wstring_view prefix, const std::vector<std::wstring>& values);

    // Section names and keys are equal when they have the same length and compare equal ordinally,
    // ignoring case.
    static bool NamesEqual(std::wstring_view a, std::wstring_view b);
    // A hash that agrees with NamesEqual: names that compare equal hash alike.
    static size_t NameHash(std::wstring_view name);
    // The escaped form in which a value is written, and its reverse (see above).
    static std::wstring EscapeValue(std::wstring_view value);
    static std::wstring UnescapeValue(std::wstring_view stored);

private:
    const Section* Find(std::wstring_view name) const;
    Section* Find(std::wstring_view name);
    const std::wstring* FindValue(std::wstring_view section, std::wstring_view key) const;

    std::vector<Section> sections_;
};

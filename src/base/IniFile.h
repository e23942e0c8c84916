// The reader and writer of every INI-style file of the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A whole INI file in memory: an ordered list of sections, each an ordered list of key and value
// pairs. Section names and keys are compared without regard to case (ordinal).
//
// Files are read in UTF-8 (with or without its byte-order mark) or in UTF-16 of either byte order
// with its mark, their lines ended by CR LF, LF or a lone CR, as editors of every kind write them; a
// line that is not valid UTF-8 is read in the ANSI code page. A line that cannot be
// read (it holds a NUL, or bytes that are text in no encoding read here) is skipped and noted, and the
// rest of the file is read; under a header that cannot be read, the lines belong to no section that is
// known and are skipped too. A document read from a file remembers that file's bytes, and Bytes() and
// Save write it back as it was, changed only where the document changed: every other line, section
// header (of an empty section too), comment, blank line, line end, byte and the encoding stay; new
// lines take the line end of the file's first line.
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

    // The encodings a file is read in, and written back in.
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

    // How reading a file went.
    struct ReadResult {
        enum Status {
            Read,             // the document holds the file now
            Missing,          // there is no such file
            Unreadable,       // it could not be opened or read; `error` says why
            TooLarge,         // it is larger than the reader takes; `size` is its size
            UnknownEncoding,  // its bytes are in an encoding not read here (UTF-32, UTF-16 without a mark)
        };
        Status status = Read;
        uint32_t error = 0;  // the system's error code of an unreadable file
        uint64_t size = 0;   // the file's size in bytes (ReadLines: the bytes it read)
        size_t unreadLine = 0;  // ReadLines: the first line that could not be read, 0 for none
        bool unreadNul = false; // ReadLines: that line holds a NUL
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
    // reader that has seen enough stops reading; false when the file cannot be read (`how`, when given,
    // says how the reading went: its status, and the first line that could not be read).
    static bool ReadLines(std::wstring_view path, const LineSink& sink, ReadResult* how = nullptr);
    // The same over a file's bytes in memory.
    static void ReadLines(std::string_view bytes, const LineSink& sink);
    // The number of a numbered key of GetList: prefix + a plain decimal number of at most nine
    // digits; false for any other key.
    static bool ListNumber(std::wstring_view key, std::wstring_view prefix, size_t& number);
    // Reads a number as every INI file of the program holds one: leading spaces and tabs, an optional
    // sign, then decimal digits (leading zeros change nothing: "010" is ten) or "0x" and hexadecimal
    // digits. The value is held at the limits of 64 bits. Returns how many characters were read, 0
    // when no digit was; the caller decides what may follow.
    static size_t ReadNumber(std::wstring_view text, long long& value);

    // Reads the file when it holds at most `limit` bytes; with any status but Read the document is
    // left as it was.
    ReadResult Read(std::wstring_view path, uint64_t limit = UINT64_MAX);
    // Read without a limit; false (and the document left as it was) when the file cannot be read.
    bool Load(std::wstring_view path);
    // Empties the document, then reads the bytes of a file. False, with the document empty, when
    // they are in an encoding not read here (UTF-32, UTF-16 without its mark or cut in half).
    bool Parse(std::string_view bytes);
    // The document alone, as UTF-8 text with CR LF line ends, each section's header followed by its
    // entries and an empty line.
    std::string Text() const;
    // The document as the bytes of its file: the bytes it was read from with this document's changes
    // made in place (a changed value on its own line, a new key after the last line of its section, a
    // new section at the end), in the file's encoding; Text() for a document not read from a file.
    std::string Bytes() const;
    // The encoding the document was read in (UTF-8 for one not read from a file).
    Encoding FileEncoding() const;
    // A line of the file that could not be read, and why. It is kept as it was when the file is
    // written back.
    struct UnreadLine {
        enum Why {
            Nul,         // it holds a NUL byte (a NUL unit, in UTF-16)
            NoEncoding,  // its bytes are text in no encoding read here
        };
        size_t number = 0;  // 1 for the first line of the file
        Why why = Nul;
    };
    // The lines of the file the document was read from that could not be read, in file order.
    const std::vector<UnreadLine>& UnreadLines() const;
    // Whether the file the document was read from gave no entry although it is not empty: it has lines
    // that are neither blank, nor comments, nor headers (text without "=", lines that cannot be read).
    // Such a file is not one this reader understands, and a writer leaves it alone.
    bool ReadAsEmpty() const;
    // Writes Bytes() through "<path>.tmp" moved over the file (over the file it leads to, when the path is
    // a link); false when that failed (the old file is then intact).
    bool Save(std::wstring_view path) const;

    Section& FindOrAddSection(std::wstring_view name);

    std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view def) const;
    bool Has(std::wstring_view section, std::wstring_view key) const;
    // The value read by ReadNumber, held within 32 bits; text after the number is ignored. The default
    // when the key is missing or its value has no number.
    int GetInt(std::wstring_view section, std::wstring_view key, int def) const;
    bool GetBool(std::wstring_view section, std::wstring_view key, bool def) const;
    void SetString(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    void SetInt(std::wstring_view section, std::wstring_view key, int value);
    void RemoveKey(std::wstring_view section, std::wstring_view key);
    size_t RemoveSection(std::wstring_view name);
    // Gives the key of the section exactly these values, in order: the entries it has keep their places
    // and take the values one by one, those beyond the values go, and further values are added at the
    // end of the section. No values removes the key.
    void SetValues(std::wstring_view section, std::wstring_view key, const std::vector<std::wstring>& values);

    // What one key came to hold between two documents: its values in order, none when it went.
    struct Change {
        std::wstring section;
        std::wstring key;
        std::vector<std::wstring> values;
    };
    // The keys whose values differ between the two documents, in the order of `after` and then of
    // the keys only `before` had.
    static std::vector<Change> Changes(const IniFile& before, const IniFile& after);
    // Makes the changes here, each with SetValues.
    void Apply(const std::vector<Change>& changes);

    std::vector<std::wstring> SectionNames() const;
    std::vector<Entry> Entries(std::wstring_view section) const;
    // The entries of the first section of the name, without a copy (valid until the document
    // changes); null when there is no such section.
    const std::vector<Entry>* SectionEntries(std::wstring_view section) const;
    // Numbered keys prefix + "0", prefix + "1", ... up to the first missing number.
    std::vector<std::wstring> GetList(std::wstring_view section, std::wstring_view prefix) const;
    // The sections of a list kept one row a section, numbered in turn: prefix + "0", prefix + "1", ... up
    // to the first missing number or the first that has no `key`.
    std::vector<std::wstring> NumberedSections(std::wstring_view prefix, std::wstring_view key) const;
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

    // The file a document was read from: its bytes and where its lines lie in them (IniFile.cpp).
    struct Original;

private:
    const Section* Find(std::wstring_view name) const;
    Section* Find(std::wstring_view name);
    const std::wstring* FindValue(std::wstring_view section, std::wstring_view key) const;

    std::vector<Section> sections_;
    // Shared by copies: it never changes once read.
    std::shared_ptr<const Original> original_;
};

// The read-only paged model of a file too large to load into an editing control.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "document/Encoding.h"

class Document;

class LargeFile {
public:
    // Opens a file in large-file mode for a freshly made document whose path is set.
    static bool Open(Document* doc, const std::wstring& path, std::optional<Encoding> requested, Encoding fallback,
                     std::wstring& error);
    // Stops the model's work and closes its file.
    void Close();
    // The number of lines of the file known so far.
    int64_t KnownLineCount() const { return knownLines_; }

private:
    int64_t knownLines_ = 0;
};

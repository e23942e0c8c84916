// The plug-in catalogue of Orvane's web service and the download of one package. The catalogue is a signed
// envelope listing the plug-ins; a package is used only when it has exactly the size and SHA-256 that the
// signed catalogue names and describes the same plug-in, version and contents as its entry. Both requests
// block: callers run them on worker threads. Nothing is written to disk here.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Manifest.h"

namespace http {
class Cancel;
}

namespace plugins {

// The largest catalogue reply, the most entries taken from it and the largest package it may name.
constexpr size_t kCatalogueLimit = 1048576;
constexpr size_t kCatalogueEntries = 2000;
constexpr int64_t kPackageDownloadLimit = 3145728;

// Reads a catalogue envelope: `entries` is replaced by the good elements in order (bad ones skipped, the
// first of an id wins, at most kCatalogueEntries); false with a translated `error` when the envelope or its
// manifest cannot be read or no trusted key signed it.
bool ReadCatalogue(std::string_view text, const update::KeyList& keys, std::vector<Entry>& entries,
                   std::wstring& error);
// The first entry of that id (byte for byte), or null.
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view id);
// Fetches and reads the catalogue at the address.
Check Fetch(const std::wstring& address, const update::KeyList& keys, const http::Cancel* cancel);
// Downloads and checks the entry's package; `out` is replaced only on success. A cancelled download gives
// false with `cancelled` set and an empty error.
bool Download(const Entry& entry, const http::Cancel* cancel, Package& out, bool& cancelled, std::wstring& error);

}  // namespace plugins

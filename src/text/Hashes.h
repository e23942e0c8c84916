// The hash commands: the digest of the selection or the document, and the digests of chosen files.
#pragma once
#include <cstdint>

class EditorView;
class WindowHost;

namespace ted {
// Hash.MD5, Hash.SHA1, Hash.SHA256, Hash.SHA512 and Hash.CRC32 (1248-1252).
void HashDialog(WindowHost* frame, EditorView& view, int id);
// Hash.Files (1253). The files are hashed on a thread of their own behind a progress dialog
// (dialogs::RunWithProgress); a cancelled run shows no report.
void HashFiles(WindowHost* frame);

// Test seam: lets tests make a read of Hash Files fail part-way. Given the offset of the next read
// in the file, returns true to fail it; null (the default) reads everything. Called on the thread
// that hashes.
using HashReadFault = bool (*)(uint64_t offset);
void SetHashReadFaultForTests(HashReadFault fault);
}  // namespace ted

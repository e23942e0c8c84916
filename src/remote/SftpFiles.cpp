#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "remote/SshSession.h"

namespace sftp {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A read asks libssh2 for this much at a time, straight into the content: libssh2 keeps four times the
// amount it is asked for requested ahead, so the requests stream back to back.
constexpr size_t kReadChunk = 2 * 1024 * 1024;
// A write hands libssh2 this much at a time: it makes the requests of the whole window at once and
// keeps them all in flight, so the window bounds both the pipeline and the memory it takes.
constexpr size_t kWriteWindow = 4 * 1024 * 1024;
// The most that a read reserves ahead for the size the server reports.
constexpr uint64_t kMostReserved = uint64_t{1} << 30;
// libssh2 asks for four times the buffer it is given ahead of the reader, in requests of at most
// 30,000 bytes: a quarter of that keeps one request in flight, which a short answer cannot upset.
constexpr size_t kSequentialChunk = 30000 / 4;
constexpr char kTemporaryPrefix[] = ".orvane-";

Attrs FromLibrary(const LIBSSH2_SFTP_ATTRIBUTES& a) {
    Attrs out;
    if (a.flags & LIBSSH2_SFTP_ATTR_SIZE) out.size = a.filesize;
    if (a.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) out.mtime = a.mtime;
    if (a.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) out.permissions = static_cast<uint32_t>(a.permissions);
    if (a.flags & LIBSSH2_SFTP_ATTR_UIDGID) {
        out.uid = static_cast<uint32_t>(a.uid);
        out.gid = static_cast<uint32_t>(a.gid);
        out.ownerKnown = true;
    }
    return out;
}

unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

std::string_view TrimTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

bool SameFile(const Attrs& a, const Attrs& b) { return a.size == b.size && a.mtime == b.mtime; }

// ".orvane-" and 16 lower-case hexadecimal digits of random bytes, beside the path.
std::string TemporaryName(const std::string& path) {
    unsigned char random[8] = {};
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw Error{13, "random", false};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = kTemporaryPrefix;
    for (unsigned char b : random) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return RemoteJoin(RemoteFolder(path), name);
}

// Sets the cancel request aside while a clean-up step talks to the server, then puts it back.
struct CancelAside {
    std::atomic<bool>& flag;
    bool was;
    explicit CancelAside(std::atomic<bool>& flag) : flag(flag), was(flag.exchange(false)) {}
    ~CancelAside() { flag.store(was); }
};

// The server refused a rename, or does not offer it.
bool Refused(const Error& error) { return error.kind == 9 || error.kind == 12; }

}  // namespace

bool IsTemporaryOf(std::string_view path, std::string_view temporary) {
    const std::string name = RemoteName(temporary);
    constexpr size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.size() != prefix + 16 || name.compare(0, prefix, kTemporaryPrefix) != 0) return false;
    for (size_t i = prefix; i < name.size(); ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return temporary == RemoteJoin(RemoteFolder(path), name);
}

bool ListingOrder(const Entry& a, const Entry& b) {
    const bool folderA = IsFolder(a.attrs), folderB = IsFolder(b.attrs);
    if (folderA != folderB) return folderA;
    // Explicit lengths: names are bytes, not NUL-terminated texts.
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = AsciiLower(static_cast<unsigned char>(a.name[i]));
        unsigned char y = AsciiLower(static_cast<unsigned char>(b.name[i]));
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

std::string RemoteJoin(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string RemoteName(std::string_view path) {
    path = TrimTrailingSlashes(path);
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RemoteFolder(std::string_view path) {
    path = TrimTrailingSlashes(path);
    size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

Attrs Session::Stat(const std::string& path, bool noFollow) {
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int result = Retry([&] {
        return libssh2_sftp_stat_ex(channel, path.data(), static_cast<unsigned>(path.size()),
                                    noFollow ? LIBSSH2_SFTP_LSTAT : LIBSSH2_SFTP_STAT, &attributes);
    });
    if (result < 0) FailSftp(result);
    return FromLibrary(attributes);
}

Attrs Session::StatFollowing(const std::string& path, bool& isLink) {
    Attrs attrs = Stat(path, true);
    isLink = IsLink(attrs);
    if (!isLink) return attrs;
    try {
        return Stat(path, false);
    } catch (const Error& error) {
        // The server says "no such file" for a loop as for a missing target.
        if (error.kind == 8 && LinkLoops(path)) throw Error{8, "loop", false};
        throw;
    }
}

bool Session::LinkLoops(const std::string& path) {
    // Servers give up after 40 links, as Linux does.
    constexpr int kMostLinks = 40;
    std::vector<std::string> seen;
    std::string current = path;
    std::vector<char> target(4096);
    for (int step = 0; step <= kMostLinks; ++step) {
        try {
            if (!IsLink(Stat(current, true))) return false;
        } catch (const Error& error) {
            if (error.kind == 8) return false;  // the chain ends at nothing
            throw;
        }
        if (std::find(seen.begin(), seen.end(), current) != seen.end()) return true;
        seen.push_back(current);
        SetDeadline(owner->options.deadlines.exchangeMs);
        const int length = Retry([&] {
            return libssh2_sftp_symlink_ex(channel, current.data(), static_cast<unsigned>(current.size()), target.data(),
                                           static_cast<unsigned>(target.size()), LIBSSH2_SFTP_READLINK);
        });
        if (length <= 0) return false;
        const std::string_view next(target.data(), static_cast<size_t>(length));
        current = next.front() == '/' ? std::string(next) : RemoteJoin(RemoteFolder(current), next);
    }
    return true;
}

Session::Handle Session::OpenHandle(const std::string& path, unsigned long flags, long mode, int type) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    Handle handle = Retry([&] {
        return libssh2_sftp_open_ex(channel, path.data(), static_cast<unsigned>(path.size()), flags, mode, type);
    });
    if (!handle) FailSftp(libssh2_session_last_errno(ssh));
    return handle;
}

void Session::CloseHandle(Handle handle) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int result = Retry([&] { return libssh2_sftp_close_handle(handle); });
    if (result < 0) FailSftp(result);
}

void Session::CloseQuietly(Handle handle) {
    CancelAside aside(owner->cancelRequested);
    try {
        CloseHandle(handle);
    } catch (const Error&) {
    }
}

std::string Session::ReadAll(Handle handle, uint64_t limit, Attrs& attrs) {
    attrs = HandleAttrs(handle);
    std::string content;
    // The size the server reports, within the limit, is kept room for at once (a server may lie: the
    // reads below never trust it).
    if (attrs.size > 0) content.reserve(static_cast<size_t>(std::min({attrs.size, limit, kMostReserved})) + kReadChunk);
    size_t have = 0;
    bool sequential = false;
    for (;;) {
        CheckStop();
        // One byte past the limit is asked for, so that a file of exactly the limit is known to end there.
        const uint64_t room = limit - have;
        const size_t most = sequential ? kSequentialChunk : kReadChunk;
        const size_t ask = room >= most ? most : static_cast<size_t>(room) + 1;
        content.resize(have + ask);
        SetDeadline(owner->options.deadlines.exchangeMs);
        const ssize_t got = Retry([&] { return libssh2_sftp_read(handle, content.data() + have, ask); });
        if (got == LIBSSH2_ERROR_SFTP_PROTOCOL && !sequential && libssh2_sftp_last_error(channel) == LIBSSH2_FX_OK) {
            // A server may answer a read with fewer bytes than asked: libssh2's read-ahead then finds
            // the next answer at an offset it did not expect and gives up. The answers still on their
            // way are dropped, and the file is read on from what arrived, one request at a time.
            sequential = true;
            libssh2_sftp_seek64(handle, have);
            continue;
        }
        if (got < 0) FailSftp(static_cast<int>(got));
        if (got == 0) break;
        if (static_cast<uint64_t>(got) > room) throw Error{11, {}, false};
        have += static_cast<size_t>(got);
    }
    content.resize(have);
    return content;
}

Listing Session::List(const std::string& folder, std::string& realPath) {
    CheckStop();
    std::vector<char> resolved(4096);
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int length = Retry([&] {
        return libssh2_sftp_symlink_ex(channel, folder.data(), static_cast<unsigned>(folder.size()), resolved.data(),
                                       static_cast<unsigned>(resolved.size()), LIBSSH2_SFTP_REALPATH);
    });
    if (length < 0) {
        try {
            if (length != LIBSSH2_ERROR_SFTP_PROTOCOL) FailSftp(length);
            // libssh2 1.11 takes a failed realpath's status from the wrong place of the server's reply (the
            // request's number): a stat of the folder says what the server holds against it.
            Stat(folder, false);
            throw Error{13, {}, false};
        } catch (const Error& error) {
            if (error.kind == 8 && LinkLoops(folder)) throw Error{8, "loop", false};
            throw;
        }
    }
    realPath.assign(resolved.data(), static_cast<size_t>(length));
    Handle handle = OpenHandle(realPath, 0, 0, LIBSSH2_SFTP_OPENDIR);
    Listing listing;
    UseHandle(handle, [&] { listing = ReadFolder(handle); });
    std::sort(listing.entries.begin(), listing.entries.end(), ListingOrder);
    return listing;
}

Listing Session::ReadFolder(Handle handle) {
    Listing listing;
    std::vector<char> name(kBufferSize);
    // Each request gets the usual time, so a slow server that keeps answering is no lost connection;
    // the folder's own time is looked at only between requests, where stopping leaves the session
    // usable, and ends the listing with what it has.
    const uint64_t folderEnd = GetTickCount64() + owner->options.deadlines.folderMs;
    for (;;) {
        CheckStop();
        if (GetTickCount64() > folderEnd) {
            listing.more = true;
            break;
        }
        SetDeadline(owner->options.deadlines.exchangeMs);
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const int length = Retry([&] {
            return libssh2_sftp_readdir_ex(handle, name.data(), name.size(), nullptr, 0, &attributes);
        });
        if (length < 0) FailSftp(length);
        if (length == 0) break;
        std::string_view text(name.data(), static_cast<size_t>(length));
        if (text == "." || text == "..") continue;
        if (text.find('/') != std::string_view::npos || text.find('\0') != std::string_view::npos) continue;
        // The entry after the last one kept proves there are more; the rest are never asked for.
        if (listing.entries.size() >= kListingLimit) {
            listing.more = true;
            break;
        }
        listing.entries.push_back({std::string(text), FromLibrary(attributes)});
    }
    return listing;
}

void Session::WriteAll(Handle handle, std::string_view bytes, const char* step) {
    size_t done = 0;
    while (done < bytes.size()) {
        CheckStop();
        SetDeadline(owner->options.deadlines.exchangeMs);
        const size_t window = std::min(bytes.size() - done, kWriteWindow);
        const ssize_t wrote = Retry([&] { return libssh2_sftp_write(handle, bytes.data() + done, window); });
        if (wrote < 0) FailSftp(static_cast<int>(wrote));
        done += static_cast<size_t>(wrote);
        if (step) Step(std::exchange(step, nullptr));
    }
}

void Session::Flush(Handle handle) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int result = Retry([&] { return libssh2_sftp_fsync(handle); });
    if (result == 0) return;
    if (result == LIBSSH2_ERROR_SFTP_PROTOCOL && libssh2_sftp_last_error(channel) == LIBSSH2_FX_OP_UNSUPPORTED) return;
    FailSftp(result);
}

bool Session::Remove(const std::string& path) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    int result = LIBSSH2_ERROR_SFTP_PROTOCOL;
    try {
        result = Retry([&] { return libssh2_sftp_unlink_ex(channel, path.data(), static_cast<unsigned>(path.size())); });
    } catch (const Error&) {
        // A wait that gave up leaves inWait set: the session is not used again.
        return false;
    }
    if (result == 0) return true;
    if (result != LIBSSH2_ERROR_SFTP_PROTOCOL) return false;
    const unsigned long status = libssh2_sftp_last_error(channel);
    return status == LIBSSH2_FX_NO_SUCH_FILE || status == LIBSSH2_FX_NO_SUCH_PATH;
}

void Session::Step(std::string_view name) {
    if (owner->options.stepForTests) owner->options.stepForTests(*this, name);
}

Attrs Session::HandleAttrs(Handle handle) {
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &attributes, 0); });
    if (result < 0) FailSftp(result);
    return FromLibrary(attributes);
}

std::optional<Attrs> Session::Look(const std::string& path) {
    try {
        Attrs attrs = Stat(path, true);
        return attrs;
    } catch (const Error& error) {
        if (error.kind != 8) throw;
        return std::nullopt;
    }
}

int Session::Rename(const std::string& from, const std::string& to) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    return Retry([&] {
        return libssh2_sftp_rename_ex(channel, from.data(), static_cast<unsigned>(from.size()), to.data(),
                                      static_cast<unsigned>(to.size()),
                                      LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE);
    });
}

void Session::Verify(const std::string& path, const Attrs& written) {
    // Someone else's file renamed over ours meanwhile: the server does not hold what was written.
    if (!SameFile(Stat(path, false), written)) throw Error{10, {}, false};
}

SaveResult Session::Save(const SaveRequest& request) {
    CheckStop();
    stillThere.clear();
    std::optional<Attrs> old;
    bool pathIsLink = false;
    try {
        Attrs attrs = Stat(request.path, true);
        if (IsLink(attrs)) {
            pathIsLink = true;
            attrs = Stat(request.path, false);
        }
        old = attrs;
    } catch (const Error& error) {
        if (error.kind != 8) throw;  // missing, also a link whose target is missing
    }
    if (request.expected) {
        bool expected = request.goneExpected && !old;
        if (old) {
            expected = SameFile(*old, *request.expected);
            for (const Attrs& also : request.alsoExpected) expected = expected || SameFile(*old, also);
            // What a write in place of ours that was cut off left is known by its content: its attributes
            // could not be read back, and the server may still be writing it.
            if (!expected && request.cutWrite && IsRegularFile(*old))
                expected = HoldsCutWrite(request.path, *request.cutWrite);
        }
        if (!expected) throw Error{10, {}, false};
    }

    std::optional<SaveResult> result;
    if (request.throughTemp && owner->options.safeSave && old && IsRegularFile(*old) && !pathIsLink) {
        // A file we may not write fails here, before anything is created.
        Handle probe = OpenHandle(request.path, LIBSSH2_FXF_WRITE, 0, LIBSSH2_SFTP_OPENFILE);
        CloseHandle(probe);
        result = SaveThroughTemp(request, *old);
    }
    if (!result) result = WriteInPlace(request, old, old ? 0 : CreateMode(request));

    // What failed saves of ours left beside the file is of no use once the file holds the new text.
    // Only our own temporary names are ever removed, whatever the request says.
    result->leftovers = std::move(stillThere);
    stillThere.clear();
    for (const std::string& path : request.leftovers) {
        if (!IsTemporaryOf(request.path, path) || path == request.path) continue;
        CancelAside aside(owner->cancelRequested);
        if (inWait || !Remove(path)) result->leftovers.push_back(path);
    }
    return *result;
}

long Session::CreateMode(const SaveRequest& request) {
    if (request.createMode & 07777) return static_cast<long>(request.createMode & 07777);
    // The old file that a save of ours moved aside still has the mode the file had.
    if (!request.keptOld.empty() && IsTemporaryOf(request.path, request.keptOld)) {
        try {
            const std::optional<Attrs> kept = Look(request.keptOld);
            if (kept && IsRegularFile(*kept) && (kept->permissions & 07777)) return static_cast<long>(kept->permissions & 07777);
        } catch (const Error& error) {
            if (Unusable(error)) throw;
        }
    }
    return 0644;
}

void Session::DropTemporary(const std::string& temp, Error& error) {
    if (!Unusable(error)) {
        CancelAside aside(owner->cancelRequested);
        if (Remove(temp)) return;
    }
    error.leftovers.push_back(temp);
}

void Session::DropForInPlace(const std::string& temp, Error error) {
    DropTemporary(temp, error);
    if (inWait) {
        // Given up waiting for the removal: the session cannot write the file any more.
        error.kind = 2;
        error.detail = "timed out";
        throw error;
    }
    stillThere.insert(stillThere.end(), error.leftovers.begin(), error.leftovers.end());
}

std::optional<SaveResult> Session::SaveThroughTemp(const SaveRequest& request, const Attrs& old) {
    const std::string temp = TemporaryName(request.path);
    Handle handle;
    try {
        handle = OpenHandle(temp, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL, old.permissions & 07777,
                            LIBSSH2_SFTP_OPENFILE);
    } catch (const Error& error) {
        // No file can be made beside it (a folder we may not write): the file is written in place.
        if (error.kind == 9 || error.kind == 12 || error.kind == 13) return std::nullopt;
        throw;
    }

    bool ownerKept = true;
    Attrs written;
    try {
        UseHandle(handle, [&] {
            const Attrs current = HandleAttrs(handle);
            LIBSSH2_SFTP_ATTRIBUTES wanted{};
            wanted.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
            wanted.permissions = old.permissions & 07777;
            const bool withOwner =
                old.ownerKnown && current.ownerKnown && (current.uid != old.uid || current.gid != old.gid);
            if (withOwner) {
                wanted.flags |= LIBSSH2_SFTP_ATTR_UIDGID;
                wanted.uid = old.uid;
                wanted.gid = old.gid;
            }
            SetDeadline(owner->options.deadlines.exchangeMs);
            const int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &wanted, 1); });
            if (result == LIBSSH2_ERROR_SFTP_PROTOCOL) {
                if (withOwner) {
                    ownerKept = false;
                    return;  // nothing written: the file goes in place instead
                }
            } else if (result < 0) {
                FailSftp(result);
            }
            WriteAll(handle, request.bytes, "temp writing");
            Step("temp flushing");
            Flush(handle);
            written = HandleAttrs(handle);
            if (written.size != request.bytes.size()) throw Error{13, "size", false};
        });
    } catch (Error& error) {
        // The target is untouched; the temporary file goes unless the session cannot be used any more.
        DropTemporary(temp, error);
        throw;
    }
    if (!ownerKept) {
        DropForInPlace(temp, Error{13, {}, false});
        return std::nullopt;
    }
    Step("temp written");
    if (!Replace(request.path, old, temp, written, request.cutWrite.get())) return std::nullopt;
    return SaveResult{written, false, {}};
}

bool Session::Replace(const std::string& target, const Attrs& old, const std::string& temp, const Attrs& written,
                      const CutWrite* cut) {
    // Someone else's save since the target was looked at: nothing of ours goes over it. A write in
    // place of ours cut off before may still be going on at the server: its doing is no one else's.
    try {
        const std::optional<Attrs> now = Look(target);
        if (!now || IsLink(*now)) throw Error{10, {}, false};
        if (!SameFile(*now, old) && !(cut && IsRegularFile(*now) && HoldsCutWrite(target, *cut)))
            throw Error{10, {}, false};
    } catch (Error& error) {
        DropTemporary(temp, error);
        throw;
    }
    Step("renaming");
    int result;
    try {
        SetDeadline(owner->options.deadlines.exchangeMs);
        result = Retry([&] {
            return libssh2_sftp_posix_rename_ex(channel, temp.data(), static_cast<unsigned>(temp.size()), target.data(),
                                                static_cast<unsigned>(target.size()));
        });
    } catch (Error& error) {
        // Given up waiting: the rename may have been made, or the temporary file may still be there.
        error.ownAttrs.push_back(written);
        DropTemporary(temp, error);
        throw;
    }
    // A server that does not offer the extension (libssh2 then sends nothing and answers with the SFTP
    // status itself), or one that refuses it: the plain renames.
    bool withoutExtension = result == LIBSSH2_FX_OP_UNSUPPORTED;
    if (result == LIBSSH2_ERROR_SFTP_PROTOCOL) {
        const unsigned long status = libssh2_sftp_last_error(channel);
        withoutExtension = status == LIBSSH2_FX_OP_UNSUPPORTED || status == LIBSSH2_FX_PERMISSION_DENIED;
    }
    if (withoutExtension) return ReplaceAside(target, temp, written);
    if (result < 0) {
        try {
            FailSftp(result);
        } catch (Error& error) {
            if (Unusable(error)) error.ownAttrs.push_back(written);
            DropTemporary(temp, error);
            throw;
        }
    }
    Step("replaced");
    try {
        Verify(target, written);
    } catch (Error& error) {
        if (error.kind != 10) error.ownAttrs.push_back(written);
        throw;
    }
    return true;
}

bool Session::ReplaceAside(const std::string& target, const std::string& temp, const Attrs& written) {
    const std::string aside = TemporaryName(target);
    // What a save cut off between its renames leaves: the old text aside, the new one beside it.
    auto stranded = [&](Error& error) {
        error.mayBeGone = true;
        error.ownAttrs.push_back(written);
        error.oldCopy = aside;
        error.newCopy = temp;
        error.leftovers.push_back(aside);
        error.leftovers.push_back(temp);
    };
    auto failure = [&](int result) {
        Error error;
        try {
            FailSftp(result);
        } catch (const Error& e) {
            error = e;
        }
        // Said so when it is the cause: the server refuses to rename files, which is no lack of rights.
        if (Refused(error)) error.detail = "rename";
        return error;
    };
    int result;
    try {
        result = Rename(target, aside);
    } catch (Error& error) {
        stranded(error);  // given up waiting: the target may have been moved
        throw;
    }
    if (result < 0) {
        Error error = failure(result);
        if (Unusable(error)) {
            stranded(error);
            throw error;
        }
        // Nothing moved: the target is as it was. A server that renames nothing has the file written
        // in place, as a folder we may not write to.
        if (Refused(error)) {
            DropForInPlace(temp, error);
            return false;
        }
        DropTemporary(temp, error);
        throw error;
    }
    Step("renamed aside");
    try {
        result = Rename(temp, target);
    } catch (Error& error) {
        stranded(error);
        throw;
    }
    if (result < 0) {
        Error error = failure(result);
        if (!Unusable(error)) {
            // The old file goes back into its place.
            int undone = -1;
            {
                CancelAside set(owner->cancelRequested);
                try {
                    undone = Rename(aside, target);
                } catch (const Error&) {
                }
            }
            if (undone == 0) {
                if (Refused(error)) {
                    DropForInPlace(temp, error);
                    return false;
                }
                DropTemporary(temp, error);
                throw error;
            }
        }
        stranded(error);
        throw error;
    }
    Step("replaced");
    std::optional<Error> unverified;
    try {
        Verify(target, written);
    } catch (Error& error) {
        if (error.kind != 10) error.ownAttrs.push_back(written);
        unverified = error;
    }
    Error removal{13, {}, false};
    if (unverified) removal = *unverified;
    DropTemporary(aside, removal);
    if (unverified) throw removal;
    // Saved; the old text that could not be removed stays for the next save to remove.
    stillThere.insert(stillThere.end(), removal.leftovers.begin(), removal.leftovers.end());
    return true;
}

SaveResult Session::WriteInPlace(const SaveRequest& request, const std::optional<Attrs>& old, long mode) {
    Handle handle = OpenHandle(request.path, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT, old ? 0 : mode,
                               LIBSSH2_SFTP_OPENFILE);
    Attrs written;
    try {
        UseHandle(handle, [&] {
            WriteAll(handle, request.bytes, "in place writing");
            if (!old || old->size != request.bytes.size()) {
                LIBSSH2_SFTP_ATTRIBUTES size{};
                size.flags = LIBSSH2_SFTP_ATTR_SIZE;
                size.filesize = request.bytes.size();
                SetDeadline(owner->options.deadlines.exchangeMs);
                const int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &size, 1); });
                if (result < 0) FailSftp(result);
            }
            Flush(handle);
            written = HandleAttrs(handle);
            if (written.size != request.bytes.size()) throw Error{13, "size", false};
            Step("in place written");
        });
    } catch (Error& error) {
        error.damaged = true;
        error.cutWrite = std::make_shared<const CutWrite>(CutWrite{request.bytes, old ? old->size : 0});
        // What the file holds now is our own doing: its attributes, when they can still be read.
        if (!Unusable(error)) {
            CancelAside aside(owner->cancelRequested);
            try {
                error.ownAttrs.push_back(Stat(request.path, false));
            } catch (const Error&) {
            }
        }
        throw;
    }
    if (request.cutWrite) {
        // A write in place of ours cut off before may still be going on at the server, over this one,
        // within the second that the attributes tell apart: the file must hold what was written, byte
        // for byte. Anything else is not known for ours.
        const CutWrite whole{request.bytes, request.bytes.size()};
        try {
            if (!HoldsCutWrite(request.path, whole)) throw Error{10, {}, false};
            written = Stat(request.path, false);
        } catch (Error& error) {
            if (error.kind != 10) error.ownAttrs.push_back(written);
            throw;
        }
        return {written, true, {}};
    }
    try {
        Verify(request.path, written);
    } catch (Error& error) {
        if (error.kind != 10) error.ownAttrs.push_back(written);
        throw;
    }
    return {written, true, {}};
}

bool Session::HoldsCutWrite(const std::string& path, const CutWrite& cut) {
    const uint64_t limit = std::max<uint64_t>(cut.oldSize, cut.bytes.size());
    std::string bytes;
    try {
        Handle handle = OpenHandle(path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
        Attrs attrs;
        UseHandle(handle, [&] { bytes = ReadAll(handle, limit, attrs); });
    } catch (const Error& error) {
        if (Unusable(error)) throw;
        return false;  // gone, refused, or larger than the write could leave
    }
    return LeftByCutWrite(bytes, cut);
}

bool LeftByCutWrite(std::string_view now, const CutWrite& cut) {
    const std::string_view sent = cut.bytes;
    if (now.size() > sent.size() || now != sent.substr(0, now.size())) return false;
    return now.size() >= cut.oldSize || now.size() == sent.size();
}

}  // namespace sftp

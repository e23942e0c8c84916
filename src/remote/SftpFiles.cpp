#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <algorithm>
#include <cstring>

#include "remote/SshSession.h"

namespace sftp {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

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

// Sets the cancel request aside while a clean-up step talks to the server, then puts it back.
struct CancelAside {
    std::atomic<bool>& flag;
    bool was;
    explicit CancelAside(std::atomic<bool>& flag) : flag(flag), was(flag.exchange(false)) {}
    ~CancelAside() { flag.store(was); }
};

}  // namespace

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
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SetDeadline(owner->options.deadlines.exchangeMs);
    int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &attributes, 0); });
    if (result < 0) FailSftp(result);
    attrs = FromLibrary(attributes);
    std::string content;
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        CheckStop();
        SetDeadline(owner->options.deadlines.exchangeMs);
        const ssize_t got = Retry([&] { return libssh2_sftp_read(handle, buffer.data(), buffer.size()); });
        if (got < 0) FailSftp(static_cast<int>(got));
        if (got == 0) break;
        if (content.size() + static_cast<uint64_t>(got) > limit) throw Error{11, {}, false};
        content.append(buffer.data(), static_cast<size_t>(got));
    }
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
            FailSftp(length);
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

void Session::WriteAll(Handle handle, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        CheckStop();
        SetDeadline(owner->options.deadlines.exchangeMs);
        const ssize_t wrote =
            Retry([&] { return libssh2_sftp_write(handle, bytes.data() + done, bytes.size() - done); });
        if (wrote < 0) FailSftp(static_cast<int>(wrote));
        done += static_cast<size_t>(wrote);
    }
}

void Session::Flush(Handle handle) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    const int result = Retry([&] { return libssh2_sftp_fsync(handle); });
    if (result == 0) return;
    if (result == LIBSSH2_ERROR_SFTP_PROTOCOL && libssh2_sftp_last_error(channel) == LIBSSH2_FX_OP_UNSUPPORTED) return;
    FailSftp(result);
}

void Session::Remove(const std::string& path) {
    SetDeadline(owner->options.deadlines.exchangeMs);
    try {
        Retry([&] { return libssh2_sftp_unlink_ex(channel, path.data(), static_cast<unsigned>(path.size())); });
    } catch (const Error&) {
        // A wait that gave up leaves inWait set: the session is not used again.
    }
}

bool Session::PosixRename(const std::string&, const std::string&) {
    // OpenSSH's posix-rename extension replaces the target in one step. libssh2 1.10 cannot send it,
    // and a plain SFTP rename refuses an existing target, so the save goes on in place.
    return false;
}

SaveResult Session::Save(const SaveRequest& request) {
    CheckStop();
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
    if (request.expected && (!old || old->size != request.expected->size || old->mtime != request.expected->mtime))
        throw Error{10, {}, false};

    if (request.throughTemp && owner->options.safeSave && old && IsRegularFile(*old) && !pathIsLink) {
        // A file we may not write fails here, before anything is created.
        Handle probe = OpenHandle(request.path, LIBSSH2_FXF_WRITE, 0, LIBSSH2_SFTP_OPENFILE);
        CloseHandle(probe);
        if (SaveThroughTemp(request, *old)) return {Stat(request.path, false), false};
    }
    WriteInPlace(request, old);
    return {Stat(request.path, false), true};
}

bool Session::SaveThroughTemp(const SaveRequest& request, const Attrs& old) {
    unsigned char random[8] = {};
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw Error{13, "random", false};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".orvane-";
    for (unsigned char b : random) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    const std::string temp = RemoteJoin(RemoteFolder(request.path), name);

    Handle handle;
    try {
        handle = OpenHandle(temp, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL, old.permissions & 07777,
                            LIBSSH2_SFTP_OPENFILE);
    } catch (const Error& error) {
        if (error.kind == 9 || error.kind == 12 || error.kind == 13) return false;
        throw;
    }

    bool ownerKept = true;
    auto removeAndRethrow = [&](const Error& error) {
        if (!Unusable(error)) {
            CancelAside aside(owner->cancelRequested);
            Remove(temp);
        }
    };
    try {
        UseHandle(handle, [&] {
            LIBSSH2_SFTP_ATTRIBUTES now{};
            SetDeadline(owner->options.deadlines.exchangeMs);
            int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &now, 0); });
            if (result < 0) FailSftp(result);
            const Attrs current = FromLibrary(now);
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
            result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &wanted, 1); });
            if (result == LIBSSH2_ERROR_SFTP_PROTOCOL) {
                if (withOwner) {
                    ownerKept = false;
                    return;  // nothing written: the file goes in place instead
                }
            } else if (result < 0) {
                FailSftp(result);
            }
            WriteAll(handle, request.bytes);
            Flush(handle);
            LIBSSH2_SFTP_ATTRIBUTES after{};
            SetDeadline(owner->options.deadlines.exchangeMs);
            result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &after, 0); });
            if (result < 0) FailSftp(result);
            if ((after.flags & LIBSSH2_SFTP_ATTR_SIZE) && after.filesize != request.bytes.size())
                throw Error{13, "size", false};
        });
    } catch (const Error& error) {
        removeAndRethrow(error);
        throw;
    }
    if (!ownerKept) {
        CancelAside aside(owner->cancelRequested);
        Remove(temp);
        return false;
    }
    if (!PosixRename(temp, request.path)) {
        CancelAside aside(owner->cancelRequested);
        Remove(temp);
        return false;
    }
    return true;
}

void Session::WriteInPlace(const SaveRequest& request, const std::optional<Attrs>& old) {
    Handle handle = OpenHandle(request.path, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT, old ? 0 : 0644,
                               LIBSSH2_SFTP_OPENFILE);
    try {
        UseHandle(handle, [&] {
            WriteAll(handle, request.bytes);
            if (!old || old->size != request.bytes.size()) {
                LIBSSH2_SFTP_ATTRIBUTES size{};
                size.flags = LIBSSH2_SFTP_ATTR_SIZE;
                size.filesize = request.bytes.size();
                SetDeadline(owner->options.deadlines.exchangeMs);
                const int result = Retry([&] { return libssh2_sftp_fstat_ex(handle, &size, 1); });
                if (result < 0) FailSftp(result);
            }
            Flush(handle);
        });
    } catch (Error& error) {
        error.damaged = true;
        throw;
    }
}

}  // namespace sftp

/*
 * Runs the remote work of one connection on a single detached thread, so that its Session is used
 * by one job at a time. Stat, Read, List and Save wrap their work as jobs for Post, and the thread
 * takes them in the order they were posted, handing the outcome to the done or failed callback.
 * The queue, the current job's number and the stopping flag are shared under one mutex, which is
 * released while jobs and callbacks run. Between jobs the thread wakes about once a second to
 * close an idle session or keep it alive.
 */
#include <winsock2.h>
#include <windows.h>

#include "base/Thread.h"
#include "remote/SshSession.h"

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <chrono>

namespace sftp {

Connection::Connection(std::string user, std::string host, int port, Options options)
    : user(std::move(user)), host(std::move(host)), port(port), options(std::move(options)) {}

// The thread holds a shared pointer of its own, so the object outlives the caller's last pointer.
// Dropping that pointer does not end the thread; Stop does.
std::shared_ptr<Connection> Connection::Make(std::string user, std::string host, int port, Options&& options) {
    auto connection = std::make_shared<Connection>(std::move(user), std::move(host), port, std::move(options));
    StartDetachedThread([connection] { WorkerMain(connection); });
    return connection;
}

// The callbacks normally run on the worker thread, not the caller's. With onlyIfOpen the job fails
// rather than open a session for it.
uint64_t Connection::Post(std::function<void(Session&)> run, std::function<void(const Error&)> failed,
                          bool onlyIfOpen) {
    std::lock_guard<std::mutex> hold(lock);
    const uint64_t id = nextJobId++;
    queue.push_back(Job{id, std::move(run), std::move(failed), onlyIfOpen});
    wake.notify_all();
    return id;
}

void Connection::Stat(std::string path, std::function<void(const Attrs&, bool)> done,
                      std::function<void(const Error&)> failed, bool onlyIfOpen) {
    Post(
        [path = std::move(path), done = std::move(done)](Session& session) {
            bool link = false;
            const Attrs attrs = session.StatFollowing(path, link);
            if (done) done(attrs, link);
        },
        std::move(failed), onlyIfOpen);
}

void Connection::Read(std::string path, uint64_t limit, std::function<void(std::string&&, const Attrs&)> done,
                      std::function<void(const Error&)> failed) {
    Post(
        [path = std::move(path), limit, done = std::move(done)](Session& session) {
            session.CheckStop();
            Session::Handle handle = session.OpenHandle(path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
            Attrs attrs;
            std::string bytes;
            session.UseHandle(handle, [&] { bytes = session.ReadAll(handle, limit, attrs); });
            if (done) done(std::move(bytes), attrs);
        },
        std::move(failed), false);
}

void Connection::List(std::string folder, std::function<void(Listing&&, std::string&&)> done,
                      std::function<void(const Error&)> failed) {
    Post(
        [folder = std::move(folder), done = std::move(done)](Session& session) {
            std::string realPath;
            Listing listing = session.List(folder, realPath);
            if (done) done(std::move(listing), std::move(realPath));
        },
        std::move(failed), false);
}

void Connection::Save(SaveRequest request, std::function<void(const SaveResult&)> done,
                      std::function<void(const Error&)> failed) {
    // Copies of the job share the file's bytes.
    auto shared = std::make_shared<const SaveRequest>(std::move(request));
    Post(
        [shared, done = std::move(done)](Session& session) {
            SaveResult result = session.Save(*shared);
            if (done) done(result);
        },
        std::move(failed), false);
}

// Waiting jobs fail here, on the caller's thread, while a running job is only flagged and reports
// its own end from the worker.
void Connection::Cancel() {
    std::deque<Job> removed;
    {
        std::lock_guard<std::mutex> hold(lock);
        removed.swap(queue);
        if (currentJob != 0) cancelRequested.store(true);
    }
    // Called after the lock is released, because a callback that posts a new job would otherwise
    // deadlock on the mutex.
    for (Job& job : removed)
        if (job.failed) job.failed(Error{1, {}, false});
}

// Returns without waiting for the thread. Jobs still queued are failed by the worker, which tests
// the stopping flag before it takes another job.
void Connection::Stop() {
    std::lock_guard<std::mutex> hold(lock);
    stopping = true;
    cancelRequested.store(true);
    wake.notify_all();
}

void Connection::WorkerMain(std::shared_ptr<Connection> self) {
    try {
        self->Work();
    } catch (...) {
        // Nothing may leave a thread; the connection is dropped with its link.
    }
}

void Connection::Work() {
    Session session(this);
    uint64_t lastUse = GetTickCount64(), lastKeepAlive = lastUse;
    for (;;) {
        std::unique_lock<std::mutex> hold(lock);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // The one-second limit lets the idle work below run when nothing is posted; a job or Stop
        // ends the wait early.
        wake.wait_until(hold, until, [&] { return stopping || !queue.empty(); });
        if (stopping) {
            hold.unlock();
            session.Close();
            std::deque<Job> left;
            {
                std::lock_guard<std::mutex> again(lock);
                left.swap(queue);
            }
            for (Job& job : left)
                if (job.failed) job.failed(Error{1, {}, false});
            return;
        }
        if (!queue.empty()) {
            Job job = std::move(queue.front());
            queue.pop_front();
            currentJob = job.id;
            // Cleared under the same lock that just found stopping unset. A Stop or Cancel that
            // comes later sets the flag again, so its request cannot be wiped out here.
            cancelRequested.store(false);
            hold.unlock();
            try {
                // This test must precede Open, which would make the session open and the condition
                // meaningless.
                if (job.onlyIfOpen && !session.IsOpen()) throw Error{2, {}, false};
                session.Open();
                job.run(session);
                // A clean-up step that gave up waiting (a temporary file's removal) left a library call
                // half done: the next job starts on a new session.
                if (session.inWait) session.Close();
            } catch (const Error& error) {
                if (session.Unusable(error)) session.Close();
                if (job.failed) job.failed(error);
            } catch (const std::exception& failure) {
                // Out of memory or the like, inside a library call perhaps: start afresh.
                session.Close();
                if (job.failed) job.failed(Error{13, failure.what(), false});
            }
            // Both periods count from the end of the job, so a long transfer is not taken for idle
            // time.
            lastUse = lastKeepAlive = GetTickCount64();
            {
                std::lock_guard<std::mutex> again(lock);
                // From here Cancel sees no running job and leaves the flag alone. The callbacks
                // above still ran with the job's number set.
                currentJob = 0;
            }
            continue;
        }
        hold.unlock();
        // Idle tick.
        const uint64_t now = GetTickCount64();
        if (!session.IsOpen()) continue;
        // A connection marked in use is never closed for idleness but still gets its keep-alives.
        // With a limit of 60 seconds, the close comes at the first tick past 60,000 ms.
        if (!inUse.load() && now - lastUse > static_cast<uint64_t>(options.idleCloseSeconds) * 1000) {
            session.Close();
            continue;
        }
        if (now - lastKeepAlive > static_cast<uint64_t>(options.keepAliveSeconds) * 1000) {
            // Set before the request, so a failed keep-alive is also followed by a full period.
            // lastUse stays unchanged, or keep-alives would put off the idle close for ever.
            lastKeepAlive = now;
            try {
                session.Stat(".", false);
            } catch (const Error& error) {
                if (session.Unusable(error)) session.Close();
            }
        }
    }
}

}  // namespace sftp

/* Preloaded into OpenSSH's sftp-server by tests/remote/ssh_fixture.sh for its port "short": every read
   of a regular file answers at most 4000 bytes, as SFTP allows a server to, so that each answer to a
   client's read request of more holds fewer bytes than asked. Reads of pipes and sockets (the SFTP
   packets themselves) are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMostAnswered = 4000 };

static size_t Cut(int fd, size_t count) {
    struct stat st;
    if (count > kMostAnswered && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return kMostAnswered;
    return count;
}

ssize_t read(int fd, void *buf, size_t count) {
    static ssize_t (*real)(int, void *, size_t);
    if (!real) real = (ssize_t (*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    return real(fd, buf, Cut(fd, count));
}

ssize_t __read_chk(int fd, void *buf, size_t count, size_t size) {
    (void)size;
    return read(fd, buf, count);
}

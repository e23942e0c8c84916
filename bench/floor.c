/* What the machine allows: reads a file into freshly allocated memory and writes it to a new file,
   natively, printing "read_seconds R write_seconds W". The floor under any editor's open and save.
   Usage: floor FILE OUT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor FILE OUT\n");
        return 2;
    }
    double t0 = now();
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return 1;
    size_t size = (size_t)st.st_size, done = 0;
    char* text = malloc(size ? size : 1);
    if (!text) return 1;
    while (done < size) {
        ssize_t n = read(in, text + done, size - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    close(in);
    double t1 = now();
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 1;
    for (size_t at = 0; at < size;) {
        ssize_t n = write(out, text + at, size - at);
        if (n <= 0) return 1;
        at += (size_t)n;
    }
    close(out);
    double t2 = now();
    printf("read_seconds %.3f write_seconds %.3f\n", t1 - t0, t2 - t1);
    free(text);
    return 0;
}

/* Preloaded into the program by terminal_write_test.sh: writes to standard output (the
 * terminal) fail while the file named by VANTOLIX_TEST_WRITE_FAULT exists, in the way its
 * first line names: "EIO" fails every write, "EAGAIN" and "EINTR" fail every other one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int faultNow(void) {
    const char* path = getenv("VANTOLIX_TEST_WRITE_FAULT");
    if (path == NULL) return 0;
    FILE* f = fopen(path, "r");
    if (f == NULL) return 0;
    char name[16] = "";
    if (fgets(name, sizeof name, f) == NULL) name[0] = '\0';
    fclose(f);
    if (strncmp(name, "EIO", 3) == 0) return EIO;
    if (strncmp(name, "EAGAIN", 6) == 0) return EAGAIN;
    if (strncmp(name, "EINTR", 5) == 0) return EINTR;
    return 0;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static ssize_t (*realWrite)(int, const void*, size_t) = NULL;
    static unsigned passing = 0;
    if (realWrite == NULL) realWrite = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (fd == STDOUT_FILENO) {
        int fault = faultNow();
        if (fault == EIO || ((fault == EAGAIN || fault == EINTR) && passing++ % 2 == 0)) {
            errno = fault;
            return -1;
        }
    }
    return realWrite(fd, buffer, count);
}

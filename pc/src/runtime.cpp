// The run time's handle modes: every handle is binary on Linux.
#include <fcntl.h>

#include <cerrno>

#include "pc/runtime.h"

extern "C" int setmode(int handle, int /*mode*/) {
    if (::fcntl(handle, F_GETFD) < 0) {
        errno = EBADF;
        return -1;
    }
    return O_BINARY;
}

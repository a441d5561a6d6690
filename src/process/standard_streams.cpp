// SPDX-License-Identifier: Apache-2.0
#include "process/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrane {

void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number: this one, as those below are open.
        const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

}  // namespace kestrane

/*
 * Descriptor 2 points at /dev/null for the whole process while the object lives, and a duplicate
 * restores it.
 */
#include "image/quiet_stderr.h"

#include <allheaders.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

QuietStderr::QuietStderr() {
    static const bool silenced = (setMsgSeverity(L_SEVERITY_NONE), true);
    (void)silenced;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    // Without a duplicate to restore from, stderr stays as it was.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
    // Text still buffered goes to /dev/null before the descriptor returns.
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

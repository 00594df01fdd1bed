/*
 * Keeps one status line on standard error, redrawn in place; standard output is flushed before
 * each draw or erase, so that printed text and the status line keep their order on a shared
 * terminal.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(size_t total, bool quiet) : total_(total), shown_(!quiet && total > 1 && ::isatty(STDERR_FILENO)) {}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
    if (!drawn_) return;
    std::fflush(stdout);
    // Back to the line's start, and erase to its end.
    std::fputs("\r\x1b[K", stderr);
    drawn_ = false;
}

void Progress::Show(size_t done, const std::string& file) {
    if (!shown_) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\r\x1b[Kovilen: %zu of %zu read (%s)", done, total_, file.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

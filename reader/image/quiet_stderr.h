// Leptonica and the libraries it and poppler call (libpng, libjpeg,
// libtiff) print their own complaints about a bad file, and Leptonica its
// warnings, on stderr; the caller's one-line error says what matters, so
// stderr is closed to them while they work, and Leptonica's messages are
// turned off for good by the first use.
#pragma once

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

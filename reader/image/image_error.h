// The error of a file (or a page of one) that cannot be read as pages.
#pragma once
#include <stdexcept>
#include <string>

// A file that cannot be read; what() is "file: cause", file naming the page
// too where one page of the file fails ("scan.pdf (page 3)").
struct ImageError : std::runtime_error {
    ImageError(const std::string& file, const std::string& cause)
        : std::runtime_error(file + ": " + cause), file(file), cause(cause) {}
    std::string file;
    std::string cause;
};

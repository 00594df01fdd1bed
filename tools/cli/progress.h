// How far a job of many pages has come, on one line of standard error that
// is rewritten as each page is printed: only when standard error is a
// terminal, so that scripts and pipes see nothing of it.
#pragma once
#include <cstddef>
#include <string>

class Progress {
public:
    // Shown when there is more than one item, quiet is false and standard
    // error is a terminal.
    Progress(size_t total, bool quiet);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Takes the line away, before anything else is printed.
    void Clear();
    // done items of the total, the last of them from file.
    void Show(size_t done, const std::string& file);

private:
    size_t total_;
    bool shown_;
    bool drawn_ = false;
};

// Loading the library's model from a chosen directory, optionally with a
// user dictionary from elsewhere, for the life of one command.
#pragma once
#include <optional>
#include <string>

struct ModelOptions {
    std::string directory;                  // holds jpcode.uni and the other model files
    bool extended = false;                  // load mode 9 rather than 3
    std::optional<std::string> dictionary;  // a user dictionary used as jpuser.dat
};

// The installed model when the command is installed, else the model the
// set-up builds, in the build root.
std::string DefaultModelDirectory();

// Makes the library open its data files in directory. Throws InputError
// when the path does not fit the library's path buffer.
void PointLibraryAt(const std::string& directory);

// Loads the model on construction and frees it on destruction; one at a
// time, as the library keeps one model per process. The library only reads
// jpuser.dat beside the model files, so a dictionary from elsewhere is
// loaded from a private directory of links to the model files plus a copy
// of the dictionary, removed as soon as the load has read it; the model
// directory itself is never written. Throws InputError naming the file that
// stops the load and why.
class ModelSession {
public:
    explicit ModelSession(const ModelOptions& options);
    ~ModelSession();
    ModelSession(const ModelSession&) = delete;
    ModelSession& operator=(const ModelSession&) = delete;

    int32_t mode() const { return mode_; }

private:
    int32_t mode_;
};

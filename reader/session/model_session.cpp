/*
 * Loads the recognition model for the life of a ModelSession and frees it in the destructor. The
 * directory to load from is passed through the global modelStore, so PointLibraryAt must come
 * before Load. With a dictionary given, the constructor builds a scratch directory of links to the
 * model files, adds the serialized dictionary as jpuser.dat and loads from there; otherwise it
 * loads from the model directory itself. A failed load yields only a status, so ReportLoadFailure
 * goes through the files again to find which one to name.
 */
#include "session/model_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "session/file_io.h"
#include "model/model_store.h"
#include "ovilen.h"
#include "session/user_dictionary_file.h"

namespace fs = std::filesystem;

namespace {

struct ModelFile {
    const char* name;
    bool extendedOnly;
};

constexpr ModelFile kModelFiles[] = {
    {"jpcode.uni", false}, {"jptree.dat", false}, {"jpprint.dat", false},
    {"jpserht.dat", false}, {"jpprint2.dat", true},
};
constexpr const char* kUserFile = "jpuser.dat";
// PointLibraryAt leaves room for this many bytes after the directory, so a longer name added above
// must raise it.
constexpr size_t kLongestFileName = 12;  // jpprint2.dat

// Smallest sizes the load accepts; jpprint.dat grows with its model counts.
constexpr int64_t kCodeBytes = 2 * kClassCount;
constexpr int64_t kExtCodeBytes = 2 * kExtClassCount;
constexpr int64_t kTreeBytes = 15318;
constexpr int64_t kPrintFixedBytes = 724044;
constexpr int64_t kRatioBytes = 39108;
constexpr int64_t kExtMeanBytes = 651648;

std::string InDirectory(const std::string& directory, const char* name) {
    return (fs::path(directory) / name).string();
}

// A private directory removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // mkdtemp writes the final name over the X's in place, so path_ then holds the real
        // directory.
        path_ = (fs::temp_directory_path() / "ovilen-model-XXXXXX").string();
        if (::mkdtemp(path_.data()) == nullptr)
            throw InputError(path_, std::string("cannot create a temporary directory: ") + std::strerror(errno));
    }
    ~ScratchDirectory() {
        // The overload with an error code is used because a destructor must not throw. Links are
        // removed as links; the model files they lead to stay.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

int64_t FileSize(const std::string& path) {
    std::error_code error;
    uintmax_t size = fs::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

// The length jpprint.dat must have by the two counts at its start: counts of 3 and 2 give 724044 +
// 2 * 2004 + 3 * 100 = 728352 bytes. Counts that cannot be read or are negative give -1, which
// TooShortFile reports as a fault of the file.
int64_t PrintFileBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    int32_t counts[2] = {0, 0};
    bool read = file != nullptr && std::fread(counts, 4, 2, file) == 2;
    if (file != nullptr) std::fclose(file);
    if (!read || counts[0] < 0 || counts[1] < 0) return -1;
    return kPrintFixedBytes + 2004 * int64_t{counts[1]} + 100 * int64_t{counts[0]};
}

// The first model file that is too short for the load, if any.
std::string TooShortFile(const std::string& directory, bool extended) {
    struct Need {
        const char* name;
        int64_t bytes;
    };
    std::string print = InDirectory(directory, "jpprint.dat");
    const Need needs[] = {
        {"jpcode.uni", kCodeBytes + (extended ? kExtCodeBytes : 0)},
        {"jptree.dat", kTreeBytes},
        {"jpprint.dat", PrintFileBytes(print)},
        {"jpserht.dat", kRatioBytes},
        {"jpprint2.dat", extended ? kExtMeanBytes : 0},
    };
    for (const Need& need : needs) {
        std::string path = InDirectory(directory, need.name);
        if (need.bytes < 0 || FileSize(path) < need.bytes) return path;
    }
    return "";
}

// Turns a failed load into the file and the cause.
[[noreturn]] void ReportLoadFailure(int32_t status, const ModelOptions& options) {
    const std::string& directory = options.directory;
    if (status == StatusCannotOpen) {
        // Tries the files the mode needs in the order of the table; the first that does not open
        // gives the path and the cause. The model directory is searched even after a load through
        // links, as the scratch directory is gone by then.
        for (const ModelFile& file : kModelFiles) {
            if (file.extendedOnly && !options.extended) continue;
            std::string path = InDirectory(directory, file.name);
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                std::fclose(f);
                continue;
            }
            throw InputError(path, std::string("cannot open model file: ") + std::strerror(errno));
        }
        throw InputError(directory, "a model file cannot be opened");
    }
    if (status == StatusShortRead) {
        std::string file = TooShortFile(directory, options.extended);
        if (!file.empty()) throw InputError(file, "model file is too short or unreadable");
        // Called only for the error it may throw about jpuser.dat; when it returns, the general
        // message follows. A dictionary given in the options was already read before the load.
        if (!options.dictionary && fs::exists(InDirectory(directory, kUserFile)))
            ReadUserDictionary(InDirectory(directory, kUserFile));
        throw InputError(directory, "the model files are not consistent with one another");
    }
    if (status == StatusNoMemory) throw InputError(directory, "not enough memory to load the model");
    throw InputError(directory, "the model cannot be loaded (status " + std::to_string(status) + ")");
}

int32_t Load(int32_t mode) {
    LibraryParams params{0, mode};
    return LoadJapaneseLibrary(&params);
}

}  // namespace

std::string DefaultModelDirectory() {
    // An installed command finds the model where the installation put it,
    // relative to its own file, so any prefix works.
    std::error_code error;
    // On Linux this link names the running executable, whatever the working directory.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path installed = (self.parent_path() / OVILEN_INSTALLED_MODEL_DIR).lexically_normal();
        // The first model file stands for the whole set: without it the built-in directory is
        // returned.
        if (fs::exists(installed / kModelFiles[0].name, error)) return installed.string();
    }
    return OVILEN_DEFAULT_MODEL_DIR;
}

void PointLibraryAt(const std::string& directory) {
    // An empty directory stays empty, since adding a slash would turn it into the root.
    std::string withSeparator = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    // Counts the slash, the longest file name and the closing zero: a buffer of 64 bytes would
    // take 51 with the slash, hence 50 in the message. The check comes before the copy, so a throw
    // leaves modelStore as it was.
    if (withSeparator.size() + kLongestFileName + 1 > sizeof modelStore.moduleDirectory)
        throw InputError(directory, "model directory path is too long (at most " +
                                        std::to_string(sizeof modelStore.moduleDirectory - kLongestFileName - 2) +
                                        " bytes)");
    std::memcpy(modelStore.moduleDirectory, withSeparator.c_str(), withSeparator.size() + 1);
    modelStore.moduleNameCut = false;
}

ModelSession::ModelSession(const ModelOptions& options)
    : mode_(options.extended ? ModeExtended : ModeStandard) {
    std::error_code error;
    if (!fs::is_directory(options.directory, error))
        throw InputError(options.directory, "no such model directory");
    int32_t status;
    if (options.dictionary) {
        // Read before the scratch directory is made, so a dictionary that fails to parse leaves
        // nothing to remove.
        std::vector<uint8_t> bytes = SerializeUserDictionary(ReadUserDictionary(*options.dictionary));
        ScratchDirectory scratch;
        // A relative link target would be resolved from the scratch directory, not from the
        // working directory.
        fs::path model = fs::absolute(options.directory);
        for (const ModelFile& file : kModelFiles) {
            // A link can be made to a file that does not exist, so a missing model file shows only
            // at the load.
            fs::create_symlink(model / file.name, fs::path(scratch.path()) / file.name, error);
            if (error) throw InputError(scratch.path(), "cannot link the model files: " + error.message());
        }
        WriteFileAtomically(InDirectory(scratch.path(), kUserFile), bytes);
        PointLibraryAt(scratch.path());
        // The scratch directory goes at the end of this branch, so the load has to run inside it.
        status = Load(mode_);
    } else {
        PointLibraryAt(options.directory);
        status = Load(mode_);
    }
    // A throw from the constructor means the destructor does not run, so the library is freed only
    // after a load that succeeded.
    if (status != StatusOk) ReportLoadFailure(status, options);
}

ModelSession::~ModelSession() {
    LibraryParams params{0, mode_};
    FreeJapaneseLibrary(&params);
}

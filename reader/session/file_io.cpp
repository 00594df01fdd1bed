/*
 * Reads a file into memory up to a limit, and replaces a file by way of a temporary one.
 * WriteFileAtomically settles the real target and its permissions first, then writes, flushes,
 * closes and renames, each step only if those before it succeeded. System failures are reported
 * through errno, so SystemError has to be called before anything else can change it.
 */
#include "session/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "errors.h"

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before any byte was written is no failure; a short write just moves done on.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// The permissions a new file gets from the process's umask.
mode_t NewFileMode() {
    // The umask can be read only by setting it, so it is put back at once; 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The directory's entry for the rename is made durable too.
void SyncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    // Failure is passed over here, as the new file is already in place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw InputError(path, SystemError("cannot open"));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, std::fclose);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the chunk is added, so bytes never exceeds maxBytes; a file of just that
        // size passes.
        if (bytes.size() + got > maxBytes) throw InputError(path, "the file is too large");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file)) throw InputError(path, SystemError("cannot read"));
    return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::path target = path;
    if (std::filesystem::symlink_status(target, error).type() == std::filesystem::file_type::symlink) {
        // The weak form also accepts a link whose target does not exist yet.
        target = std::filesystem::weakly_canonical(target, error);
        if (error) throw InputError(path, "cannot follow the link: " + error.message());
    }

    struct stat existing;
    mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
    std::string temporary = target.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw InputError(path, SystemError("cannot create a temporary file beside it"));
    // mkstemp makes the file private to its owner, hence the fchmod. The flush comes before the
    // rename, so that the name never leads to contents not yet on disk.
    bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    std::string cause = written ? "" : SystemError("cannot write " + temporary);
    // A failed close counts as a failed write, but does not replace an earlier cause.
    if (::close(fd) != 0 && written) {
        written = false;
        cause = SystemError("cannot write " + temporary);
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        cause = SystemError("cannot replace it");
    }
    if (!written) {
        ::unlink(temporary.c_str());
        throw InputError(path, cause);
    }
    std::filesystem::path directory = target.parent_path();
    SyncDirectory(directory.empty() ? "." : directory.string());
}

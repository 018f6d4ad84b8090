/*
 * Carries out the disk steps of a save or load with POSIX calls. Read reports failure in its
 * result, while writing, deleting, renaming and locking throw std::system_error. Descriptors are
 * owned by objects that close them on every exit, and a lock lasts as long as the descriptor
 * behind it. A save takes the lock, writes and flushes a new file, renames it into place and then
 * syncs the folder.
 */
#include "framework/data/DataMainFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Groundwork {

namespace {

[[noreturn]] void Throw(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Closes on every path out, so a failed write still releases the file.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Lets the caller see the result of close. The descriptor is forgotten even on failure, so the
    // destructor cannot close the same number again after it has been reused.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

} // namespace

DataMainFolderLock::~DataMainFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataMainFolderLock& DataMainFolderLock::operator=(DataMainFolderLock&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases the lock held so far. The self-check above keeps an
        // object from dropping its own lock.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DataMainFileContents DataMainFiles::Read(const std::string& path) {
    const auto failed = [](std::string why) { return DataMainFileContents{std::nullopt, std::move(why)}; };
    // Non-blocking: opening a named pipe would otherwise wait for a writer forever.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return failed(errno == ENOENT ? "missing" : std::generic_category().message(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(std::generic_category().message(errno));
    if (!S_ISREG(st.st_mode)) return failed("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(kDataMainMaxFileSize) + " bytes";
    // Checked before the reserve, so an oversized file costs no memory. A file of exactly 1048576
    // bytes still passes.
    if (static_cast<std::uint64_t>(st.st_size) > kDataMainMaxFileSize) return failed(tooLarge);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(std::generic_category().message(errno));
        }
        // The file may have grown since fstat.
        if (bytes.size() + static_cast<std::size_t>(n) > kDataMainMaxFileSize) return failed(tooLarge);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return {std::move(bytes), {}};
}

// Opening truncates the file, so a failure part way leaves it incomplete. Save therefore writes
// the new file here, not the main one.
void DataMainFiles::WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Non-blocking, so that a named pipe in the file's place fails the save instead of stalling it.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.get() < 0) Throw(errno, "cannot create " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Throw(errno, "cannot write " + path);
        }
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round
        // sends the remaining 5904 from offset 4096.
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) Throw(errno, "cannot flush " + path);
    if (fd.Close() != 0) Throw(errno, "cannot close " + path);
}

bool DataMainFiles::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void DataMainFiles::Remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Throw(errno, "cannot delete " + path);
}

// An existing target is replaced in one step, so other processes see either the old file or the
// new one.
void DataMainFiles::Rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) Throw(errno, "cannot rename " + from + " to " + to);
}

void DataMainFiles::SyncFolder(const std::string& folder) {
    // Best effort: some file systems cannot sync a folder, and the renames are done by now.
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

DataMainFolderLock DataMainFiles::Lock(const std::string& lockPath, bool exclusive) {
    // A shared lock does not create the file, so in a folder never saved to this throws, and Load
    // goes on without a lock.
    const int flags = exclusive ? O_RDWR | O_CREAT : O_RDONLY;
    const int fd = ::open(lockPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) Throw(errno, "cannot open " + lockPath);
    // Takes ownership before waiting, so the descriptor is closed if flock fails.
    DataMainFolderLock lock(fd);
    // O_NONBLOCK does not affect flock, which waits here until conflicting holders let go; a
    // signal only restarts the wait.
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0)
        if (errno != EINTR) Throw(errno, "cannot lock " + lockPath);
    return lock;
}

DataMainFiles& DataMainFiles::Default() {
    static DataMainFiles files;
    return files;
}

} // namespace Groundwork

#pragma once
// File operations of the save protocol. The store goes through them so that tests can stop the
// writer between any two steps; the default ones work on the real file system.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Groundwork {

// The largest save file read: far above any real table, and bounded so that a huge file or a
// device in a file's place cannot take the memory.
inline constexpr std::size_t kDataMainMaxFileSize = std::size_t{1} << 20;

struct DataMainFileContents {
    std::optional<std::vector<std::uint8_t>> bytes; // nothing: not readable as a save file
    std::string error;                              // why not: "missing", "not a regular file", ...
};

// An advisory lock on a lock file, held until destroyed (or until the process ends).
class DataMainFolderLock {
public:
    DataMainFolderLock() = default;
    explicit DataMainFolderLock(int fd) : fd_(fd) {}
    ~DataMainFolderLock();
    DataMainFolderLock(DataMainFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataMainFolderLock& operator=(DataMainFolderLock&& other) noexcept;
    DataMainFolderLock(const DataMainFolderLock&) = delete;
    DataMainFolderLock& operator=(const DataMainFolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class DataMainFiles {
public:
    virtual ~DataMainFiles() = default;

    // The whole file if it is a regular file of at most kDataMainMaxFileSize bytes. Never blocks
    // on a named pipe or a device in the file's place.
    virtual DataMainFileContents Read(const std::string& path);
    // Creates or replaces the file and flushes it to disk before returning; throws std::system_error.
    virtual void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes);
    // True for a regular file only: a folder of that name is not a save file.
    virtual bool Exists(const std::string& path);
    // Deletes the file; a missing file is fine. Throws std::system_error.
    virtual void Remove(const std::string& path);
    // Throws std::system_error.
    virtual void Rename(const std::string& from, const std::string& to);
    // Makes finished renames in the folder durable, where the file system allows it.
    virtual void SyncFolder(const std::string& folder);
    // Waits for the lock file's lock: exclusive (creating the file) for a save, shared for a load,
    // which only opens an existing lock file. Throws std::system_error.
    virtual DataMainFolderLock Lock(const std::string& lockPath, bool exclusive);

    // The file operations used when none are set.
    static DataMainFiles& Default();
};

} // namespace Groundwork

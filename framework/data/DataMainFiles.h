#pragma once
// File operations of the save protocol. The store goes through them so that tests can stop the
// writer between any two steps; the default ones work on the real file system.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Groundwork {

class DataMainFiles {
public:
    virtual ~DataMainFiles() = default;

    // The whole file, or nothing when it cannot be opened or read.
    virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& path);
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

    // The file operations used when none are set.
    static DataMainFiles& Default();
};

} // namespace Groundwork

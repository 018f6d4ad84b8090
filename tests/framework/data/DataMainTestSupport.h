/*
 * Gives a test its own directory on disk, raw byte access to the files in it, and a way to start a
 * program through the shell and collect its exit code and output. TempDir owns the directory for
 * one scope, and its operator/ builds the full paths that ReadBytes and WriteBytes take. Run
 * passes each argument through Quote, so paths and values reach the child unchanged.
 */
#pragma once
// Small helpers shared by the save-store tests: a temporary folder, whole-file I/O, a child process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace Groundwork::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gw-data-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Tells a file that cannot be opened (nullopt) from one that is empty (an empty vector).
inline std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct ProcessResult {
    int status = -1; // exit code, or -1 when it did not exit normally
    std::string out; // standard output; standard error follows it when asked for
};

// Single-quotes one argument for /bin/sh.
inline std::string Quote(const std::string& arg) {
    std::string q = "'";
    // A quote inside the argument closes the string, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ProcessResult Run(const std::vector<std::string>& argv, bool withStderr = false) {
    std::string command;
    for (const auto& a : argv) command += Quote(a) + " ";
    command += withStderr ? "2>&1" : "2>/dev/null";
    ProcessResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace Groundwork::test

/*
 * Turns relative asset names into parsed JSON, with template and build-list caches on top. A name
 * passes the textual check in IsSafeAssetName and then the on-disk check in Resolve before
 * ReadJson opens the file, and failures are raised as SceneFileError with the name in the message.
 * Templates stay cached until ForgetTemplates, and the build list until SetBuildListFile. The
 * lookups of ComponentRegistry, which scene building uses to create components by name, are here
 * too.
 */
#include "platform/io/Assets.h"

#include "platform/io/ComponentRegistry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace eng {

// Checks the name part by part between slashes. Characters outside the listed set are refused,
// among them the backslash and the colon, so Windows separators and drive letters do not pass; a
// space is allowed.
bool IsSafeAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // The loop also runs when start equals the size, which catches a trailing slash: for "a/" the
    // second part starts at 2, is empty, and the name is refused.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char ch : part) {
            const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                            ch == '_' || ch == '-' || ch == '.' || ch == ' ';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// The root is made canonical once, because Resolve compares canonical paths against it.
Assets::Assets(std::filesystem::path root) : root_(std::filesystem::weakly_canonical(std::move(root))) {}

std::filesystem::path Assets::Resolve(std::string_view relative) const {
    if (!IsSafeAssetName(relative))
        throw SceneFileError("'" + std::string(relative) + "' is not a path inside assets/");
    // Symbolic links are followed here, so a well-formed name that a link leads out of the folder
    // is caught by the comparison below: its path relative to the root starts with "..".
    auto full = std::filesystem::weakly_canonical(root_ / std::filesystem::path(relative));
    auto rel = full.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..")
        throw SceneFileError("'" + std::string(relative) + "' leads outside assets/");
    return full;
}

namespace {
// nlohmann's text without its "[json.exception.kind.N] " prefix.
std::string Plain(const char* what) {
    std::string s = what;
    if (s.rfind("[json.exception.", 0) == 0)
        if (auto end = s.find("] "); end != std::string::npos) s.erase(0, end + 2);
    return s;
}
} // namespace

nlohmann::json Assets::ReadJson(std::string_view relative) const {
    const auto path = Resolve(relative);
    const std::string name(relative);
    // Only regular files: a folder, a pipe or a device would read as nothing or never end.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file is let through here so that it gets its own message below.
    if (ec && ec != std::errc::no_such_file_or_directory) throw SceneFileError(name + ": cannot be read: " + ec.message());
    if (!std::filesystem::exists(status)) throw SceneFileError(name + ": no such file");
    if (std::filesystem::is_directory(status)) throw SceneFileError(name + ": is a folder, not a file");
    if (!std::filesystem::is_regular_file(status)) throw SceneFileError(name + ": is not a regular file");
    // The size is checked before reading, so an oversized file is not loaded into memory first.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxJsonBytes)
        throw SceneFileError(name + ": larger than " + std::to_string(kMaxJsonBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneFileError(name + ": cannot be read: " + std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw SceneFileError(name + ": cannot be read");
    try {
        return nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw SceneFileError(name + ": not valid JSON: " + Plain(e.what()));
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond a double's range (1e999).
        throw SceneFileError(name + ": a number is out of range: " + Plain(e.what()));
    } catch (const nlohmann::json::exception& e) {
        throw SceneFileError(name + ": not valid JSON: " + Plain(e.what()));
    }
}

Prefab Assets::LoadTemplate(std::string_view name) {
    // A cached template is returned without touching the disk. The map's transparent comparison
    // allows the lookup by string_view without building a string.
    if (auto it = templates_.find(name); it != templates_.end()) return Prefab(std::string(name), it->second);
    std::string file = "templates/" + std::string(name) + ".json";
    if (!IsSafeAssetName(name)) throw SceneFileError("template '" + std::string(name) + "' is not a path inside assets/");
    auto data = std::make_shared<PrefabData>();
    data->name = std::string(name);
    data->file = file;
    data->root = ReadJson(file);
    if (!data->root.is_object()) throw SceneFileError(file + ": a template is one object");
    // Stored last, so a template that fails to read or is not an object leaves no entry and the
    // next call reads the file again.
    templates_.emplace(std::string(name), data);
    return Prefab(std::string(name), data);
}

// The exchange leaves an empty cache behind, ready for use, while the caller owns the old one.
Assets::TemplateCache Assets::ForgetTemplates() { return std::exchange(templates_, {}); }

void Assets::RestoreTemplates(TemplateCache cache) { templates_ = std::move(cache); }

const std::vector<std::string>& Assets::buildList() {
    if (!buildLoaded_) {
        buildLoaded_ = true;
        auto doc = ReadJson(buildFile_);
        if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
            throw SceneFileError(buildFile_ + ": expected {\"scenes\": [names...]}");
        for (const auto& s : doc["scenes"]) {
            if (!s.is_string() || !IsSafeAssetName(s.get<std::string>()))
                throw SceneFileError(buildFile_ + ": scene names are plain names inside scenes/");
            build_.push_back(s.get<std::string>());
        }
    }
    return build_;
}

// Nothing is read here, so a missing or malformed file shows at the next buildList() or
// BuildIndexOf().
void Assets::SetBuildListFile(std::string relative) {
    buildFile_ = std::move(relative);
    build_.clear();
    buildLoaded_ = false;
}

// Names match exactly, including case; a name listed twice gives its first index and an unlisted
// one gives -1. The first call may read the file and so may throw.
int Assets::BuildIndexOf(std::string_view sceneName) {
    const auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == sceneName) return static_cast<int>(i);
    return -1;
}

// An unknown name gives null rather than an error, so the caller can report where the name was
// used.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

// Looks up the dynamic type of c, so a class derived from a registered one has no name unless it
// is registered itself.
std::string ComponentRegistry::NameOf(const Component& c) const {
    auto it = names_.find(std::type_index(typeid(c)));
    return it == names_.end() ? std::string() : it->second;
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry r;
    return r;
}

} // namespace eng

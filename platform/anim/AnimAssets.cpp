/*
 * Serves clips and controllers from one process-wide cache keyed by path. A request looks for an
 * entry, parses the file on a miss and stores either the asset or the error text, so failures are
 * cached like successes. Finish turns an entry into the caller's result and does the logging.
 * Controllers fetch their clips through the same clip cache, so a clip used by several controllers
 * is parsed once until the cache is cleared.
 */
#include "platform/anim/AnimAssets.h"

#include "platform/io/Assets.h"
#include "platform/services/Log.h"

#include <map>
#include <set>

namespace eng {
namespace {

template <class Ptr>
struct Entry {
    Ptr asset;
    std::string error;
    bool reported = false;
};

struct Cache {
    std::filesystem::path root;
    std::map<std::string, Entry<ControllerPtr>, std::less<>> controllers;
    std::map<std::string, Entry<ClipPtr>, std::less<>> clips;
    std::set<std::string, std::less<>> reported;
};

// A local static is built on first use, so the cache is ready even for calls made during static
// initialisation.
Cache& TheCache() {
    static Cache c;
    return c;
}

nlohmann::json ReadDocument(const std::string& path) {
    const Assets assets(AnimAssets::Root());
    std::filesystem::path file;
    try {
        file = assets.Resolve(path);
    } catch (const std::exception& e) {
        throw AnimAssetError(path + ": " + e.what());
    }
    // With the error_code overload a file system fault gives false instead of an exception, and
    // ends in the same message as a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw AnimAssetError(path + ": file not found in assets/");
    try {
        return assets.ReadJson(path);
    } catch (const std::exception& e) {
        throw AnimAssetError(e.what());
    }
}

// The returned reference survives later insertions, because std::map does not move its nodes, but
// not ClearCache.
Entry<ClipPtr>& ClipEntry(const std::string& path) {
    auto& clips = TheCache().clips;
    if (auto it = clips.find(path); it != clips.end()) return it->second;
    Entry<ClipPtr> e;
    try {
        e.asset = AnimationClip::Parse(ReadDocument(path), path);
    } catch (const std::exception& ex) {
        e.error = ex.what();
    }
    return clips.emplace(path, std::move(e)).first->second;
}

template <class Ptr>
Ptr Finish(Entry<Ptr>& e, const std::string& user, std::string* error) {
    if (e.asset) return e.asset;
    // Every failing caller gets the text; only the first one is named in the log.
    if (error) *error = e.error;
    if (!e.reported) {
        e.reported = true;
        Log::Error(user.empty() ? e.error : user + ": " + e.error);
    }
    return nullptr;
}

} // namespace

std::filesystem::path AnimAssets::Root() {
    const auto& root = TheCache().root;
    return root.empty() ? std::filesystem::path(GW_ASSETS_DIR) : root;
}

void AnimAssets::SetRoot(std::filesystem::path root) {
    if (root == TheCache().root) return;
    ClearCache();
    TheCache().root = std::move(root);
}

ControllerPtr AnimAssets::LoadController(const std::string& path, const std::string& user,
                                         std::string* error) {
    auto& controllers = TheCache().controllers;
    auto it = controllers.find(path);
    if (it == controllers.end()) {
        Entry<ControllerPtr> e;
        try {
            e.asset = AnimatorController::Parse(ReadDocument(path), path, [](const std::string& clip) {
                // ClipEntry is used rather than LoadClip so that a bad clip is not logged here on
                // its own and can still be reported when somebody asks for it directly.
                auto& entry = ClipEntry(clip);
                if (!entry.asset) throw AnimAssetError(entry.error);
                return entry.asset;
            });
        } catch (const std::exception& ex) {
            e.error = ex.what();
        }
        it = controllers.emplace(path, std::move(e)).first;
    }
    return Finish(it->second, user, error);
}

ClipPtr AnimAssets::LoadClip(const std::string& path, const std::string& user, std::string* error) {
    return Finish(ClipEntry(path), user, error);
}

// Clips already handed out live on through their shared pointers. The root is kept.
void AnimAssets::ClearCache() {
    TheCache().controllers.clear();
    TheCache().clips.clear();
    TheCache().reported.clear();
}

bool AnimAssets::FirstReport(const std::string& key) { return TheCache().reported.insert(key).second; }

} // namespace eng

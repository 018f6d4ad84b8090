/*
 * Compares the modification time and size of each watched .json file with the previous snapshot
 * and, when one that matters differs, rebuilds the target scene from disk. StartWatching hooks
 * Poll into the engine's render hooks; Poll limits the rate and calls CheckNow, which finds the
 * changed files and hands them to Reload. Reload sets the asset caches aside, tests the changed
 * files and loads the scene strictly; on a failure it puts the caches back. Either outcome ends in
 * ShowMessage, which replaces or removes the overlay.
 */
#include "apps/runner/Watch.h"

#include "platform/io/SceneFile.h"
#include "platform/render/RenderAssets.h"
#include "platform/services/Log.h"
#include "platform/ui/TextLabel.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

using nlohmann::json;

// CheckNow and CheckChangedFiles spell these folder names out again as prefixes, so a change here
// must be made there too.
constexpr const char* kFolders[] = {"scenes", "templates", "materials"};

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// "templates/level/coin.json" -> "level/coin" for folder "templates/".
std::string AssetName(const std::string& file, std::string_view folder) {
    // The 5 is the length of ".json": 25 characters less 10 for "templates/" and 5 leave the 10 of
    // "level/coin". The file must start with the folder and end in ".json", as the keys from Scan
    // do.
    return file.substr(folder.size(), file.size() - folder.size() - 5);
}

// A refused reload keeps the old assets, so the note about a placeholder would mislead on the
// overlay.
std::string WithoutPlaceholderNote(std::string line) {
    if (auto cut = line.rfind("; using a placeholder"); cut != std::string::npos) line.resize(cut);
    return line;
}

json Rect(json anchorMin, json anchorMax, json sizeDelta, json anchoredPosition) {
    return {{"type", "RectTransform"},
            {"anchorMin", std::move(anchorMin)},
            {"anchorMax", std::move(anchorMax)},
            {"sizeDelta", std::move(sizeDelta)},
            {"anchoredPosition", std::move(anchoredPosition)}};
}

// A band across the top of the 1080 x 1920 reference canvas, over every other canvas, that lets
// touches through to the game.
json OverlayObject(const std::string& text) {
    // The text is 60 narrower and 40 lower than the band, and has rich text off so that an error
    // message quoting markup shows as written.
    return {
        {"name", SceneWatch::kOverlayName},
        {"components", json::array({{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"sortingOrder", 30000}}})},
        {"children",
         json::array({
             {{"name", "Band"},
              {"components", json::array({Rect({0, 1}, {1, 1}, {0, 300}, {0, -150}),
                                          {{"type", "Image"}, {"color", "#200608E0"}, {"raycastTarget", false}}})}},
             {{"name", "Text"},
              {"components", json::array({Rect({0, 1}, {1, 1}, {-60, 260}, {0, -150}),
                                          {{"type", "TextLabel"},
                                           {"text", text},
                                           {"fontSize", 40},
                                           {"color", "#FF4A3D"},
                                           {"alignment", "TopLeft"},
                                           {"wordWrap", true},
                                           {"richText", false},
                                           {"raycastTarget", false}}})}},
         })},
    };
}

} // namespace

// The first snapshot is taken here, so only later edits count as changes. Scan reads engine_,
// which must therefore stay declared before stamps_.
SceneWatch::SceneWatch(eng::Engine& engine, std::string startScene)
    : engine_(engine), target_(std::move(startScene)), stamps_(Scan()),
      next_(std::chrono::steady_clock::now()) {}

// Keys are relative to the assets root with forward slashes on every platform, such as
// "templates/level/coin.json", which the prefix tests rely on. A folder that cannot be opened adds
// nothing.
SceneWatch::Stamps SceneWatch::Scan() const {
    namespace fs = std::filesystem;
    Stamps out;
    const fs::path& root = engine_.assets().root();
    for (const char* folder : kFolders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(root / folder, fs::directory_options::skip_permission_denied, ec), end;
        // A file may vanish between listing and stating it (an editor's save); it counts as gone.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (!it->is_regular_file(fec) || it->path().extension() != ".json") continue;
            Stamp s;
            s.time = it->last_write_time(fec);
            if (fec) continue;
            s.size = it->file_size(fec);
            if (fec) continue;
            out.emplace(it->path().lexically_relative(root).generic_string(), s);
        }
    }
    return out;
}

void SceneWatch::Poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    // Counted from now rather than from the old deadline, so a long stall is followed by one
    // check, not a burst: due at 1.0 s but called at 3.0 s, the next is due at 3.25 s.
    next_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(kPollSeconds));
    CheckNow();
}

bool SceneWatch::CheckNow() {
    const eng::Scene& active = engine_.world().activeScene();
    // A scene outside the build list leaves target_ alone, so an edit can still bring back the
    // last one that ran.
    if (active.buildIndex() >= 0) target_ = active.name();

    Stamps now = Scan();
    std::vector<std::string> changed;
    auto matters = [&](const std::string& file) {
        // Other scenes are not running: their edits wait until they are loaded.
        return !StartsWith(file, "scenes/") || file == eng::Assets::SceneFile(target_);
    };
    for (const auto& [file, stamp] : now) {
        auto old = stamps_.find(file);
        // Any difference counts, not just a newer time, so putting back an older copy of a file
        // also triggers a reload.
        if ((old == stamps_.end() || !(old->second == stamp)) && matters(file)) changed.push_back(file);
    }
    // Deleted files appear only in the old snapshot.
    for (const auto& [file, stamp] : stamps_)
        if (!now.count(file) && matters(file)) changed.push_back(file);
    // Stored before the reload and whatever its result, so a broken file is tried once per edit
    // instead of at every poll.
    stamps_ = std::move(now);
    if (changed.empty() || target_.empty()) return false;
    Reload(changed);
    return true;
}

// Must run after the caches were forgotten, or it could be answered from the old copies. Scene
// files are not tested here; the strict load in Reload reads the target scene.
std::string SceneWatch::CheckChangedFiles(const std::vector<std::string>& changed) {
    std::error_code ec;
    for (const std::string& file : changed) {
        if (!std::filesystem::exists(engine_.assets().root() / file, ec)) continue; // gone: only a user misses it
        if (StartsWith(file, "templates/")) {
            try {
                engine_.assets().LoadTemplate(AssetName(file, "templates/"));
            } catch (const std::exception& e) {
                return e.what();
            }
        } else if (StartsWith(file, "materials/")) {
            // A bad material yields a placeholder rather than an exception, so the reason is taken
            // from the first error logged during the load.
            eng::LogCapture log;
            const eng::MaterialPtr m = eng::RenderAssets::LoadMaterial(AssetName(file, "materials/"), "");
            if (m && m->isPlaceholder) {
                for (const auto& line : log.lines())
                    if (line.level >= eng::LogLevel::Error) return WithoutPlaceholderNote(line.text);
                return file + ": cannot be used";
            }
        }
    }
    return {};
}

void SceneWatch::Reload(const std::vector<std::string>& changed) {
    std::string list;
    for (const auto& f : changed) list += (list.empty() ? "" : ", ") + f;
    const std::string sceneFile = eng::Assets::SceneFile(target_);

    // Every cached file is read anew, so an edit is seen wherever it is used.
    eng::Assets::TemplateCache previousTemplates = engine_.assets().ForgetTemplates();
    std::shared_ptr<eng::RenderAssets::CachedAssets> previousAssets = eng::RenderAssets::ForgetCache();
    std::string error = CheckChangedFiles(changed);
    if (error.empty()) {
        // The scene starts as a fresh run of it would: from its beginning, with the run's seed.
        eng::Random previousRandom = engine_.random();
        // Seeded before the load, so that anything drawn while the scene is built comes from the
        // run's sequence. A failed load puts the copy back, and the running game continues its own
        // sequence.
        engine_.random().Seed(engine_.options().seed);
        if (!engine_.LoadSceneStrict(target_, &error)) engine_.random() = previousRandom;
    }
    if (!error.empty()) {
        // The running scene goes on with the cached assets it had before the attempt.
        engine_.assets().RestoreTemplates(std::move(previousTemplates));
        eng::RenderAssets::RestoreCache(std::move(previousAssets));
        std::fprintf(stderr, "runner: cannot reload %s (changed: %s): %s\n", sceneFile.c_str(), list.c_str(),
                     error.c_str());
        ShowMessage("cannot reload: " + error);
        return;
    }
    std::fprintf(stderr, "runner: reloaded %s (changed: %s)\n", sceneFile.c_str(), list.c_str());
    ShowMessage("");
}

// Removes the previous overlay first, so at most one exists; empty text just clears it. message_
// is set even when the overlay cannot be created.
void SceneWatch::ShowMessage(const std::string& text) {
    message_ = text;
    if (eng::GameObject* old = overlay_.get()) engine_.world().DestroyImmediate(old);
    overlay_ = nullptr;
    if (text.empty()) return;
    auto data = std::make_shared<eng::PrefabData>();
    data->name = "watch message";
    data->file = "watch message";
    data->root = OverlayObject(text);
    eng::GameObject* go =
        engine_.Instantiate(eng::Prefab(data->name, data), nullptr, engine_.projectContext(), true);
    if (!go) {
        std::fprintf(stderr, "runner: the reload message cannot be shown\n");
        return;
    }
    // Keeps the message on screen through scene changes, until the next call replaces or clears
    // it.
    engine_.world().DontDestroyOnLoad(*go);
    overlay_ = go;
}

void StartWatching(eng::Engine& engine, const std::string& sceneOption) {
    std::string start = sceneOption;
    // At most 8 digits count as an index, which keeps std::stoi within int; a longer run of digits
    // is taken as a scene name.
    const bool index = sceneOption.empty() ||
                       (sceneOption.size() < 9 && sceneOption.find_first_not_of("0123456789") == std::string::npos);
    if (index) {
        const int i = sceneOption.empty() ? 0 : std::stoi(sceneOption);
        // An index outside the build list gives an empty target, and CheckNow then reloads nothing
        // until a build-list scene is active.
        start = engine.IsInBuild(i) ? engine.assets().buildList()[static_cast<size_t>(i)] : std::string();
    }
    auto watch = std::make_shared<SceneWatch>(engine, std::move(start));
    // The hook's copy of the shared pointer keeps the watch alive after this function returns.
    engine.AddRenderHook([watch] { watch->Poll(); });
}

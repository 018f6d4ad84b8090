// Fuzzes scene and template files. An input is a scene document, optionally followed by template
// documents, each after a line "#template NAME":
//
//   {"objects": [{"template": "demo/shape"}]}
//   #template demo/shape
//   {"name": "Shape", "components": [...]}
//
// The documents are written into a scratch assets folder, the scene is built (with its references)
// into a scratch scene, each root is copied once, and everything is discarded. A file may be
// refused with a SceneFileError; any other exception, a crash, a hang or a sanitizer report is a
// failure.
#include "apps/runner/Modules.h"
#include "platform/io/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// In memory where the system offers it: every input rewrites the folder.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("gw-fuzz-scene-" + std::to_string(::getpid()));
    }();
    return dir;
}

void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteDocuments(std::string_view input) {
    constexpr std::string_view kMarker = "\n#template ";
    constexpr int kMaxTemplates = 16;
    std::error_code ec;
    fs::remove_all(Scratch() / "templates", ec); // nothing left over from the previous input
    size_t next = input.find(kMarker);
    WriteFile(Scratch() / "scenes" / "fuzz.json", input.substr(0, next));
    for (int n = 0; next != std::string_view::npos && n < kMaxTemplates; ++n) {
        const size_t nameStart = next + kMarker.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos) break;
        const std::string name(input.substr(nameStart, nameEnd - nameStart));
        next = input.find(kMarker, nameEnd);
        const auto text =
            input.substr(nameEnd + 1, next == std::string_view::npos ? next : next - nameEnd - 1);
        // Only names a scene could reach; the rest would land outside the folder.
        if (eng::IsSafeAssetName(name)) WriteFile(Scratch() / "templates" / (name + ".json"), text);
    }
}

[[noreturn]] void Unexpected(const char* what) {
    std::fprintf(stderr, "scene fuzz: an exception other than a scene-file error: %s\n", what);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterAllComponents();
    eng::Log::SetSink([](eng::LogLevel, std::string_view) {}); // refusals are expected; keep the output short
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteDocuments({reinterpret_cast<const char*>(data), size});
    eng::World world;
    auto scene = world.NewScene("fuzz", -1);
    eng::Assets assets(Scratch());
    eng::SceneBuilder builder(assets, eng::ComponentRegistry::Global(), *scene);
    try {
        const auto roots = builder.BuildScene(assets.ReadJson("scenes/fuzz.json"), "scenes/fuzz.json");
        builder.ResolveReferences();
        for (eng::GameObject* root : roots) builder.BuildCopy(*root, nullptr);
        builder.ResolveReferences();
    } catch (const eng::SceneFileError&) {
        // refused: the message names the file
    } catch (const std::exception& e) {
        Unexpected(e.what());
    }
    world.DiscardUnstarted(builder.builtRoots());
    return 0;
}

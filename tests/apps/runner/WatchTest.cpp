// `runner --watch` in-process, on an assets folder of its own: edits on disk reload the running
// scene; an edit that cannot be used leaves it as it was, with the reason on screen and in the log,
// until a good edit reloads it.
#include "apps/runner/Modules.h"
#include "apps/runner/Watch.h"
#include "platform/app/Headless.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"
#include "platform/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace eng;

// The box takes its colour from a material file and the marker its place from a template file, so
// the scene depends on three files that can be edited one by one. Unedited, the box is (1, 0, 0,
// 1) and the marker stands at x = 1.
const char* kScene = R"({"objects": [
  {"name": "Box", "components": [{"type": "MeshFilter", "mesh": {"primitive": "Box"}},
                                 {"type": "MeshRenderer", "materials": [{"asset": "watch/paint"}]}]},
  {"name": "Marker", "template": "watch/marker"}]})";
const char* kMarker = R"({"name": "Marker", "pos": [1, 0, 0]})";
const char* kPaint = R"({"shader": "Lit", "color": "#FF0000"})";

// Gives each test a folder, an engine and a watch of its own. The tests edit files with Write, let
// the watch look with Check, and then read the running world or the overlay.
class WatchTest : public ::testing::Test {
public:
    WatchTest() {
        static int n = 0;
        // The process id separates test processes and the counter separates fixtures within one,
        // so no test finds another's files.
        root_ = fs::temp_directory_path() / ("gw-watch-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::create_directories(root_);
        // The fonts are the only real assets copied; the test writes all the other files itself.
        fs::copy(fs::path(ASSETS) / "fonts", root_ / "fonts", fs::copy_options::recursive);
        Write("build.json", R"({"scenes": ["watched", "other"]})");
        Write("scenes/watched.json", kScene);
        Write("scenes/other.json", R"({"objects": []})");
        Write("templates/watch/marker.json", kMarker);
        Write("materials/watch/paint.json", kPaint);
        RegisterAllComponents();
        // The material cache is not part of the engine, so a "watch/paint" loaded by an earlier
        // test from its own folder could otherwise turn up here.
        RenderAssets::ClearCache();
        EngineOptions o;
        o.assetsDir = root_;
        o.dataDir = root_ / "data";
        engine_.emplace(o);
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed load
        // is only reported here.
        EXPECT_TRUE(engine_->LoadScene("watched"));
        watch_.emplace(*engine_, "watched");
    }
    ~WatchTest() override {
        // The watch was given a reference to the engine, so it has to go first.
        watch_.reset();
        engine_.reset();
        RenderAssets::ClearCache();
        // With an error code remove_all does not throw on a file system error, which would end the
        // program from inside a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Saves a file below the test's folder, or deletes it when text is null; the folders on the
    // way are created as needed.
    void Write(const std::string& rel, const char* text) {
        const fs::path p = root_ / rel;
        if (!text) {
            fs::remove(p);
            return;
        }
        fs::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of this statement. Were it still
        // open, a later flush could replace the time set below.
        std::ofstream(p) << text;
        // Each save a second later than the last, as an editor's saves are apart.
        static auto stamp = fs::file_time_type::clock::now();
        // The stamp is static and only grows, through all the tests of the process. The
        // constructor's five files get times 1 to 5 seconds after its start in the first test, so
        // that test's first edit gets 6, however fast the code runs.
        stamp += std::chrono::seconds(1);
        fs::last_write_time(p, stamp);
    }
    // Looks at the files, as the running game does a few times a second; stderr of that look.
    std::string Check(bool expectReload = true) {
        ::testing::internal::CaptureStderr();
        // The result says whether a reload was tried, not whether it worked: the broken edits
        // below return true as well.
        const bool tried = watch_->CheckNow();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(tried, expectReload) << err;
        // The frames run after the capture has ended, so what they print is not in the returned
        // text, while the caller sees the world as it is once the game has gone on.
        HeadlessDriver(*engine_).RunFrames(3);
        return err;
    }
    GameObject* Find(const char* path) { return engine_->world().Find(path); }
    // Needs a Box with a MeshRenderer in the scene, as nothing is checked on the way. A test that
    // replaces the scene must look with Find first.
    Color BoxColor() { return Find("Box")->GetComponent<MeshRenderer>()->sharedMaterial()->color(); }
    float MarkerX() { return Find("Marker")->transform().position().x; }
    // Without an overlay the result is empty, just as for an overlay with no text; a test that
    // cares about the difference asks Find.
    std::string OverlayText() {
        GameObject* text = Find("WatchMessage/Text");
        return text ? text->GetComponent<TextLabel>()->text() : std::string();
    }

    fs::path root_;
    // Optional, so that a test can tear down the engine and the watch and start them again in the
    // middle.
    std::optional<Engine> engine_;
    std::optional<SceneWatch> watch_;
};

TEST_F(WatchTest, EachKindOfEditReloadsTheRunningScene) {
    struct Case {
        const char* file;
        const char* text;
        std::function<bool(WatchTest&)> seen;
    };
    const Case cases[] = {
        {"materials/watch/paint.json", R"({"shader": "Lit", "color": "#00FF00"})",
         [](WatchTest& t) { return t.BoxColor() == Color(0, 1, 0, 1); }},
        {"templates/watch/marker.json", R"({"name": "Marker", "pos": [5, 0, 0]})",
         [](WatchTest& t) { return t.MarkerX() == 5; }},
        {"scenes/watched.json", R"({"objects": [{"name": "Added"}]})",
         [](WatchTest& t) { return t.Find("Added") && !t.Find("Box"); }},
    };
    // The cases share one engine and their edits add up. The scene edit has to be last, because it
    // removes the Box and the Marker that the other two look at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        const std::string err = Check();
        // The closing bracket straight after the file name shows that this was the only change
        // listed; the earlier edits are not reported again.
        EXPECT_NE(err.find(std::string("runner: reloaded scenes/watched.json (changed: ") + c.file + ")"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(c.seen(*this));
        EXPECT_EQ(watch_->message(), "");
    }
}

TEST_F(WatchTest, EditsThatDoNotConcernTheRunningSceneReloadNothing) {
    // Without any edit since the watch was made, a look tries nothing.
    Check(false);
    // This scene is listed in build.json but is not the one running.
    Write("scenes/other.json", R"({"objects": [{"name": "Elsewhere"}]})");
    Check(false);
    // A new file right beside the template in use, but not a JSON one.
    Write("templates/watch/notes.txt", "not a json file");
    Check(false);
    EXPECT_NE(Find("Box"), nullptr);
}

// One bad edit and the good one that mends it. The title becomes part of the test's name, so it
// may hold only letters, digits and underscores; every text in mentions must occur in the message.
struct BrokenCase {
    const char* title;
    const char* file;
    const char* broken; // null: the file is deleted
    const char* good;
    std::vector<std::string> mentions;
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.title; }
};
class BrokenEditTest : public WatchTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenEditTest, LeavesTheSceneAsItWasAndSaysWhyUntilAGoodEdit) {
    const BrokenCase& c = GetParam();
    // The addresses are kept to tell objects that stayed from equal ones built anew, which colour
    // and position alone could not show.
    GameObject* box = Find("Box");
    GameObject* marker = Find("Marker");
    Write(c.file, c.broken);
    const std::string err = Check();

    EXPECT_EQ(Find("Box"), box) << "the running objects stay";
    EXPECT_EQ(Find("Marker"), marker);
    EXPECT_EQ(BoxColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(MarkerX(), 1);
    const std::string& message = watch_->message();
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(message.rfind("cannot reload: ", 0), 0u) << message;
    for (const auto& m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message << "\nmissing: " << m;
    // The JSON library's own exception text must not reach the player's screen.
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    EXPECT_EQ(OverlayText(), message) << "shown on screen";
    // "cannot reload: " is 15 characters long, so substr(15) leaves the bare reason. The log puts
    // the scene and the changed file before that same reason.
    EXPECT_NE(err.find(std::string("runner: cannot reload scenes/watched.json (changed: ") + c.file + "): " +
                       message.substr(15)),
              std::string::npos)
        << err;
    // A spawn of the template or the material by name still gets what the scene was built from.
    EXPECT_EQ(engine_->assets().LoadTemplate("watch/marker").data()->root["pos"][0], 1);
    EXPECT_EQ(RenderAssets::LoadMaterial("watch/paint", "test")->color(), Color(1, 0, 0, 1));

    // The good text gets a later time than the broken one, and where the file had been deleted
    // this creates it again.
    Write(c.file, c.good);
    const std::string fixed = Check();
    EXPECT_NE(fixed.find("runner: reloaded scenes/watched.json"), std::string::npos) << fixed;
    EXPECT_EQ(watch_->message(), "");
    EXPECT_EQ(Find("WatchMessage"), nullptr) << "the message goes with a good reload";
    // Stops here if the box is missing, since BoxColor below would go through a null pointer.
    ASSERT_NE(Find("Box"), nullptr);
    EXPECT_NE(Find("Box"), box) << "built anew";
    EXPECT_EQ(BoxColor(), Color(1, 0, 0, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, BrokenEditTest,
    ::testing::Values(
        BrokenCase{"TemplateNotJson", "templates/watch/marker.json", R"({"name": "Mark)", kMarker,
                   {"templates/watch/marker.json", "not valid JSON"}},
        BrokenCase{"TemplateDeleted", "templates/watch/marker.json", nullptr, kMarker,
                   {"templates/watch/marker.json", "no such file"}},
        BrokenCase{"UnknownComponent", "scenes/watched.json",
                   R"({"objects": [{"name": "Box", "components": [{"type": "NoSuchThing"}]}]})", kScene,
                   {"scenes/watched.json", "Box", "NoSuchThing"}},
        BrokenCase{"UnknownField", "templates/watch/marker.json",
                   R"({"name": "Marker", "components": [{"type": "MeshFilter", "colour": 1}]})", kMarker,
                   {"templates/watch/marker.json", "colour"}},
        BrokenCase{"MissingTemplate", "scenes/watched.json",
                   R"({"objects": [{"name": "Box"}, {"name": "M", "template": "watch/nothere"}]})", kScene,
                   {"watch/nothere"}},
        BrokenCase{"MaterialNotJson", "materials/watch/paint.json", "{ \"color\": ", kPaint,
                   {"materials/watch/paint.json", "not valid JSON"}},
        BrokenCase{"MaterialBadColour", "materials/watch/paint.json", R"({"color": "green"})", kPaint,
                   {"materials/watch/paint.json", "field 'color'"}},
        BrokenCase{"SceneNamesAMissingMaterial", "scenes/watched.json",
                   R"({"objects": [{"name": "Box", "components": [
                       {"type": "MeshRenderer", "materials": [{"asset": "watch/none"}]}]}]})",
                   kScene, {"materials/watch/none.json", "Box"}}),
    [](const auto& info) { return std::string(info.param.title); });

// Later failures replace the message; it stays over frames and over a scene change the game makes.
TEST_F(WatchTest, TheMessageFollowsTheLatestFailure) {
    Write("templates/watch/marker.json", "[");
    Check();
    EXPECT_NE(OverlayText().find("templates/watch/marker.json"), std::string::npos);
    // The template is still broken at this point, so two files are bad and the message has to name
    // the one edited last.
    Write("materials/watch/paint.json", R"({"color": 5})");
    Check();
    EXPECT_NE(OverlayText().find("materials/watch/paint.json"), std::string::npos) << OverlayText();
    EXPECT_EQ(OverlayText(), watch_->message());
    // The other scene has no objects, so an overlay found after the change cannot come from the
    // scene file.
    ASSERT_TRUE(engine_->LoadScene("other"));
    HeadlessDriver(*engine_).RunFrames(3);
    EXPECT_EQ(OverlayText(), watch_->message());
}

// When the start scene could not be loaded, a good edit of it loads it.
TEST_F(WatchTest, AStartThatFailedLoadsOnceTheSceneIsMended) {
    // The scene is broken before the new engine starts, so its first load already fails.
    Write("scenes/watched.json", R"({"objects": [{"name": "Box", "components": [{"type": "NoSuchThing"}]}]})");
    // The old watch must be gone before emplace destroys the engine it refers to.
    watch_.reset();
    engine_.emplace(EngineOptions{.assetsDir = root_, .dataDir = root_ / "data"});
    // Here the watch is made before any scene has loaded; it knows the scene by the name it is
    // given.
    watch_.emplace(*engine_, "watched");
    EXPECT_FALSE(engine_->LoadScene("watched"));
    Write("scenes/watched.json", kScene);
    EXPECT_NE(Check().find("runner: reloaded scenes/watched.json"), std::string::npos);
    EXPECT_EQ(engine_->world().activeScene().name(), "watched");
    EXPECT_NE(Find("Marker"), nullptr);
}

} // namespace

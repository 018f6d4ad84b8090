// The store as a scene service: bound as its interface, loaded in its created hook before any start
// hook reads a value.
#include "framework/data/DataMainManager.h"
#include "platform/app/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace Groundwork;

class LevelReader : public eng::Component {
public:
    IDataMainManager* dataMainManager = nullptr;
    int levelAtStart = -1;
    void Inject(eng::Injector& in) override { in(dataMainManager); }
    void Start() override { levelAtStart = std::get<int32_t>(*dataMainManager->GetDataMain(DataMainPeremen::nLevel)); }
};

TEST(DataMainService, LoadsSavedValuesBeforeAnyStartHook) {
    auto dir = std::filesystem::temp_directory_path() / ("gw-data-service-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        DataMainManager writer(dir.string());
        writer.Load();
        writer.SetDataMain(DataMainPeremen::nLevel, int32_t{7}, true);
    }
    auto& registry = eng::ComponentRegistry::Global();
    RegisterDataComponents(registry);
    registry.Register<LevelReader>("LevelReader");

    eng::EngineOptions options;
    options.assetsDir = dir;
    options.dataDir = dir;
    eng::Engine engine(options);
    std::string err;
    // The reader comes first in the hierarchy: the value must still be loaded before its Start.
    ASSERT_TRUE(engine.LoadSceneDocument(nlohmann::json::parse(R"({"objects": [
        {"name": "Reader", "components": [{"type": "LevelReader"}]},
        {"name": "Data", "components": [{"type": "DataMainManager"}]}]})"),
                                         "scenes/data.json", "data", &err))
        << err;
    eng::HeadlessDriver(engine).Step();
    EXPECT_EQ(engine.world().Find("Reader")->GetComponent<LevelReader>()->levelAtStart, 7);
    std::filesystem::remove_all(dir);
}

} // namespace

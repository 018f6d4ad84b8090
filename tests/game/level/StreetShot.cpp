// street_shot: the street scene in a window, optionally with things broken so their debris shows.
//   street_shot [--screenshot FILE] [--screenshot-frame N] [--move | --break]
// With --move, at frame 10 the player is put at z 12; --break does the same, then eats or crushes a
// car, a house, a lamp, a ball, a bottle, a bin, a hydrant, a can and the tyres.
#include "apps/runner/Modules.h"
#include "framework/core/Rand.h"
#include "game/flow/GameManager.h"
#include "game/level/ObjSubject.h"
#include "game/level/Subject.h"
#include "game/player/PL_Main.h"
#include "platform/app/WindowDriver.h"
#include "platform/math/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/World.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class StreetBreaker : public eng::Component {
public:
    bool breakThings = false;
    void Update() override {
        if (++frame != 10) return;
        eng::World& w = scene().world();
        auto* player = w.FindObjectOfType<Runner::PL_Main>();
        if (!player) return;
        player->transform().SetPosition({0, 0, 12});
        if (!breakThings) return;
        const float size = player->sizePlayer;
        player->sizePlayer = 5;
        for (const char* name : {"Game/Subjects/Car1", "Game/Subjects/House2", "Game/Subjects/Ball1",
                                 "Game/Subjects/Bottle1", "Game/Subjects/Bin1", "Game/Subjects/Tyres1",
                                 "Game/Subjects/Hydrant1", "Game/Subjects/Cola1"})
            if (eng::GameObject* go = w.Find(name))
                if (auto* s = go->GetComponent<Runner::Subject>()) s->Del(true);
        if (eng::GameObject* lamp = w.Find("Game/Lamp1"))
            if (auto* o = lamp->GetComponent<Runner::ObjSubject>()) o->Del();
        player->sizePlayer = size;
    }
    int frame = 0;
};

} // namespace

int main(int argc, char** argv) {
    std::string shot;
    long long shotFrame = 60;
    bool breakThings = false, move = false;
    for (int i = 1; i < argc; ++i) {
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (!std::strcmp(argv[i], "--screenshot")) shot = next();
        else if (!std::strcmp(argv[i], "--screenshot-frame")) shotFrame = std::atoll(next());
        else if (!std::strcmp(argv[i], "--break")) breakThings = move = true;
        else if (!std::strcmp(argv[i], "--move")) move = true;
        else {
            std::fprintf(stderr, "street_shot: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Seeded, so two shots differ only by what the options do.
    Groundwork::Rand::Seed(1);
    eng::Random::Shared().Seed(1);
    RegisterAllComponents();
    eng::EngineOptions options;
    options.loadProjectContext = false;
    eng::Engine engine(options);
    eng::RenderSystem render(engine);
    eng::PhysicsWorld physics(engine);
    std::string error;
    const std::string file = eng::Assets::SceneFile("street");
    if (!engine.LoadSceneDocument(engine.assets().ReadJson(file), file, "street", &error)) {
        std::fprintf(stderr, "street_shot: %s\n", error.c_str());
        return 1;
    }
    if (move) {
        eng::GameObject* go = engine.world().activeScene().CreateGameObject("Breaker");
        go->AddComponent<StreetBreaker>()->breakThings = breakThings;
        engine.world().StartLifecycle({go});
    }
    return eng::RunInWindow(engine, shotFrame + 1, shot, shotFrame, "street_shot");
}

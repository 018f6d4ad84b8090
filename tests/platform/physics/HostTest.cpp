// The physics world on a host that is not the engine (this program links no engine).
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/StandaloneHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace eng;

// Gives the physics world a bare host whose assets folder holds a physics.json, then follows one
// falling box. The world registers with the host on construction and leaves on destruction, so the
// inner scope must end while the host still lives for the null check to mean anything.
TEST(PhysicsHost, AttachesToTheHostTakesItsSettingsAndDetaches) {
    const auto root = std::filesystem::temp_directory_path() / ("gw-physics-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::ofstream(root / "physics.json") << R"({"gravity": [0, -20, 0]})";
    // The settings are static and outlive any world. Clearing them here and again at the end keeps
    // gravity of -20 from reaching other tests in the process.
    Physics::ResetSettings();
    {
        hosttest::StandaloneHost host(root);
        {
            PhysicsWorld physics(host);
            EXPECT_EQ(host.physics(), &physics);
            EXPECT_FLOAT_EQ(Physics::gravity().y, -20) << "physics.json from the host's assets folder";
            GameObject* box = host.world().activeScene().CreateGameObject("Box");
            box->AddComponent<BoxCollider>();
            box->AddComponent<Rigidbody>();
            host.world().StartLifecycle({box});
            host.Frame(10);
            // Ten steps of 0.02 s falling at 20 units/s^2: 0.02 * 0.4 * (1 + ... + 10).
            EXPECT_NEAR(box->transform().position().y, -0.44f, 0.02f);
        }
        EXPECT_EQ(host.physics(), nullptr) << "a world that goes leaves the host's step";
    }
    Physics::ResetSettings();
    std::filesystem::remove_all(root);
}

} // namespace

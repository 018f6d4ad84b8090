/*
 * Gives physics tests a headless engine, a physics world on top of it and a temporary assets
 * folder, plus builders for boxes and a component that logs trigger and collision callbacks. A
 * test makes an object with Make, adds and configures its components, and starts it with Go;
 * StaticBox and DynamicBox do all of that in one call. Steps then advances the engine, and a
 * Recorder holds what its object was told. The physics settings outlive a single world, so they
 * are reset before an engine is built and again after it is torn down.
 */
#pragma once
// A headless engine with a physics world, and small builders for test scenes.
#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace physicstest {

using namespace eng;

// A throwaway assets folder with the files a test writes.
class TempAssets {
public:
    // The process id keeps the folders of test programs running side by side apart, and the
    // counter does so within one process: the first folder of process 512 ends in 512-1, the next
    // in 512-2.
    TempAssets() {
        static int n = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("gw-physics-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        // With an error code, remove_all reports a failure without throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path Write(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the path is returned.
        std::ofstream(p) << text;
        return p;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Records the physics callbacks its object receives, as "enter:Other", "exit:Other", "hit:Other".
class Recorder : public Component {
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        events.push_back("enter:" + other.gameObject().name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { events.push_back("exit:" + other.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit:" + c.gameObject->name());
        collisions.push_back(c);
    }
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() { Restart(); }
    // A fresh engine and world with the default settings, as a test starts with.
    void Restart() {
        // The physics world was built on a reference to the engine, so it goes first.
        physics.reset();
        engine.reset();
        Physics::ResetSettings();
        EngineOptions o;
        o.assetsDir = assets.root();
        o.dataDir = assets.root() / "data";
        engine = std::make_unique<Engine>(o);
        physics = std::make_unique<PhysicsWorld>(*engine);
    }
    ~PhysicsFixture() override {
        physics.reset();
        engine.reset();
        Physics::ResetSettings();
    }

    // An object that is not live yet; Go() starts it.
    GameObject* Make(const std::string& name, const Vector3& pos = {}, Transform* parent = nullptr) {
        GameObject* go = engine->world().activeScene().CreateGameObject(name, parent);
        go->transform().SetPosition(pos);
        return go;
    }
    GameObject* Go(GameObject* go) {
        engine->world().StartLifecycle({go});
        return go;
    }
    // A live static box.
    GameObject* StaticBox(const std::string& name, const Vector3& pos, const Vector3& size, int layer = 0,
                          bool trigger = false) {
        GameObject* go = Make(name, pos);
        auto* c = go->AddComponent<BoxCollider>();
        // Size, trigger flag and layer are set before Go, so the box starts with its final values.
        c->size = size;
        c->isTrigger = trigger;
        go->SetLayer(layer);
        return Go(go);
    }
    // Centre -0.5 plus half the height of 1 puts the top face at y = 0.
    GameObject* Ground() { return StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
    // A live dynamic unit box.
    Rigidbody* DynamicBox(const std::string& name, const Vector3& pos, int layer = 0) {
        GameObject* go = Make(name, pos);
        go->AddComponent<BoxCollider>();
        auto* rb = go->AddComponent<Rigidbody>();
        go->SetLayer(layer);
        Go(go);
        return rb;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(0.02f);
    }

    // Members are destroyed in reverse order, so the folder outlives the engine that was given its
    // path.
    TempAssets assets;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PhysicsWorld> physics;
};

} // namespace physicstest

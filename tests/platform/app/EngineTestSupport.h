/*
 * Gives engine tests small components, a shared trace and a temporary assets folder.
 * RegisterTestComponents makes the components known by name; their values then come in through
 * Fields and their services through Inject. Greeter and PoolInstaller do the binding, and the
 * components with an Inject method receive the results. Tracer, GreeterFarewell and PoolItem
 * append to the one list behind Trace(), so the order of hooks can be compared across objects.
 */
#pragma once
// Components and helpers shared by the engine tests.
#include "platform/app/Headless.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace enginetest {

using namespace eng;

// The list is a static local of an inline function, so every source file that includes this header
// shares it. Lines stay until a test clears them, which the returned reference allows.
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// Records every hook with its label.
class Tracer : public Component {
public:
    std::string label = "?";
    bool traceUpdate = true;
    void Fields(FieldVisitor& f) override {
        f("label", label);
        f("traceUpdate", traceUpdate);
    }
    void Awake() override { Trace().push_back(label + ".Awake"); }
    void OnEnable() override { Trace().push_back(label + ".OnEnable"); }
    void OnDisable() override { Trace().push_back(label + ".OnDisable"); }
    void Start() override { Trace().push_back(label + ".Start"); }
    void Update() override {
        // Turning traceUpdate off drops only the per-frame lines; the other hooks are still
        // recorded.
        if (traceUpdate) Trace().push_back(label + ".Update");
    }
    void OnDestroy() override { Trace().push_back(label + ".OnDestroy"); }
};

// A service-like installer and its consumer, for context tests.
class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greeting() const = 0;
};

class Greeter : public Installer, public IGreeter {
public:
    std::string text;
    void Fields(FieldVisitor& f) override { f("text", text); }
    // Binds this very component, not a copy, so Greeting() returns whatever text holds at the time
    // of the call.
    void InstallBindings(Container& c) override { c.Bind<IGreeter>().FromInstance(this); }
    std::string Greeting() const override { return text; }
};

class GreeterUser : public Component {
public:
    IGreeter* greeter = nullptr;
    void Inject(Injector& in) override { in(greeter); }
};

// Talks to its service while being disabled, as components leaving observer lists do.
class GreeterFarewell : public Component {
public:
    IGreeter* greeter = nullptr;
    void Inject(Injector& in) override { in(greeter); }
    // There is no null check: greeter must have been injected, and the Greeter must still be alive
    // when this component is disabled, teardown included.
    void OnDisable() override { Trace().push_back("farewell from " + greeter->Greeting()); }
};

// Covers plain values, references, a list of references and a prefab in one component. A field the
// visitor leaves alone keeps its initializer, such as speed 1 or a white tint.
class Holder : public Component {
public:
    Ref<Tracer> tracer;
    Ref<GameObject> object;
    Ref<Transform> where;
    std::vector<Ref<Tracer>> list;
    float speed = 1;
    int count = 0;
    Vector3 offset;
    Color tint = Color::white();
    Prefab spawn;
    void Fields(FieldVisitor& f) override {
        f("tracer", tracer);
        f("object", object);
        f("where", where);
        f("list", list);
        f("speed", speed);
        f("count", count);
        f("offset", offset);
        f("tint", tint);
        f("spawn", spawn);
    }
};

// A component whose field names clash with the keys of a component description.
class Kind : public Component {
public:
    std::string type = "plain";
    bool enabled_ = true;
    void Fields(FieldVisitor& f) override {
        f("type", type);
        f("enabled", enabled_);
    }
};

// A pooled thing that logs its pool hooks with its activation state at that moment.
class PoolItem : public Component, public IPoolable<> {
public:
    IMemoryPool* pool = nullptr;
    IGreeter* greeter = nullptr; // the context it was injected from, when that binds one
    void Inject(Injector& in) override { in.Optional(greeter); }
    // Keeps the pool the item came from; the pointer is valid only between spawning and
    // despawning, as OnDespawned sets it back to null.
    void OnSpawned(IMemoryPool* p) override {
        pool = p;
        Trace().push_back(std::string("spawned active=") + (gameObject().activeInHierarchy() ? "1" : "0"));
    }
    void OnDespawned() override {
        Trace().push_back(std::string("despawned active=") + (gameObject().activeInHierarchy() ? "1" : "0"));
        pool = nullptr;
    }
    class Factory : public PlaceholderFactory<PoolItem> {};
};

class PoolInstaller : public Installer {
public:
    int poolSize = 2;
    Prefab PrefabItem;
    void Fields(FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabItem", PrefabItem);
    }
    void InstallBindings(Container& c) override {
        // poolSize and PrefabItem are read here, so Fields must have filled them in before the
        // bindings are installed.
        BindFactoryPool<PoolItem::Factory>(c, "", poolSize, PrefabItem, &transform());
    }
};

class PoolUser : public Component {
public:
    PoolItem::Factory* factory = nullptr;
    void Inject(Injector& in) override { in(factory); }
};

// A new component in this header needs its own line here before it can be created by name.
inline void RegisterTestComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Tracer>("Tracer");
    r.Register<Greeter>("Greeter");
    r.Register<GreeterUser>("GreeterUser");
    r.Register<Holder>("Holder");
    r.Register<GreeterFarewell>("GreeterFarewell");
    r.Register<Kind>("Kind");
    r.Register<PoolItem>("PoolItem");
    r.Register<PoolInstaller>("PoolInstaller");
    r.Register<PoolUser>("PoolUser");
}

// A throwaway assets folder with the files a test writes.
class TempAssets {
public:
    TempAssets() {
        static int n = 0;
        // The process id keeps parallel test runs apart and the counter separates folders within
        // one run: process 4242 gets gw-assets-4242-1, then gw-assets-4242-2.
        root_ = std::filesystem::temp_directory_path() /
                ("gw-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the test program.
        std::filesystem::remove_all(root_, ec);
    }
    // Creates missing parent folders and replaces an existing file. The path must be relative,
    // because joining an absolute one would discard root_. The temporary stream closes at the end
    // of its statement, so the text is written out before the call returns.
    void Write(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace enginetest

// The scene's journal of objects given components or tags, or moved into it: what each change
// notes, in which scene, and how far back a reader can catch up.
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// An empty component: what matters to the journal is that it was added, not what it does.
struct Marker final : eng::Component {};

// `world` is declared first because the initialisers below it create objects in its active scene;
// `child` likewise needs `a` to exist already.
struct Objects {
    eng::World world;
    eng::GameObject* a = world.activeScene().CreateGameObject("a");
    eng::GameObject* b = world.activeScene().CreateGameObject("b");
    eng::GameObject* child = world.activeScene().CreateGameObject("child", &a->transform());

    // An id that is none of the three gives "?", which makes a stray note visible in the compared
    // string.
    std::string NameOf(eng::ObjectId id) const {
        for (const eng::GameObject* go : {a, b, child})
            if (go->id() == id) return go->name();
        return "?";
    }
};

// The names noted in `scene` since `since`, in order.
std::string Noted(const Objects& o, const eng::Scene& scene, uint64_t since) {
    std::string out;
    const bool reached = scene.ForEachCarriedChangeSince(since, [&](eng::ObjectId id) {
        out += (out.empty() ? "" : " ") + o.NameOf(id);
    });
    // Keeps a refusal apart from an empty answer: "" says the reader is up to date.
    return reached ? out : "<out of reach>";
}

struct JournalCase {
    const char* name;
    std::function<void(Objects&)> change;
    bool inPersistent; // where the notes are expected
    const char* noted;
};

TEST(SceneJournal, NotesWhatIsGivenComponentsOrTagsOrMovedIn) {
    // A note is folded away if the same object was noted just before it, so a, a gives "a" while
    // a, b, a stays whole. Setting the tag an object already has notes nothing, and neither does
    // creating a bare object.
    const JournalCase cases[] = {
        {"a component", [](Objects& o) { o.a->AddComponent<Marker>(); }, false, "a"},
        {"components one after another, once",
         [](Objects& o) {
             o.a->AddComponent<Marker>();
             o.a->AddComponent<Marker>();
         },
         false, "a"},
        {"interleaved objects, each time",
         [](Objects& o) {
             o.a->AddComponent<Marker>();
             o.b->AddComponent<Marker>();
             o.a->AddComponent<Marker>();
         },
         false, "a b a"},
        {"another tag", [](Objects& o) { o.child->SetTag("Enemy"); }, false, "child"},
        {"the same tag again", [](Objects& o) { o.a->SetTag("Untagged"); }, false, ""},
        {"a bare new object", [](Objects& o) { o.world.activeScene().CreateGameObject("c"); }, false, ""},
        {"a subtree moved to the persistent scene", [](Objects& o) { o.world.DontDestroyOnLoad(*o.child); }, true,
         "a child"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Objects o;
        const eng::Scene& scene = c.inPersistent ? o.world.persistentScene() : o.world.activeScene();
        const eng::Scene& other = c.inPersistent ? o.world.activeScene() : o.world.persistentScene();
        // Both counts are taken before the change, so each scene is asked only about what the
        // change itself caused.
        const uint64_t before = scene.carriedChanges(), otherBefore = other.carriedChanges();
        c.change(o);
        EXPECT_EQ(Noted(o, scene, before), c.noted);
        EXPECT_EQ(Noted(o, other, otherBefore), "");
    }
}

TEST(SceneJournal, AReaderTooFarBehindOrFromElsewhereIsToldSo) {
    Objects o;
    const eng::Scene& scene = o.world.activeScene();
    // Even steps add to `a` and odd ones to `b`, so each add leaves its own note and the journal
    // grows past what it can replay from zero.
    for (int i = 0; i < 5000; ++i) (i % 2 ? o.b : o.a)->AddComponent<Marker>();
    const uint64_t now = scene.carriedChanges();
    EXPECT_EQ(Noted(o, scene, 0), "<out of reach>");
    EXPECT_EQ(Noted(o, scene, now + 1), "<out of reach>") << "a count this scene never had";
    // Both scenes belong to one world, yet a count taken from one is refused by the other, so a
    // reader that mixes them up learns of it.
    EXPECT_EQ(Noted(o, scene, o.world.persistentScene().carriedChanges()), "<out of reach>")
        << "another scene's count";
    eng::World later;
    EXPECT_EQ(Noted(o, later.activeScene(), now), "<out of reach>") << "a count of a scene before it";
    // Three notes back from i = 4999 covers 4997 (b), 4998 (a) and 4999 (b).
    EXPECT_EQ(Noted(o, scene, now - 3), "b a b");
    EXPECT_EQ(Noted(o, scene, now), "");
}

} // namespace

// What the scene layer tells caches about changes: the scene's journal of objects given components
// or tags, or moved into it (what each change notes, in which scene, how far back a reader can
// catch up), and the count of changes to which components lie in a subtree.
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Has no hooks of its own, so adding one changes nothing except which components its object has.
struct Marker final : eng::Component {};

// Each case builds its own, so no note or count from one case reaches the next. The order of the
// members matters: `world` must exist before the objects are made in it, and `a` before `child`,
// which is parented to it.
struct Objects {
    eng::World world;
    eng::GameObject* a = world.activeScene().CreateGameObject("a");
    eng::GameObject* b = world.activeScene().CreateGameObject("b");
    eng::GameObject* child = world.activeScene().CreateGameObject("child", &a->transform());

    // Answers "?" for an id outside the three, so an unexpected note, say for an object a case
    // made itself, shows up as a failed comparison.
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
    // The two results differ: an empty string means the reader caught up and found nothing, while
    // the marker means the scene could not replay from that count.
    return reached ? out : "<out of reach>";
}

struct JournalCase {
    const char* name;
    std::function<void(Objects&)> change;
    bool inPersistent; // where the notes are expected
    const char* noted;
};

TEST(SceneJournal, NotesWhatIsGivenComponentsOrTagsOrMovedIn) {
    // Two adds in a row to `a` read "a", but a, b, a reads "a b a": a repeat is dropped when it
    // follows its own note directly, not when another object's note lies between. Moving `child`
    // takes its root `a` along, and the parent is noted first.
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
        // Read after the objects are built, so their creation is not mistaken for the change under
        // test.
        const uint64_t before = scene.carriedChanges(), otherBefore = other.carriedChanges();
        c.change(o);
        EXPECT_EQ(Noted(o, scene, before), c.noted);
        // The scene not expected to hold the notes must have gained none.
        EXPECT_EQ(Noted(o, other, otherBefore), "");
    }
}

TEST(SceneJournal, AReaderTooFarBehindOrFromElsewhereIsToldSo) {
    Objects o;
    const eng::Scene& scene = o.world.activeScene();
    // Alternating a and b keeps neighbouring notes different, so none of the adds is folded into
    // the one before it.
    for (int i = 0; i < 5000; ++i) (i % 2 ? o.b : o.a)->AddComponent<Marker>();
    const uint64_t now = scene.carriedChanges();
    EXPECT_EQ(Noted(o, scene, 0), "<out of reach>");
    EXPECT_EQ(Noted(o, scene, now + 1), "<out of reach>") << "a count this scene never had";
    EXPECT_EQ(Noted(o, scene, o.world.persistentScene().carriedChanges()), "<out of reach>")
        << "another scene's count";
    // Built after `now` was read, so its scene is the younger one; an older scene's count must not
    // pass for one of its own.
    eng::World later;
    EXPECT_EQ(Noted(o, later.activeScene(), now), "<out of reach>") << "a count of a scene before it";
    // The last adds are i = 4997, 4998 and 4999, which is odd, even, odd: b, a, b.
    EXPECT_EQ(Noted(o, scene, now - 3), "b a b");
    EXPECT_EQ(Noted(o, scene, now), "");
}

struct HierarchyCase {
    const char* name;
    std::function<void(Objects&)> change;
    // Whether the count has to move at all; by how much is left open.
    bool counts;
};

TEST(HierarchyChanges, CountWhatChangesTheComponentsOfASubtreeAndNothingElse) {
    const HierarchyCase cases[] = {
        {"switched off", [](Objects& o) { o.child->SetActive(false); }, true},
        {"re-parented", [](Objects& o) { o.child->transform().SetParent(&o.b->transform()); }, true},
        {"made a root", [](Objects& o) { o.child->transform().SetParent(nullptr); }, true},
        {"given a component", [](Objects& o) { o.b->AddComponent<Marker>(); }, true},
        {"a component destroyed",
         [](Objects& o) {
             // Destroying a component is deferred to the end of the frame. The add alone would
             // satisfy the outer check, so the count is read again here to show that the removal
             // moves it too.
             o.world.Destroy(o.child->AddComponent<Marker>());
             const uint64_t before = eng::GameObject::hierarchyChanges();
             o.world.EndOfFrame();
             EXPECT_NE(eng::GameObject::hierarchyChanges(), before) << "when it goes, not only when it came";
         },
         true},
        {"an object destroyed", [](Objects& o) { o.world.DestroyImmediate(o.b); }, true},
        {"moved, turned and scaled",
         [](Objects& o) {
             o.a->transform().SetPosition({1, 2, 3});
             o.a->transform().SetLocalScale({2, 2, 2});
             o.child->transform().SetLocalEulerAngles({0, 90, 0});
         },
         false},
        {"tagged and layered",
         [](Objects& o) {
             o.a->SetTag("Enemy");
             o.a->SetLayer(3);
         },
         false},
        {"switched on while on", [](Objects& o) { o.a->SetActive(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Objects o;
        // The count is static, shared by all worlds, and so has no fixed starting value; it is
        // read once the objects stand and compared for a difference only.
        const uint64_t before = eng::GameObject::hierarchyChanges();
        c.change(o);
        EXPECT_EQ(eng::GameObject::hierarchyChanges() != before, c.counts);
    }
}

} // namespace

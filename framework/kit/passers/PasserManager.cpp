/*
 * Sends pooled figures running from zone to zone or wandering inside a walk zone, and turns those
 * caught in a blast into fly-offs paid for in coins. A zone's trigger asks the manager for passers
 * and gives each one a route; from then on Do moves it a step per update. Every way out ends in
 * Passer::Dispose, whether the figure reached an end zone, went unseen or was blown up. The pool
 * pointer, set on spawn and cleared on despawn, tells whether a passer is out, and the steps
 * around Dispose depend on it.
 */
#include "framework/kit/passers/PasserManager.h"

#include "framework/core/Rand.h"
#include "platform/app/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

namespace {

// An instance of prefab under parent, injected and started.
eng::GameObject* Place(const eng::Prefab& prefab, eng::Transform* parent) {
    return eng::Engine::Current().Instantiate(prefab, parent, true);
}

const int kStand = eng::Animator::StringToHash("Stand");
const int kWalk = eng::Animator::StringToHash("Walk");
const int kWalkShit = eng::Animator::StringToHash("WalkShit");
const int kRun = eng::Animator::StringToHash("Run");
const int kToBegin = eng::Animator::StringToHash("toBegin");

// x, then z, inside [min, max] on the ground.
eng::Vector3 RanInside(eng::Vector3 min, eng::Vector3 max) {
    // Drawing into named locals fixes the order, x before z, so the same random sequence gives the
    // same point. Height is always world y = 0, whatever the zone's own height.
    const float x = Rand::Float(min.x, max.x);
    const float z = Rand::Float(min.z, max.z);
    return {x, 0, z};
}

} // namespace

// A finite date well in the past: the zones subtract it from now, which could overflow with
// TimePoint::min(), and the gap far exceeds SEC_BETTWIN_CREATE, so a zone's first trigger may
// spawn.
PasserClock::TimePoint PasserClock::Never() {
    // 2001-01-01T00:00:00Z.
    return TimePoint(std::chrono::seconds(978307200));
}

// ---- Passer ----

void Passer::Awake() {
    // Looks, speeds and items are rolled here and not in OnSpawned, so a pooled passer keeps them
    // through its later outings.
    if (!ModelS.empty()) {
        const eng::Prefab& chosen = ModelS[static_cast<size_t>(Rand::Int(static_cast<int32_t>(ModelS.size())))];
        if (eng::GameObject* m = Place(chosen, &transform())) {
            m->transform().SetLocalPosition(eng::Vector3::zero());
            model = m;
            passer_animator = m->GetComponentInChildren<eng::Animator>(true);
        }
    }
    SPEED_RUN = Rand::Float(SPEED_RUN_MIN, SPEED_RUN_MAX);
    SPEED_WALK = Rand::Float(SPEED_WALK_MIN, SPEED_WALK_MAX);
    bonus = static_cast<Bonus>(Rand::Int(4));
    isBonusShit = Rand::Bool(50);
    eng::GameObject* m = model.get();
    // A model without the hand bones carries its items at its root.
    auto hand = [&](const char* path) -> eng::Transform* {
        if (!m) return &transform();
        eng::Transform* bone = m->transform().Find(path);
        return bone ? bone : &m->transform();
    };
    if (isBonusShit && PrefabBonusShit) {
        if (eng::GameObject* item = Place(PrefabBonusShit, hand(kLeftHand))) {
            BonusShit = item;
            auto* own = m ? m->GetComponentInChildren<eng::Renderer>(true) : nullptr;
            auto* r = item->GetComponentInChildren<eng::Renderer>(true);
            if (own && r && own->sharedMaterial()) r->SetSharedMaterial(own->sharedMaterial());
        }
    }
    // Null for Bonus::not_, which leaves the right hand empty. The prefab itself is tested too,
    // because its field may be unset.
    const eng::Prefab* right = bonus == Bonus::sword   ? &PrefabBonusSword
                               : bonus == Bonus::spear ? &PrefabBonusSpear
                               : bonus == Bonus::axe   ? &PrefabBonusAxe
                                                       : nullptr;
    if (right && *right) Bonus1 = Place(*right, hand(kRightHand));
    // Items start hidden and Walk is what shows them, so runners go without.
    ShowItems(false);
}

void Passer::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
}

void Passer::ShowItems(bool show) {
    if (eng::GameObject* b = Bonus1.get()) b->SetActive(show);
    if (eng::GameObject* b = BonusShit.get()) b->SetActive(show);
}

void Passer::OnSpawned(eng::IMemoryPool* from) {
    pool = from;
    home.Remember(transform());
}

void Passer::OnDespawned() {
    home.Return(transform());
    pool = nullptr;
}

// Clears the route and movement state before handing the passer back, so the next outing starts
// standing. Despawn comes last and only while pool is set; once OnDespawned has cleared it, a
// second Dispose does not return the passer twice.
void Passer::Dispose() {
    isDoingRun = isDoingWalk = false;
    doing = Doing::stand;
    pointFinish = eng::Vector3::zero();
    I_TO_ZonaPasser = nullptr;
    I_ZonaPasserWalk = nullptr;
    ShowItems(false);
    if (eng::Animator* a = passer_animator.get()) {
        a->SetInteger(kStand, 0);
        a->SetInteger(kWalk, 0);
        a->SetInteger(kRun, 0);
        a->SetTrigger(kToBegin);
    }
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

void Passer::Run(ZonaPasser* fromZP, ZonaPasser* toZP) {
    if (!fromZP || !toZP) return;
    I_TO_ZonaPasser = toZP;
    // Placed at a random point of the start zone at once; the target is a second random point, so
    // runners of one group spread out instead of following one line.
    transform().SetPosition(RanInside(fromZP->posMin, fromZP->posMax));
    pointFinish = RanInside(toZP->posMin, toZP->posMax);
    transform().LookAt(pointFinish);
    doing = Doing::run;
    isDoingRun = true;
    Anim();
}

void Passer::Walk(ZonaPasserWalk* ZPW) {
    if (!ZPW) return;
    I_ZonaPasserWalk = ZPW;
    transform().SetPosition(ZPW->Get_RanPosMir());
    pointFinish = ZPW->Get_RanPosMir();
    transform().LookAt(pointFinish);
    // Must be set before Anim, which picks the animation from it.
    doing = Doing::walk;
    isDoingWalk = true;
    Anim();
    ShowItems(true);
}

// Sets a random variant number for the current state. The number is drawn before the animator is
// tested, so a passer without an animator uses up the same random values as one with it.
void Passer::Anim() {
    eng::Animator* a = passer_animator.get();
    switch (doing) {
    case Doing::run: {
        const int v = Rand::Int(1, COUNT_ANIM_RUN + 1);
        if (a) a->SetInteger(kRun, v);
        break;
    }
    case Doing::walk:
        if (isBonusShit) {
            const int v = Rand::Int(1, COUNT_ANIM_WALKSHIT + 1);
            if (a) a->SetInteger(kWalkShit, v);
        } else {
            const int v = Rand::Int(1, COUNT_ANIM_WALK + 1);
            if (a) a->SetInteger(kWalk, v);
        }
        break;
    case Doing::stand: {
        const int v = Rand::Int(0, COUNT_ANIM_STAND + 1);
        if (a) a->SetInteger(kStand, v);
        break;
    }
    }
}

void Passer::Do(float) {
    const float dt = eng::Time::deltaTime();
    eng::Transform& t = transform();
    if (isDoingRun) {
        t.SetPosition(eng::Vector3::MoveTowards(t.position(), pointFinish, SPEED_RUN * dt));
        // Compares squared distance: 0.2 means within about 0.45 units of the target counts as
        // arrived.
        if ((t.position() - pointFinish).sqrMagnitude() >= 0.2f) return;
        ZonaPasser* zone = I_TO_ZonaPasser.get();
        if (!zone || zone->isZonaEnd) {
            Dispose();
            return;
        }
        // Uses the choice the zone stored earlier, without working it out again. Example: a runner
        // sent from A to B reaches B, reads B's friend C, and heads for a random point in C; if C
        // has no friends, it is returned there.
        ZonaPasser* next = zone->Best_ZonaPasser.get();
        if (!next) {
            Dispose();
            return;
        }
        pointFinish = RanInside(next->posMin, next->posMax);
        t.LookAt(pointFinish);
        I_TO_ZonaPasser = next;
    } else if (isDoingWalk) {
        t.SetPosition(eng::Vector3::MoveTowards(t.position(), pointFinish, SPEED_WALK * dt));
        if ((t.position() - pointFinish).sqrMagnitude() >= 0.1f) return;
        // A stroller has no end of its own: on arrival it draws another point in the same zone and
        // goes on until something else disposes of it.
        if (ZonaPasserWalk* zone = I_ZonaPasserWalk.get()) {
            pointFinish = zone->Get_RanPosMir();
            t.LookAt(pointFinish);
        }
    }
}

// ---- Passer_look ----

void Passer_look::OnEnable() {
    isVisible = false;
    isCanDel = false;
    StartWait(true);
}

void Passer_look::OnDisable() {
    isVisible = false;
    isCanDel = false;
    mySequence.Kill();
}

// Replaces any wait in progress. Only the first wait after enabling sets isCanDel, which gives a
// new passer its grace period. The callback holds a Ref, not a raw pointer, so it does nothing if
// the component is gone when it fires.
void Passer_look::StartWait(bool first) {
    mySequence.Kill();
    eng::Ref<Passer_look> self(this);
    mySequence = eng::Tweens::CreateSequence();
    mySequence.AppendInterval(SEC_FOR_DEL).AppendCallback([self, first] {
        Passer_look* me = self.get();
        if (!me) return;
        if (first) me->isCanDel = true;
        me->TryDel();
    });
    mySequence.SetTarget(static_cast<const eng::Object*>(this));
}

void Passer_look::OnBecameInvisible() {
    isVisible = false;
    // A wait already running will make the check when it ends, so a second one is not started.
    if (mySequence.IsActive()) return;
    StartWait(false);
}

// Does nothing while visible; the next OnBecameInvisible then starts a new wait. A passer that was
// never seen still counts as invisible, so the first wait returns it.
void Passer_look::TryDel() {
    if (!isCanDel || isVisible) return;
    mySequence.Kill();
    if (Passer* p = passer.get()) p->Dispose();
}

// ---- zones ----

void ZonaPasser::Inject(eng::Injector& in) { in(passerManager); }

void ZonaPasser::Awake() {
    LastCreatPasser = PasserClock::Never();
    if (auto* c = GetComponent<eng::Collider>()) {
        const eng::Bounds b = c->bounds();
        posMin = b.min();
        posMax = b.max();
    }
    // A zone without friends is a terminus: runners are returned there and it spawns none itself.
    isZonaEnd = FriendZonaPasser.empty();
}

ZonaPasser* ZonaPasser::Get_Best_ZonaPasser() {
    ZonaPasser* best = nullptr;
    // Below any real distance, so the first live friend wins even at distance 0. That also covers
    // a missing player, where every distance is 0. Ties keep the earlier friend: 12, 30, 30 picks
    // the second.
    float bestDistance = -1;
    const eng::Transform* player = transformPlayer.get();
    for (const auto& ref : FriendZonaPasser) {
        ZonaPasser* z = ref.get();
        if (!z) continue;
        const float d = player ? (z->transform().position() - player->position()).magnitude() : 0;
        if (d > bestDistance) {
            bestDistance = d;
            best = z;
        }
    }
    Best_ZonaPasser = best;
    return best;
}

void ZonaPasser::OnTriggerEnter(eng::Collider& other) {
    if (isZonaEnd || !other.CompareTag("PlayerZonaView")) return;
    const auto now = PasserClock::Now();
    if (now - LastCreatPasser < std::chrono::duration<float>(SEC_BETTWIN_CREATE)) return;
    CreatPasser();
    // Stamped even when the random group size came out as 0, so an empty draw also starts the
    // pause.
    LastCreatPasser = now;
}

void ZonaPasser::CreatPasser() {
    // Chosen afresh for each group, since the player has moved since the last one.
    ZonaPasser* toZP = Get_Best_ZonaPasser();
    const int32_t n = Rand::Int(10);
    for (int32_t i = 0; i < n; ++i)
        if (AbstractPasser* p = passerManager->Creat()) p->Run(this, toZP);
}

eng::Vector3 ZonaPasser::RanPos() const { return RanInside(posMin, posMax); }

void ZonaPasserWalk::Inject(eng::Injector& in) { in(passerManager); }

void ZonaPasserWalk::OnTriggerEnter(eng::Collider& other) {
    if (isZonaDead || !other.CompareTag("PlayerZonaView")) return;
    const auto now = PasserClock::Now();
    if (now - LastCreatPasser < std::chrono::duration<float>(SEC_BETTWIN_CREATE)) return;
    CreatPasser();
    LastCreatPasser = now;
}

// Reads localScale as side lengths centred on the position. With scale x = 4 and z = 10, the point
// lies up to 5 along forward and 2 along right, so a turned zone gives a turned rectangle.
eng::Vector3 ZonaPasserWalk::Get_RanPosMir() const {
    const eng::Transform& t = transform();
    const eng::Vector3 s = t.localScale();
    const float c = Rand::Float(-s.z / 2, s.z / 2);
    const float b = Rand::Float(-s.x / 2, s.x / 2);
    return t.position() + t.forward() * c + t.right() * b;
}

void ZonaPasserWalk::CreatPasser() {
    const int32_t n = Rand::Int(3);
    for (int32_t i = 0; i < n; ++i)
        if (AbstractPasser* p = passerManager->Creat()) p->Walk(this);
}

// ---- service ----

void PasserFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractPasser::Factory>(container, "", poolSize, PrefabPasser, &transform());
}

void PasserManager::Awake() {
    // BigBoom searches this one layer for passers and walk zones alike, so colliders of both must
    // be on it to be hit; tags then tell them apart.
    intMask_ZonaPasser = static_cast<int>(eng::Layers::Mask(eng::Layers::NameToLayer("ZonaPasser")));
    RaycastHitS.assign(kHits, eng::RaycastHit{});
}

AbstractPasser* PasserManager::Creat() {
    AbstractPasser* p = passerFactory->Create();
    if (p) ListPasser.insert(p);
    return p;
}

void PasserManager::Del(AbstractPasser* passer) {
    // Erasing first doubles as the membership test: an unknown pointer is never dereferenced.
    if (!ListPasser.erase(passer)) return;
    passer->Dispose();
}

void PasserManager::BigBoom(eng::Vector3 posMir) {
    if (RaycastHitS.size() < static_cast<size_t>(kHits)) RaycastHitS.assign(kHits, eng::RaycastHit{});
    // With cast length 0 the sphere stays at posMir. The buffer limits one blast to kHits
    // colliders.
    const int n = eng::Physics::SphereCastNonAlloc(posMir, RARIUS_VZRIVA, eng::Vector3::up(), RaycastHitS, 0,
                                                   intMask_ZonaPasser);
    int32_t count = 0;
    for (int i = 0; i < n; ++i) {
        eng::Collider* c = RaycastHitS[static_cast<size_t>(i)].collider.get();
        if (!c) continue;
        eng::GameObject& go = c->gameObject();
        if (go.CompareTag("Passer")) {
            auto* passer = go.GetComponentInParent<AbstractPasser>();
            // A passer with two colliders in range goes once.
            if (!passer || !passer->isOut()) continue;
            // Copied before Dispose, which sends the passer home and may move it. The difference
            // points away from the blast: from (0,0,0) to a passer at (3,0,4) it is (3,0,4).
            const eng::Vector3 q = passer->transform().position();
            passer->Dispose();
            deadManager->Creat(q, q - posMir);
            ++count;
        } else if (go.CompareTag("ZonaPasserWalk")) {
            // Stops further spawning in this zone; strollers already out keep wandering.
            if (auto* zone = go.GetComponent<ZonaPasserWalk>()) zone->isZonaDead = true;
        }
    }
    if (count == 0) return;
    eng::Ref<PasserManager> self(this);
    // The coins are added when the callback runs, not here. It captures count by value and the
    // manager through a Ref, because this call may be long over by then.
    winCoinManager->ShowWinCoin(posMir, count, [self, count] {
        if (PasserManager* me = self.get())
            me->dataMainManager->PlusDataMain(DataMainPeremen::countCoin, count, true);
    });
}

} // namespace Groundwork

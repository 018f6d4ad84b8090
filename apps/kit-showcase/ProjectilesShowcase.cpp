/*
 * Plays the target range from frame updates: the turret turns its head and calls Fire on one gun
 * at a time, the guns pass shots to their bullet managers and sweep up old bullets, and knocked
 * targets go home after a delay. Each of these timers is private to its component and advances by
 * the update's time step.
 */
#include "apps/kit-showcase/ProjectilesShowcase.h"

#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

#include <cmath>
#include <string>

namespace showcase {

// ---- ShowcaseGun ----

void ShowcaseGun::Fire(eng::Vector3 at) {
    const eng::Transform* m = muzzle.get();
    bulletManager->Shot(m ? m->position() : transform().position(), at, nullptr);
}

void ShowcaseGun::Do(float timeDelta) {
    // Only this gun's manager knows its bullets; the others' are skipped.
    auto* manager = dynamic_cast<Groundwork::BulletManager*>(bulletManager);
    if (!manager) return;
    for (Groundwork::AbstractBullet* b :
         gameObject().scene().world().FindObjectsOfType<Groundwork::AbstractBullet>()) {
        if (!manager->IsInFlight(b)) continue;
        // A bullet seen for the first time is inserted here with age 0.
        float& a = age[b];
        a += timeDelta;
        if (a > maxLife) manager->DelBullet(b);
    }
    // Forgets bullets that have left flight, so one fired again after that ages from zero; erase
    // returns the next iterator, which keeps the loop valid.
    for (auto it = age.begin(); it != age.end();)
        it = manager->IsInFlight(it->first) ? std::next(it) : age.erase(it);
}

// ---- ShowcaseTurret ----

void ShowcaseTurret::Do(float timeDelta) {
    if (targets.empty() || guns.empty()) return;
    eng::Transform* aim = targets[target % targets.size()].get();
    // An empty target slot costs one frame and fires nothing.
    if (!aim) {
        target = (target + 1) % targets.size();
        return;
    }
    if (eng::Transform* h = head.get()) {
        eng::Vector3 d = aim->position() - h->position();
        // Flattening the direction keeps the head upright; a target straight above or below leaves
        // it unturned.
        d.y = 0;
        if (d.sqrMagnitude() > 1e-6f) {
            const eng::Quaternion want = eng::Quaternion::LookRotation(d);
            h->SetRotation(eng::Quaternion::RotateTowards(h->rotation(), want, turnSpeed * timeDelta));
        }
    }
    // The shot does not wait for the head to finish turning, as Fire is given the target's
    // position.
    wait -= timeDelta;
    if (wait > 0) return;
    wait = interval;
    if (ShowcaseGun* g = guns[gun % guns.size()].get()) g->Fire(aim->position());
    // With four guns a volley ends when `gun` reaches 4, 8 and so on; an empty gun slot still uses
    // its turn. The target then changes and the pause doubles, from 0.35 to 0.7 seconds by
    // default.
    if (++gun % guns.size() == 0) {
        if (const eng::Transform* m = boltMuzzle.get()) bullet2Manager->Shot(m->position(), aim->position());
        eng::Log::Info("projectiles: volley of " + std::to_string(guns.size()) + " and a bolt at '" +
                       aim->gameObject().name() + "'");
        target = (target + 1) % targets.size();
        wait = interval * 2;
    }
}

// ---- ShowcaseTargetReset ----

void ShowcaseTargetReset::Start() {
    AbstractBehaviour::Start();
    body = GetComponent<eng::Rigidbody>();
    homePos = transform().position();
    homeRot = transform().rotation();
}

void ShowcaseTargetReset::Do(float timeDelta) {
    // The timer stands still while the body is kinematic, so `away` adds up only the time spent
    // knocked loose.
    if (!body || body->isKinematic) return;
    away += timeDelta;
    if (away < after) return;
    away = 0;
    body->isKinematic = true;
    body->SetVelocity(eng::Vector3::zero());
    body->SetAngularVelocity(eng::Vector3::zero());
    transform().SetPositionAndRotation(homePos, homeRot);
    eng::Log::Info("projectiles: '" + gameObject().name() + "' was knocked away and is back in place");
}

// ---- ShowcaseTorches ----

void ShowcaseTorches::Start() {
    AbstractBehaviour::Start();
    for (eng::Transform* t : transform().children()) fireStandManager->FireStand(t->position());
}

void RegisterProjectilesShowcase(eng::ComponentRegistry& registry) {
    registry.Register<ShowcaseGun>("ShowcaseGun");
    registry.Register<ShowcaseTurret>("ShowcaseTurret");
    registry.Register<ShowcaseTargetReset>("ShowcaseTargetReset");
    registry.Register<ShowcaseTorches>("ShowcaseTorches");
}

} // namespace showcase

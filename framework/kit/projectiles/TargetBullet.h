#pragma once
// The two target behaviours: one that only answers, and one that is knocked away by what it accepts.
#include "framework/kit/projectiles/IBulletManager.h"

namespace eng {
class Rigidbody;
}

namespace Groundwork {

class TargetBullet : public AbstractBehaviour, public ITargetBullet {
public:
    WhereTargetBullet whereTargetBullet = WhereTargetBullet::not_;

    void Fields(eng::FieldVisitor& f) override { f("whereTargetBullet", whereTargetBullet); }
    WhereTargetBullet GetWhereTargetBullet() override { return whereTargetBullet; }
    void BulletGoal(eng::Vector3, AbstractBullet*) override {}
};

// Knocked away from the bullet: its own body turns dynamic and takes an impulse of SilaFly along
// the line from the bullet to it.
class TargetBullet_fly : public AbstractBehaviour, public ITargetBullet {
public:
    WhereTargetBullet whereTargetBullet = WhereTargetBullet::not_;
    float SilaFly = 10;
    eng::Rigidbody* _rigidbody = nullptr;

    void Fields(eng::FieldVisitor& f) override {
        f("whereTargetBullet", whereTargetBullet);
        f("SilaFly", SilaFly);
    }
    void Awake() override;
    WhereTargetBullet GetWhereTargetBullet() override { return whereTargetBullet; }
    void BulletGoal(eng::Vector3 posBullet, AbstractBullet* bullet) override;
};

} // namespace Groundwork

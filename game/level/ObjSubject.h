#pragma once
// Obstacles that break only under a blob big enough for them. Not subjects: the player's collider
// finds them by the tag "ObjSubject" and treats a false Del as an enemy hit.
#include "framework/core/AbstractBehaviour.h"
#include "game/level/BreakManager.h"
#include "platform/io/Fields.h"

namespace Runner {

class GameManager;

class ObjSubject : public Groundwork::AbstractBehaviour {
public:
    GameManager* gameManager = nullptr;
    float scaleSize = 4;

    // True when the blob broke it.
    virtual bool Del() = 0;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
};

class ObjSubject_Std : public ObjSubject {
public:
    BreakManager* breakManager = nullptr;
    BreakManager::TypeBreak typeBreak = BreakManager::TypeBreak::obj_Lamp;

    // Smaller than the blob: stays, false. Up to four times smaller: debris, then gone. Smaller
    // still: crushed without debris.
    bool Del() override;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
};

} // namespace Runner

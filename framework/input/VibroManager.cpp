#include "framework/input/VibroManager.h"

#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void VibroManager::Start() {
    AbstractService::Start();
    // The delayed call by name: Inst runs once after kInstDelay of scaled time. It targets this
    // component, so it dies with it and never calls into a destroyed manager.
    eng::Tweens::DelayedCall(kInstDelay, [this] { Inst(); }).SetTarget(static_cast<const eng::Object*>(this));
}

void VibroManager::Vibro(eng::HapticTypes hapticTypes) { eng::Haptics::Play(hapticTypes, kOptions); }

void VibroManager::Inst() { Vibro(eng::HapticTypes::Selection); }

} // namespace Groundwork

#include "game/flow/SalutWin.h"

namespace Runner {

void SalutWin::Inject(eng::Injector& in) { in(gameManager); }

void SalutWin::Awake() {
    for (eng::ParticleSystem* ps : gameObject().GetComponentsInChildren<eng::ParticleSystem>(false))
        particleSystemS.emplace_back(ps);
    for (const auto& ps : particleSystemS) {
        // A system on this very object is held by its component: deactivating the object would
        // also stop this component from ever hearing of the win.
        if (&ps->gameObject() == &gameObject())
            ps->SetEnabled(false);
        else
            ps->gameObject().SetActive(false);
    }
}

void SalutWin::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnGameWin>(gameManager->OnGameWin());
}

void SalutWin::Do(int32_t) {
    for (const auto& ps : particleSystemS) {
        if (!ps) continue;
        if (&ps->gameObject() == &gameObject())
            ps->SetEnabled(true);
        else
            ps->gameObject().SetActive(true);
    }
}

} // namespace Runner

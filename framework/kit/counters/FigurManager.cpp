/*
 * Keeps the set of target figures, tells observers how many are left and searches the set for the
 * nearest figure of a level. Figures add themselves on Awake and leave through FigurDie, which
 * also disposes them. An object id stored beside each pointer shows whether the figure still
 * exists before it is called.
 */
#include "framework/kit/counters/FigurManager.h"

#include "framework/kit/cubes/ICubeManager.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace Groundwork {

// Looks up by pointer value alone, without touching the figure. One without a stored id counts as
// present.
bool FigurManager::Gone(const IFigur* figur) const {
    auto it = ids.find(figur);
    return it != ids.end() && !eng::Object::IsAlive(it->second);
}

void FigurManager::FigurAdd(IFigur* figur) {
    if (!figur) return;
    figurS.insert(figur);
    // Overwrites an older id, so a new figure at a reused address is not taken for the destroyed
    // one.
    if (const auto* o = dynamic_cast<const eng::Object*>(figur)) ids[figur] = o->id();
    onChangeCountFigur.Dispatch(GetCountFigur());
}

void FigurManager::FigurDie(IFigur* figur) {
    auto it = figurS.find(figur);
    if (it == figurS.end()) return;
    figurS.erase(it);
    // Must come before the id is erased, because Gone answers false for a pointer without an id.
    const bool gone = Gone(figur);
    ids.erase(figur);
    // A destroyed figure's memory is gone too: not even its type is looked at.
    if (!gone) {
        if (auto* d = dynamic_cast<IDisposable*>(figur)) d->Dispose();
    }
    const int32_t count = GetCountFigur();
    onChangeCountFigur.Dispatch(count);
    if (count == 0) onAllFigursDie.Dispatch();
}

eng::Vector3 FigurManager::FindByFigur(eng::Vector3 fromPos, int32_t LevelFigur) const {
    float best = kFindRadiusSqr;
    const IFigur* found = nullptr;
    eng::Vector3 pos;
    for (const IFigur* f : figurS) {
        if (Gone(f) || f->LevelFigur() != LevelFigur) continue;
        const eng::Vector3 p = f->GetPos();
        const float d = (p - fromPos).sqrMagnitude();
        // Distances are compared squared: a figure 9 units away gives 81 and passes the starting
        // limit of 100, one at exactly 10 does not.
        if (d < best) {
            best = d;
            found = f;
            pos = p;
        }
    }
    return found ? pos : eng::Vector3::zero();
}

void Figur::Start() {
    eng::Renderer* r = _renderer.get();
    if (!r) return;
    const auto& levels = cubeManager->cubeConfig().LevelMaterialS;
    std::vector<eng::MaterialPtr> list = r->sharedMaterials();
    // A slot or level the settings do not have leaves the renderer as it is.
    if (nomerMaterial < 0 || static_cast<size_t>(nomerMaterial) >= list.size() || levelFigur < 0 ||
        static_cast<size_t>(levelFigur) >= levels.size())
        return;
    // Only one slot changes: with nomerMaterial 1 and levelFigur 2, slot 1 gets level material 2.
    list[static_cast<size_t>(nomerMaterial)] = levels[static_cast<size_t>(levelFigur)].ptr();
    r->SetSharedMaterials(list);
}

eng::Vector3 Figur::GetPos() const { return transform().position(); }

void Figur::Dispose() { scene().world().Destroy(&gameObject()); }

} // namespace Groundwork

/*
 * Gives the object a random look when it awakes. Awake hides the woman, draws a number and passes
 * the matching character object and material list to NewView, which shows the object and puts one
 * of the materials on its skinned mesh. Nothing here hides a character that NewView has shown, so
 * a second call with another character would leave both visible.
 */
#include "game/level/SubjectPeople_view.h"

#include "framework/core/Rand.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace Runner {

void SubjectPeople_view::Fields(eng::FieldVisitor& f) {
    f("CH_BusinessMan", CH_BusinessMan);
    f("CH_FireFighter", CH_FireFighter);
    f("CH_Hobo", CH_Hobo);
    f("CH_Pimp", CH_Pimp);
    f("CH_Policeman", CH_Policeman);
    f("CH_Prostitute", CH_Prostitute);
    f("CH_Punk", CH_Punk);
    f("CH_RiotCop", CH_RiotCop);
    f("CH_Roadworker", CH_Roadworker);
    f("CH_Robber", CH_Robber);
    f("CH_Sheriff", CH_Sheriff);
    f("CH_StreetMan", CH_StreetMan);
    f("CH_Trucker", CH_Trucker);
    f("CH_Woman", CH_Woman);
    f("MT_BusinessMan", MT_BusinessMan);
    f("MT_FireFighter", MT_FireFighter);
    f("MT_Hobo", MT_Hobo);
    f("MT_Pimp", MT_Pimp);
    f("MT_Policeman", MT_Policeman);
    f("MT_Prostitute", MT_Prostitute);
    f("MT_Punk", MT_Punk);
    f("MT_RiotCop", MT_RiotCop);
    f("MT_Roadworker", MT_Roadworker);
    f("MT_Robber", MT_Robber);
    f("MT_Sheriff", MT_Sheriff);
    f("MT_StreetMan", MT_StreetMan);
    f("MT_Trucker", MT_Trucker);
    f("MT_Woman", MT_Woman);
}

void SubjectPeople_view::Awake() {
    // Hidden before the draw, or she would stand inside whichever other character is shown. Draws
    // 13 to 16 switch her on again through NewView.
    if (eng::GameObject* woman = CH_Woman.get()) woman->SetActive(false);
    // Seventeen equally likely results, 0 to 16: four of them lead to the woman, a chance of 4/17,
    // and one to each other character.
    const int32_t r = Groundwork::Rand::Int(17);
    switch (r) {
    case 0: NewView(CH_BusinessMan.get(), MT_BusinessMan); break;
    case 1: NewView(CH_FireFighter.get(), MT_FireFighter); break;
    case 2: NewView(CH_Hobo.get(), MT_Hobo); break;
    case 3: NewView(CH_Pimp.get(), MT_Pimp); break;
    case 4: NewView(CH_Policeman.get(), MT_Policeman); break;
    case 5: NewView(CH_Prostitute.get(), MT_Prostitute); break;
    case 6: NewView(CH_Punk.get(), MT_Punk); break;
    case 7: NewView(CH_RiotCop.get(), MT_RiotCop); break;
    case 8: NewView(CH_Roadworker.get(), MT_Roadworker); break;
    case 9: NewView(CH_Robber.get(), MT_Robber); break;
    case 10: NewView(CH_Sheriff.get(), MT_Sheriff); break;
    case 11: NewView(CH_StreetMan.get(), MT_StreetMan); break;
    case 12: NewView(CH_Trucker.get(), MT_Trucker); break;
    default: NewView(CH_Woman.get(), MT_Woman); break; // 13 to 16
    }
}

// A null CH changes nothing, and since the woman is already hidden by then, no character is shown.
void SubjectPeople_view::NewView(eng::GameObject* CH, const std::vector<eng::MaterialRef>& materialS) {
    if (!CH) return;
    CH->SetActive(true);
    auto* skin = CH->GetComponentInChildren<eng::SkinnedMeshRenderer>();
    // An empty array has no material to draw from: the template's own stays.
    if (!skin || materialS.empty()) return;
    // With three materials the index is 0, 1 or 2; the test above keeps a size of zero from
    // reaching the draw.
    const auto& m = materialS[static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(materialS.size())))];
    // Shared: the subject's colour changes work on the renderer's own copy.
    if (m) skin->SetSharedMaterial(m.ptr());
}

} // namespace Runner

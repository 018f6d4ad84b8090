#pragma once
// A person's look: one of fourteen characters (the woman four times as likely as each other one),
// with a random material of that character.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace Runner {

class SubjectPeople_view : public Groundwork::AbstractBehaviour {
public:
    // Character objects; all but CH_Woman start hidden in the template.
    eng::Ref<eng::GameObject> CH_BusinessMan, CH_FireFighter, CH_Hobo, CH_Pimp, CH_Policeman, CH_Prostitute,
        CH_Punk, CH_RiotCop, CH_Roadworker, CH_Robber, CH_Sheriff, CH_StreetMan, CH_Trucker, CH_Woman;
    // Each character's materials; none may be empty.
    std::vector<eng::MaterialRef> MT_BusinessMan, MT_FireFighter, MT_Hobo, MT_Pimp, MT_Policeman, MT_Prostitute,
        MT_Punk, MT_RiotCop, MT_Roadworker, MT_Robber, MT_Sheriff, MT_StreetMan, MT_Trucker, MT_Woman;

    // Shows CH and gives its skinned mesh renderer a random material of materialS.
    void NewView(eng::GameObject* CH, const std::vector<eng::MaterialRef>& materialS);

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
};

} // namespace Runner

#pragma once
// The floating-text installer and the service that shows floating texts.
#include "framework/pools/AbstractText.h"
#include "platform/di/Container.h"
#include "platform/scene/Object.h"
#include "platform/scene/Prefab.h"

#include <utility>
#include <vector>

namespace Groundwork {

// Binds AbstractText::Factory, backed by a pool of poolSize instances of PrefabText placed under this
// object. The pool grows on demand.
class TextFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabText;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabText", PrefabText);
    }
    void InstallBindings(eng::Container& container) override;
};

class TextManager : public AbstractService<ITextManager>, public ITextManager {
public:
    TextConfig _textConfig;
    AbstractText::Factory* textFactory = nullptr;

    // Room for the texts a level has out at once, so going out never grows the list mid-game.
    TextManager() { ListText.reserve(64); }

    void Fields(eng::FieldVisitor& f) override { f("_textConfig", _textConfig); }
    void Inject(eng::Injector& in) override { in(textFactory); }

    const TextConfig& textConfig() const override { return _textConfig; }
    void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp) override;
    void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp, float sizeText,
               float HightAnim) override;
    void Del(AbstractText* text) override;
    void MakeRoomUnder(eng::Transform& parent) override;

    // Texts that are out now.
    int CountText() const;

private:
    AbstractText* Take(eng::Transform* parent, eng::Vector3 posMir);
    // Notes a text that went out; replaces what a destroyed text at the same address left.
    void Track(AbstractText* text);

    // The texts that are out, with the id each had when it went out: a text destroyed with the
    // parent it followed is recognised as gone and never disposed. A flat list, reused: few texts
    // are out at once, and a text going out then adds no node to the heap.
    std::vector<std::pair<AbstractText*, eng::ObjectId>> ListText;
};

} // namespace Groundwork

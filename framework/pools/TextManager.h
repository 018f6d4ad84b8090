#pragma once
// The floating-text installer and the service that shows floating texts.
#include "framework/pools/AbstractText.h"
#include "platform/di/Container.h"
#include "platform/scene/Object.h"
#include "platform/scene/Prefab.h"

#include <unordered_map>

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

    void Fields(eng::FieldVisitor& f) override { f("_textConfig", _textConfig); }
    void Inject(eng::Injector& in) override { in(textFactory); }

    const TextConfig& textConfig() const override { return _textConfig; }
    void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp) override;
    void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp, float sizeText,
               float HightAnim) override;
    void Del(AbstractText* text) override;

    // Texts that are out now.
    int CountText() const;

private:
    AbstractText* Take(eng::Transform* parent, eng::Vector3 posMir);

    // The texts that are out, with the id each had when it went out: a text destroyed with the
    // parent it followed is recognised as gone and never disposed.
    std::unordered_map<AbstractText*, eng::ObjectId> ListText;
};

} // namespace Groundwork

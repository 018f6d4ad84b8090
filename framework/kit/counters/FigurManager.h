#pragma once
// Target figures of a level: the service that counts them and finds the nearest one of a level, and
// the figure component itself.
#include "platform/render/Renderer.h"
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/cubes/ICubeManager.h"
#include "framework/pools/Pooled.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace Groundwork {

// After every registration and every removal, with the number of figures now registered.
class IOnChangeCountFigur : public virtual IObserver {
public:
    virtual void Do(int32_t CountFigur) = 0;
};

// When a removal leaves no figure; after the count 0 went to IOnChangeCountFigur.
class IOnAllFigursDie : public virtual IObserver {
public:
    virtual void Do() = 0;
};

class IFigur {
public:
    virtual ~IFigur() = default;
    virtual int32_t LevelFigur() const = 0;
    virtual void RegistationFigur() = 0;
    virtual eng::Vector3 GetPos() const = 0;
};

class IFigurManager {
public:
    virtual ~IFigurManager() = default;
    virtual IObserverList<IOnChangeCountFigur>& OnChangeCountFigur() = 0;
    virtual IObserverList<IOnAllFigursDie>& OnAllFigursDie() = 0;
    virtual int32_t GetCountFigur() const = 0;
    // Removes and disposes a registered figure; an unknown one is ignored.
    virtual void FigurDie(IFigur* figur) = 0;
    virtual void FigurAdd(IFigur* figur) = 0;
    // The position of the nearest figure of level LevelFigur closer than 10 units, or the zero vector.
    virtual eng::Vector3 FindByFigur(eng::Vector3 fromPos, int32_t LevelFigur) const = 0;
};

class FigurManager : public AbstractService<IFigurManager>, public IFigurManager {
public:
    static constexpr float kFindRadiusSqr = 100;

    IObserverList<IOnChangeCountFigur>& OnChangeCountFigur() override { return onChangeCountFigur; }
    IObserverList<IOnAllFigursDie>& OnAllFigursDie() override { return onAllFigursDie; }
    int32_t GetCountFigur() const override { return static_cast<int32_t>(figurS.size()); }
    void FigurDie(IFigur* figur) override;
    void FigurAdd(IFigur* figur) override;
    eng::Vector3 FindByFigur(eng::Vector3 fromPos, int32_t LevelFigur) const override;

    std::unordered_set<IFigur*> figurS;

private:
    // A registered figure that is a scene object and was destroyed without FigurDie.
    bool Gone(const IFigur* figur) const;

    // The object id of each registered figure that is a scene object, so that one destroyed behind
    // the manager's back is never called.
    std::unordered_map<const IFigur*, eng::ObjectId> ids;
    ObserverList<IOnChangeCountFigur> onChangeCountFigur;
    ObserverList<IOnAllFigursDie> onAllFigursDie;
};

// A figure placed in the scene: registers itself when created and shows its level with the cube
// level material in one slot of its renderer.
class Figur : public AbstractBehaviour, public IFigur, public IDisposable {
public:
    IFigurManager* figurManager = nullptr;
    ICubeManager* cubeManager = nullptr;
    int32_t levelFigur = 0;
    eng::Ref<eng::Renderer> _renderer;
    int32_t nomerMaterial = 0;

    void Fields(eng::FieldVisitor& f) override {
        f("levelFigur", levelFigur);
        f("_renderer", _renderer);
        f("nomerMaterial", nomerMaterial);
    }
    void Inject(eng::Injector& in) override {
        in(figurManager);
        in(cubeManager);
    }
    void Awake() override { RegistationFigur(); }
    void Start() override;

    int32_t LevelFigur() const override { return levelFigur; }
    void RegistationFigur() override { figurManager->FigurAdd(this); }
    eng::Vector3 GetPos() const override;
    // Destroys its object.
    void Dispose() override;
};

} // namespace Groundwork

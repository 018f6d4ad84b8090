#pragma once
// Reward coins on the UI canvas: earning flights from a world point to the coin counter, spending
// flights from the counter to a canvas point, and the label that shows the saved coin count.
// Canvas positions are anchored positions in canvas units (screen pixels over the scale factor),
// so the coins' parent spans the screen and the coins are anchored at its bottom-left corner.
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"
#include "framework/core/AbstractBehaviour.h"
#include "framework/data/DataMainManager.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

#include <cstdint>

namespace Groundwork {

class IWinCoinManager {
public:
    virtual ~IWinCoinManager() = default;
    virtual float TimeWait_1() const = 0;
    virtual float TimeGo_2() const = 0;
    virtual float HieghtRect_2() const = 0;
    virtual float TimeWait_3() const = 0;
    virtual float TimeGo_4() const = 0;
    virtual eng::Vector2 PosCanTarget_4() const = 0;
    // countCoin coins burst out around posMir's screen point and fly to the counter; callback runs
    // when they land (also for a count of 0).
    virtual void ShowWinCoin(eng::Vector3 posMir, int32_t countCoin, eng::TweenCallback callback) = 0;
    // countCoin coins leave the counter one every 0.1 s for the canvas point (posCan.x, posCan.y),
    // each taking one coin off the saved count; the store is saved once after the last.
    virtual void Target4_to_posCan(eng::Vector3 posCan, int32_t countCoin, float TimeGo) = 0;
};

class IWinCoin {
public:
    virtual ~IWinCoin() = default;
    virtual void ShowGo(eng::Vector2 posStartCanvas) = 0;
    virtual void Target4_to_posCan(eng::Vector2 posFinishCanvas, float TimeGo) = 0;
};

class WinCoin : public AbstractBehaviour, public IWinCoin, public eng::IPoolable<> {
public:
    class Factory : public eng::PlaceholderFactory<WinCoin> {};

    IWinCoinManager* winCoinManager = nullptr;
    eng::Ref<eng::RectTransform> _rectTransform;

    void Inject(eng::Injector& in) override { in(winCoinManager); }
    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void ShowGo(eng::Vector2 posStartCanvas) override;
    void Target4_to_posCan(eng::Vector2 posFinishCanvas, float TimeGo) override;
    // Back to the pool; does nothing while it is not out.
    void Dispose();

    bool isOut() const { return pool != nullptr; }

private:
    eng::IMemoryPool* pool = nullptr;
};

// Binds WinCoin::Factory, backed by a pool of 30 instances of PrefabWinCoin under this object.
class WinCoinFactory : public eng::Installer {
public:
    static constexpr int poolSize = 30;
    eng::Prefab PrefabWinCoin;

    void Fields(eng::FieldVisitor& f) override { f("PrefabWinCoin", PrefabWinCoin); }
    void InstallBindings(eng::Container& container) override;
};

class WinCoinManager : public AbstractService<IWinCoinManager>, public IWinCoinManager {
public:
    static constexpr float kSpendStep = 0.1f;

    WinCoin::Factory* WinCoinFactory = nullptr;
    IDataMainManager* dataMainManager = nullptr;
    eng::Ref<eng::Canvas> canvas;
    eng::Ref<eng::Camera> cameraMain;
    float timeWait_1 = 0;
    float timeGo_2 = 0.5f;
    float hieghtProcent_2 = 0.1f;
    float hieghtRect_2 = 0;
    float timeWait_3 = 0.2f;
    float timeGo_4 = 1;
    eng::Ref<eng::Transform> target_4;
    eng::Vector2 posCanTarget_4;

    void Fields(eng::FieldVisitor& f) override {
        f("canvas", canvas);
        f("timeWait_1", timeWait_1);
        f("timeGo_2", timeGo_2);
        f("hieghtProcent_2", hieghtProcent_2);
        f("timeWait_3", timeWait_3);
        f("timeGo_4", timeGo_4);
        f("target_4", target_4);
    }
    void Inject(eng::Injector& in) override {
        in(WinCoinFactory);
        in(dataMainManager);
    }
    void Start() override;

    float TimeWait_1() const override { return timeWait_1; }
    float TimeGo_2() const override { return timeGo_2; }
    float HieghtRect_2() const override { return hieghtRect_2; }
    float TimeWait_3() const override { return timeWait_3; }
    float TimeGo_4() const override { return timeGo_4; }
    eng::Vector2 PosCanTarget_4() const override { return posCanTarget_4; }
    void ShowWinCoin(eng::Vector3 posMir, int32_t countCoin, eng::TweenCallback callback) override;
    void Target4_to_posCan(eng::Vector3 posCan, int32_t countCoin, float TimeGo) override;

private:
    float ScaleFactor() const;
};

// Shows the saved coin count and follows its changes.
class UI_coin : public AbstractBehaviour, public IOnChangeDataMain {
public:
    IDataMainManager* dataMainManager = nullptr;
    eng::Ref<eng::TextLabel> textCoin;

    void Fields(eng::FieldVisitor& f) override { f("textCoin", textCoin); }
    void Inject(eng::Injector& in) override { in(dataMainManager); }
    void OnEnable() override;
    void Start() override;
    void Do(DataMainPeremen dataMainPeremen, const DataMainValue& oldValue, const DataMainValue& newValue) override;

private:
    void Show(const DataMainValue& value);
};

} // namespace Groundwork

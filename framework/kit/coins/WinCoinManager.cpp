/*
 * Flies pooled coins between a world point, the counter and a canvas point, and keeps the coin
 * label current. The manager converts positions to canvas units, takes coins from the factory and
 * starts their flights; each coin reads the shared timings and counter position back from the
 * manager and returns itself to the pool on landing. Start must have run before a flight, since it
 * computes the burst radius and the counter position. Spending lowers the stored count coin by
 * coin, and the label follows through the change event.
 */
#include "framework/kit/coins/WinCoinManager.h"

#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"

#include <cmath>
#include <string>

namespace Groundwork {

// ---- WinCoin ----

void WinCoin::Awake() { _rectTransform = GetComponent<eng::RectTransform>(); }

void WinCoin::OnSpawned(eng::IMemoryPool* from) { pool = from; }

// A flight always runs to its end, so nothing is left to stop here.
void WinCoin::OnDespawned() { pool = nullptr; }

void WinCoin::Dispose() {
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

// Builds the whole flight up front: wait, burst to a random point around the start, pause, fly to
// the counter, return to the pool.
void WinCoin::ShowGo(eng::Vector2 posStartCanvas) {
    eng::RectTransform* rect = _rectTransform.get();
    if (!rect) return;
    rect->SetAnchoredPosition(posStartCanvas);
    // With no wait the coin shows at once; hiding it until the sequence's first step would lose a frame.
    const float wait = winCoinManager->TimeWait_1();
    if (wait > 0) gameObject().SetActive(false);
    eng::Random& random = eng::Random::Shared();
    const float r = random.Range(0.0f, winCoinManager->HieghtRect_2());
    // Whole degrees turned into radians: 90 gives about 1.571, which puts the burst point r units
    // straight above the start.
    const float a = static_cast<float>(random.Range(0, 360)) * 3.14159265f / 180.0f;
    const eng::Vector2 p = rect->anchoredPosition();
    const eng::Vector2 burst = p + eng::Vector2(std::cos(a), std::sin(a)) * r;
    // The callbacks run later, so they hold references and check them on each call instead of
    // keeping a raw pointer to the coin.
    eng::Ref<WinCoin> self(this);
    eng::Ref<eng::RectTransform> rectRef(rect);
    eng::Sequence s = eng::Tweens::CreateSequence();
    s.AppendInterval(wait);
    s.AppendCallback([self] {
        if (WinCoin* me = self.get()) me->gameObject().SetActive(true);
    });
    s.Append(eng::DOAnchorPos(rectRef, burst, winCoinManager->TimeGo_2()));
    s.AppendInterval(winCoinManager->TimeWait_3());
    // The counter position is read now, while the sequence is built, so changing it later does not
    // redirect a coin already in flight.
    s.Append(eng::DOAnchorPos(rectRef, winCoinManager->PosCanTarget_4(), winCoinManager->TimeGo_4()));
    s.AppendCallback([self] {
        if (WinCoin* me = self.get()) me->Dispose();
    });
    s.SetTarget(static_cast<const void*>(rect));
}

void WinCoin::Target4_to_posCan(eng::Vector2 posFinishCanvas, float TimeGo) {
    eng::RectTransform* rect = _rectTransform.get();
    if (!rect) return;
    // A pooled coin still has the position where its last flight ended, so it is put on the
    // counter first.
    rect->SetAnchoredPosition(winCoinManager->PosCanTarget_4());
    eng::Ref<WinCoin> self(this);
    eng::DOAnchorPos(eng::Ref<eng::RectTransform>(rect), posFinishCanvas, TimeGo).OnComplete([self] {
        if (WinCoin* me = self.get()) me->Dispose();
    });
}

void WinCoinFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<WinCoin::Factory>(container, "", poolSize, PrefabWinCoin, &transform());
}

// ---- WinCoinManager ----

float WinCoinManager::ScaleFactor() const {
    // Callers divide by this, so a missing canvas or a scale that is not positive counts as 1.
    const eng::Canvas* c = canvas.get();
    const float f = c ? c->scaleFactor() : 1.0f;
    return f > 0 ? f : 1.0f;
}

void WinCoinManager::Start() {
    cameraMain = eng::Camera::main();
    const float f = ScaleFactor();
    // Share of the screen height in canvas units: 0.1 of 1920 pixels at scale 2 gives a radius of
    // 96.
    hieghtRect_2 = hieghtProcent_2 * static_cast<float>(eng::Screen::height()) / f;
    if (const eng::Transform* t = target_4.get()) {
        const eng::Vector3 p = t->position();
        posCanTarget_4 = eng::Vector2(p.x, p.y) / f;
    }
}

void WinCoinManager::ShowWinCoin(eng::Vector3 posMir, int32_t countCoin, eng::TweenCallback callback) {
    eng::Vector2 start;
    if (const eng::Camera* cam = cameraMain.get()) {
        const eng::Vector3 s = cam->WorldToScreenPoint(posMir);
        start = eng::Vector2(s.x, s.y) / ScaleFactor();
    }
    for (int32_t i = 0; i < countCoin; ++i)
        if (WinCoin* coin = WinCoinFactory->Create()) coin->ShowGo(start);
    // The callback has its own timer, not tied to any coin. The sum must match the steps in
    // ShowGo; the default timings give 0 + 0.5 + 0.2 + 1 = 1.7 s.
    eng::Sequence s = eng::Tweens::CreateSequence();
    s.AppendInterval(timeWait_1 + timeGo_2 + timeWait_3 + timeGo_4);
    if (callback) s.AppendCallback(std::move(callback));
}

// Unlike posMir above, posCan is already in canvas units and is not converted. For three coins the
// launches fall at 0, 0.1 and 0.2 s and the save at 0.3 s, whether or not the flights have landed.
void WinCoinManager::Target4_to_posCan(eng::Vector3 posCan, int32_t countCoin, float TimeGo) {
    const eng::Vector2 to(posCan.x, posCan.y);
    eng::Ref<WinCoinManager> self(this);
    eng::Sequence s = eng::Tweens::CreateSequence();
    for (int32_t i = 0; i < countCoin; ++i) {
        s.AppendCallback([self, to, TimeGo] {
            WinCoinManager* me = self.get();
            if (!me) return;
            if (WinCoin* coin = me->WinCoinFactory->Create()) coin->Target4_to_posCan(to, TimeGo);
            // Outside the check on the coin, so the count drops by one even when the factory
            // yields none.
            me->dataMainManager->PlusDataMain(DataMainPeremen::countCoin, int32_t{-1}, false);
        });
        s.AppendInterval(kSpendStep);
    }
    s.AppendCallback([self] {
        if (WinCoinManager* me = self.get()) me->dataMainManager->Save();
    });
}

// ---- UI_coin ----

void UI_coin::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(dataMainManager->OnChangeDataMain());
}

// Shows the starting value, because the subscription only reports later changes.
void UI_coin::Start() {
    if (auto v = dataMainManager->GetDataMain(DataMainPeremen::countCoin)) Show(*v);
}

void UI_coin::Do(DataMainPeremen dataMainPeremen, const DataMainValue&, const DataMainValue& newValue) {
    if (dataMainPeremen == DataMainPeremen::countCoin) Show(newValue);
}

void UI_coin::Show(const DataMainValue& value) {
    eng::TextLabel* label = textCoin.get();
    if (!label) return;
    // A value of another type leaves the label's text as it was.
    if (const auto* n = std::get_if<int32_t>(&value)) label->SetText(std::to_string(*n));
}

} // namespace Groundwork

#pragma once
// Pooled floating texts: their shared settings, the pooled base of every text kind and the service
// that shows them.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"

#include <string>

namespace Groundwork {

// Settings shared by every floating text of a scene.
struct TextConfig {
    // How far a label rises, in its parent's local units, when the caller gives no height.
    float HightAnim = 2;
    // Seconds of game time a rise lasts, in every case.
    float TimeAmin = 4;

    void Fields(eng::FieldVisitor& f) {
        f("HightAnim", HightAnim);
        f("TimeAmin", TimeAmin);
    }
};

// Base of every text kind. A text is in its pool (inactive, pool null) or out (active, rising,
// pool set); it comes back through Dispose, which its manager calls.
class AbstractText : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    // Hands out texts from the pool its installer binds it to.
    class Factory : public eng::PlaceholderFactory<AbstractText> {};

    // Runs before the pool deactivates the object.
    void OnDespawned() override = 0;
    // Runs after the pool activated the object.
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    // Sends the text back to its pool; does nothing while it is not out.
    void Dispose() override = 0;
    // Shows textToUp (sprite tags allowed) and rises by the configured height.
    virtual void GoToUp(const std::string& textToUp) = 0;
    // The same with font size sizeText, rising by HightAnim.
    virtual void GoToUp(const std::string& textToUp, float sizeText, float HightAnim) = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    void TakePool(eng::IMemoryPool* from) {
        pool = from;
        home.Remember(transform());
    }
    void ReleasePool() {
        home.Return(transform());
        pool = nullptr;
    }

    eng::IMemoryPool* pool = nullptr;

private:
    PoolHome home;
};

// Shows floating texts that follow a parent while they rise, and takes them back.
class ITextManager {
public:
    virtual ~ITextManager() = default;
    virtual const TextConfig& textConfig() const = 0;
    // Shows textToUp at the world position posMir, following parent, rising by textConfig().HightAnim.
    virtual void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp) = 0;
    // The same with font size sizeText, rising by HightAnim.
    virtual void Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp,
                       float sizeText, float HightAnim) = 0;
    // Takes a text back; a text that is not out is ignored, so a text returns once.
    virtual void Del(AbstractText* text) = 0;
    // Room under parent for the texts that may be out at once, so that texts following it allocate
    // nothing later; called while the level loads.
    virtual void MakeRoomUnder(eng::Transform& parent) = 0;
};

} // namespace Groundwork

#pragma once
// Numbered cubes that merge: their settings, the pooled base and the service interface. Header
// only, so modules that only read the settings (figures) need not link the cube module.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/render/RenderAssets.h"

#include <cstdint>
#include <vector>

namespace eng {
class GameObject;
}

namespace Groundwork {

// The physics layer of the field objects cubes react to: other cubes and figures.
inline constexpr int kCubeFieldLayer = 6;

// One material per cube level; the number of entries is the number of levels.
struct CubeConfig {
    std::vector<eng::MaterialRef> LevelMaterialS;

    void Fields(eng::FieldVisitor& f) { f("LevelMaterialS", LevelMaterialS); }
};

// When a launched cube comes to rest 6 or more units from the world origin.
class IOnCubeStopFar : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// A cube is in its pool, in play (free, flying or resting: isCubePlay), or held (kinematic under a
// parent, isCubePlay false).
class AbstractCube : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractCube> {};

    // False for cubes placed in the scene by hand; those are destroyed instead of pooled.
    bool isCubeFromFabrika = true;
    bool isCubePlay = true;
    int32_t levelCube = 0;

    void OnDespawned() override = 0;
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    void Dispose() override = 0;
    // Grows from half size to full size over dur seconds.
    virtual void ShowSize(float dur) = 0;
    // Holds the cube under parent: kinematic, out of play.
    virtual void InHold(eng::Transform* parent) = 0;
    // Launches the cube along its forward direction.
    virtual void GoForward() = 0;
    // Hops towards the nearest figure or friend cube of its level.
    virtual void Jump() = 0;
    virtual void SetLevelCube(int32_t newLevelCube) = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    eng::IMemoryPool* pool = nullptr;
};

class ICubeManager {
public:
    virtual ~ICubeManager() = default;
    virtual IObserverList<IOnCubeStopFar>& OnCubeStopFar() = 0;
    virtual const CubeConfig& cubeConfig() const = 0;
    // A registered cube of that level from the pool; the caller places it. Null when the pool has
    // no template.
    virtual AbstractCube* Creat(int32_t levelCube) = 0;
    // Unregisters and disposes a registered cube; others are ignored.
    virtual void Del(AbstractCube* cube) = 0;
    // A cube touched GameElement, an object on the field layer: merge, figure strike, or nothing.
    virtual void CubeToGameElement(AbstractCube* cube, eng::GameObject* GameElement) = 0;
    // The nearest other in-play cube of cube's level closer than 10 units, or the zero vector.
    virtual eng::Vector3 FindByFriendCube(AbstractCube* cube) = 0;
    // Replaces a registered cube by one of the next level in its place, which hops.
    virtual void NextLevelCube(AbstractCube* cube) = 0;
    // A launched cube has come to rest.
    virtual void CubeStop(AbstractCube* cube) = 0;
};

} // namespace Groundwork

#pragma once
// The cube service and the installer of its pool.
#include "framework/data/DataMainManager.h"
#include "framework/kit/coins/WinCoinManager.h"
#include "framework/kit/counters/FigurManager.h"
#include "framework/kit/cubes/ICubeManager.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "platform/di/Container.h"
#include "platform/scene/Prefab.h"

#include <unordered_map>
#include <unordered_set>

namespace Groundwork {

// Binds AbstractCube::Factory, backed by a pool of poolSize instances of PrefabCube under this object.
class CubeFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabCube;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabCube", PrefabCube);
    }
    void InstallBindings(eng::Container& container) override;
};

class CubeManager : public AbstractService<ICubeManager>, public ICubeManager {
public:
    static constexpr float DIS_STOP_FAR = 6;
    static constexpr float kFriendRadiusSqr = 100;

    AbstractCube::Factory* cubeFactory = nullptr;
    IFigurManager* figurManager = nullptr;
    IFireBoomManager* fireBoomManager = nullptr;
    IWinCoinManager* winCoinManager = nullptr;
    IDataMainManager* dataMainManager = nullptr;
    CubeConfig _cubeConfig;
    std::unordered_set<AbstractCube*> ListCube;

    void Fields(eng::FieldVisitor& f) override { f("_cubeConfig", _cubeConfig); }
    void Inject(eng::Injector& in) override {
        in(cubeFactory);
        in(figurManager);
        in(fireBoomManager);
        in(winCoinManager);
        in(dataMainManager);
    }
    // Takes in the hand-placed cubes (tagged "Cube").
    void Start() override;

    IObserverList<IOnCubeStopFar>& OnCubeStopFar() override { return onCubeStopFar; }
    const CubeConfig& cubeConfig() const override { return _cubeConfig; }
    AbstractCube* Creat(int32_t levelCube) override;
    void Del(AbstractCube* cube) override;
    void CubeToGameElement(AbstractCube* cube, eng::GameObject* GameElement) override;
    eng::Vector3 FindByFriendCube(AbstractCube* cube) override;
    void NextLevelCube(AbstractCube* cube) override;
    void CubeStop(AbstractCube* cube) override;

    // The level after `level`: the highest wraps to 0.
    int32_t NextLevel(int32_t level) const;

private:
    // A hand-placed cube destroyed without going through Del: never called again.
    bool Gone(const AbstractCube* cube) const;

    // Each registered cube's object id.
    std::unordered_map<const AbstractCube*, eng::ObjectId> ids;
    ObserverList<IOnCubeStopFar> onCubeStopFar;
};

} // namespace Groundwork

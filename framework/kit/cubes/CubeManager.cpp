/*
 * Owns the register of cubes in play and applies the rules when they meet something. Two equal
 * cubes become one of the next level, and a cube that hits a figure of its level is spent for
 * coins. Pooled cubes enter through Creat and hand-placed ones through Start; both leave through
 * Del. As in the figure manager, a stored object id shows whether a registered cube still exists
 * before it is used.
 */
#include "framework/kit/cubes/CubeManager.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace Groundwork {

void CubeFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractCube::Factory>(container, "", poolSize, PrefabCube, &transform());
}

void CubeManager::Start() {
    for (eng::GameObject* go : scene().world().FindGameObjectsWithTag("Cube")) {
        auto* cube = go->GetComponent<AbstractCube>();
        if (!cube) continue;
        // Makes Cube::Dispose destroy the object rather than look for a pool it never came from.
        cube->isCubeFromFabrika = false;
        ListCube.insert(cube);
        ids[cube] = cube->id();
    }
}

// Wraps to 0 after the last level: with 5 materials, 3 gives 4 and 4 gives 0.
int32_t CubeManager::NextLevel(int32_t level) const {
    const int32_t next = level + 1;
    return next < static_cast<int32_t>(_cubeConfig.LevelMaterialS.size()) ? next : 0;
}

AbstractCube* CubeManager::Creat(int32_t levelCube) {
    AbstractCube* cube = cubeFactory->Create();
    if (!cube) return nullptr;
    cube->SetLevelCube(levelCube);
    ListCube.insert(cube);
    ids[cube] = cube->id();
    return cube;
}

bool CubeManager::Gone(const AbstractCube* cube) const {
    auto it = ids.find(cube);
    return it != ids.end() && !eng::Object::IsAlive(it->second);
}

void CubeManager::Del(AbstractCube* cube) {
    if (!ListCube.erase(cube)) return;
    // Asked while the id is still stored; once it is erased, Gone would answer false even for a
    // destroyed cube.
    const bool gone = Gone(cube);
    ids.erase(cube);
    if (!gone) cube->Dispose();
}

void CubeManager::CubeToGameElement(AbstractCube* cube, eng::GameObject* G) {
    // Both cubes of a pair may report one contact. After the first report has merged them, the
    // second finds one of them unregistered and ends here or at the same test for c2.
    if (!G || !ListCube.count(cube) || Gone(cube)) return;
    if (G->CompareTag("Cube")) {
        AbstractCube* c2 = G->GetComponent<AbstractCube>();
        if (!c2 || c2 == cube || !ListCube.count(c2) || Gone(c2)) return;
        // Level 0 never merges, so cubes that wrapped round to it stay as they are.
        if (c2->levelCube != cube->levelCube || cube->levelCube == 0) return;
        if (!cube->isCubePlay || !c2->isCubePlay) return;
        // Positions are read before Del, which resets or destroys both cubes. Cubes at (0, 0, 0)
        // and (2, 0, 0) merge at (1, 0, 0).
        const eng::Vector3 p1 = cube->transform().position();
        const eng::Vector3 lookAt = c2->transform().position();
        const eng::Vector3 M = (p1 + lookAt) * 0.5f;
        const int32_t n = NextLevel(cube->levelCube);
        Del(cube);
        Del(c2);
        if (AbstractCube* c3 = Creat(n)) {
            eng::Transform& t = c3->transform();
            t.SetPosition(M);
            t.LookAt(lookAt);
            // Needs the level and position set beforehand, as Jump searches for a target from
            // them.
            c3->Jump();
        }
        fireBoomManager->FireBoom(M);
        return;
    }
    if (G->CompareTag("Figur")) {
        IFigur* f = G->GetComponent<IFigur>();
        if (!f || f->LevelFigur() != cube->levelCube) return;
        // Copied now because FigurDie below disposes the figure.
        const eng::Vector3 pos = f->GetPos();
        fireBoomManager->FireBoom(pos);
        // A figure of level 3 pays 6 coins.
        const int32_t countCoin = 2 * f->LevelFigur();
        // The callback may run after this manager is gone, so it holds a reference it can test
        // instead of a bare this.
        eng::Ref<CubeManager> self(this);
        winCoinManager->ShowWinCoin(pos, countCoin, [self, countCoin] {
            if (CubeManager* me = self.get())
                me->dataMainManager->PlusDataMain(DataMainPeremen::countCoin, countCoin, true);
        });
        Del(cube);
        figurManager->FigurDie(f);
    }
}

eng::Vector3 CubeManager::FindByFriendCube(AbstractCube* cube) {
    const eng::Vector3 from = cube->transform().position();
    float best = kFriendRadiusSqr;
    eng::Vector3 found = eng::Vector3::zero();
    for (AbstractCube* c : ListCube) {
        // The cube itself is skipped, as its distance of 0 would win. Cubes held or otherwise out
        // of play are no target either.
        if (c == cube || Gone(c) || c->levelCube != cube->levelCube || !c->isCubePlay) continue;
        const eng::Vector3 p = c->transform().position();
        const float d = (p - from).sqrMagnitude();
        if (d < best) {
            best = d;
            found = p;
        }
    }
    return found;
}

void CubeManager::NextLevelCube(AbstractCube* cube) {
    if (!ListCube.count(cube) || Gone(cube)) return;
    // Level and pose are saved first, because disposal moves a pooled cube to the origin and
    // destroys a hand-placed one.
    const int32_t level = cube->levelCube;
    const eng::Vector3 pos = cube->transform().position();
    const eng::Quaternion rot = cube->transform().rotation();
    // Unregistered as well as disposed: a hand-placed cube is destroyed, and a registered pointer
    // to it would be walked by the next friend search.
    Del(cube);
    if (AbstractCube* next = Creat(NextLevel(level))) {
        next->transform().SetPositionAndRotation(pos, rot);
        next->Jump();
    }
}

void CubeManager::CubeStop(AbstractCube* cube) {
    if (!ListCube.count(cube) || Gone(cube)) return;
    // Distance is measured from the world origin, height included, and a stop at exactly
    // DIS_STOP_FAR counts as far. Nearer stops notify nobody.
    if (cube->transform().position().magnitude() >= DIS_STOP_FAR) onCubeStopFar.Dispatch();
}

} // namespace Groundwork

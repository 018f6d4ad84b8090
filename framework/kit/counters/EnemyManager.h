#pragma once
// Counts the enemies a game registers and tells when their number changes and when none is left.
// The framework has no enemy class of its own; games implement IEnemy.
#include "framework/core/AbstractBehaviour.h"

#include <cstdint>
#include <unordered_set>

namespace Groundwork {

// After every registration and every removal, with the number of enemies now registered.
class IOnChangeCountEnemy : public virtual IObserver {
public:
    virtual void Do(int32_t CountEnemy) = 0;
};

// When a removal leaves no enemy; after the count 0 went to IOnChangeCountEnemy.
class IOnAllEnemysDie : public virtual IObserver {
public:
    virtual void Do() = 0;
};

class IEnemy {
public:
    virtual ~IEnemy() = default;
    virtual void RegistationEnemy() = 0;
};

class IEnemyManager {
public:
    virtual ~IEnemyManager() = default;
    virtual IObserverList<IOnChangeCountEnemy>& OnChangeCountEnemy() = 0;
    virtual IObserverList<IOnAllEnemysDie>& OnAllEnemysDie() = 0;
    virtual int32_t GetCountEnemy() const = 0;
    // Removes a registered enemy (the enemy itself is left alone); an unknown one is ignored.
    virtual void EnemyDie(IEnemy* enemy) = 0;
    virtual void EnemyAdd(IEnemy* enemy) = 0;
};

class EnemyManager : public AbstractService<IEnemyManager>, public IEnemyManager {
public:
    IObserverList<IOnChangeCountEnemy>& OnChangeCountEnemy() override { return onChangeCountEnemy; }
    IObserverList<IOnAllEnemysDie>& OnAllEnemysDie() override { return onAllEnemysDie; }
    int32_t GetCountEnemy() const override { return static_cast<int32_t>(enemyS.size()); }
    void EnemyDie(IEnemy* enemy) override {
        if (!enemyS.erase(enemy)) return;
        const int32_t count = GetCountEnemy();
        onChangeCountEnemy.Dispatch(count);
        if (count == 0) onAllEnemysDie.Dispatch();
    }
    void EnemyAdd(IEnemy* enemy) override {
        if (!enemy) return;
        enemyS.insert(enemy);
        onChangeCountEnemy.Dispatch(GetCountEnemy());
    }

    std::unordered_set<IEnemy*> enemyS;

private:
    ObserverList<IOnChangeCountEnemy> onChangeCountEnemy;
    ObserverList<IOnAllEnemysDie> onAllEnemysDie;
};

} // namespace Groundwork

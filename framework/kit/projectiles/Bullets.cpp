/*
 * Implements the flight of a pooled bullet and the ways its kinds react to a hit. OnSpawned aims
 * the bullet and launches it, and Do keeps steering it on physics steps until it nears its aim
 * point or a hit ends the steering. Collision handlers report to the manager, which calls back
 * Order with the target's answer; Order then deletes, explodes or fades the bullet. Deletion runs
 * from Delete through the manager to Dispose, which undoes what the flight changed, with Restore
 * and ResetBody for the parts that differ by kind, and despawns the instance for reuse.
 */
#include "framework/core/Matt.h"
#include "framework/core/Rand.h"
#include "framework/kit/projectiles/BulletKinds.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

// ---- AbstractBullet ----

void AbstractBullet::Inject(eng::Injector& in) {
    in(bulletManager);
    in(state);
    in(fireBoomManager);
}

void AbstractBullet::Awake() { _rigidbody = GetComponent<eng::Rigidbody>(); }

void AbstractBullet::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnFixedUpdate>(state->OnFixedUpdate());
}

void AbstractBullet::OnSpawned(ParamBulletFactory paramBulletFactory, eng::IMemoryPool* from) {
    pool = from;
    // The home has to be remembered before the position and parent change, since OnDespawned
    // returns the transform to it.
    home.Remember(transform());
    transform().SetPosition(paramBulletFactory.posStart);
    transform().SetParent(paramBulletFactory.parent, true);
    if (_rigidbody && GravityOffAtLaunch()) _rigidbody->useGravity = false;
    _posFinish = paramBulletFactory.posFinish + eng::Vector3::up() * bulletManager->OFFSE_UP();
    isNeedVelosity = true;
    Launched();
    // Sets the first velocity at once instead of waiting for the next physics step. It needs the
    // aim point and isNeedVelosity from above, because it may already end the steering if the
    // target is very near.
    SetVelocity();
}

void AbstractBullet::OnDespawned() {
    home.Return(transform());
    pool = nullptr;
}

void AbstractBullet::Do() {
    if (Steered()) SetVelocity();
}

void AbstractBullet::SetVelocity() {
    // The aim point itself sinks on each call, the one at launch included, which bends the path
    // downwards. With SPEED_DOWN at 0.1, ten calls lower it by 1 unit. The speed keeps its size,
    // as only the direction is recomputed.
    _posFinish = _posFinish - eng::Vector3::up() * bulletManager->SPEED_DOWN();
    const eng::Vector3 pos = transform().position();
    if (_rigidbody) _rigidbody->SetVelocity((_posFinish - pos).normalized() * bulletManager->SPEED_BULLET());
    if (FacesAim()) transform().LookAt(_posFinish);
    // Virtual: the base version lets the bullet fall, while the arrow's override makes it fly on.
    if (Matt::Identical_vektor(_posFinish, pos, 0.5f)) EndVelocity();
}

void AbstractBullet::EndVelocity() {
    // Order calls this on hits that come after the aim point was reached too; the flag keeps the
    // parent and gravity from being changed again.
    if (!isNeedVelosity) return;
    isNeedVelosity = false;
    transform().SetParent(nullptr, true);
    if (_rigidbody) _rigidbody->useGravity = true;
}

eng::Vector3 AbstractBullet::GetPos() { return transform().position(); }

void AbstractBullet::ResetBody() {
    if (!_rigidbody) return;
    _rigidbody->useGravity = false;
}

void AbstractBullet::Dispose() {
    // A null pool means the bullet is not out, so disposing twice is harmless to the pool.
    if (!pool) return;
    // Fades and their callbacks are stopped before isActiv is set again below; a late callback
    // could otherwise make the reused bullet inert.
    Restore();
    if (_rigidbody) {
        _rigidbody->SetVelocity(eng::Vector3::zero());
        _rigidbody->SetAngularVelocity(eng::Vector3::zero());
    }
    ResetBody();
    isNeedVelosity = false;
    _posFinish = eng::Vector3::zero();
    transform().SetPosition(eng::Vector3::zero());
    transform().SetEulerAngles(eng::Vector3::zero());
    isActiv = true;
    // Comes last, when the state is reset for the next shot.
    pool->Despawn(this);
}

void AbstractBullet::Boom() {
    // The boom is placed before Delete, which resets the position to zero.
    fireBoomManager->FireBoom(transform().position());
    Delete();
}

// Goes through the manager instead of calling Dispose, so that the list entry disappears together
// with the bullet.
void AbstractBullet::Delete() { bulletManager->DelBullet(this); }

// ---- MaterialFade ----

void MaterialFade::Remember(const std::vector<eng::Ref<eng::Renderer>>& renderers) {
    entries.clear();
    for (const eng::Ref<eng::Renderer>& ref : renderers) {
        eng::Renderer* r = ref.get();
        if (!r) continue;
        const std::vector<eng::Material*> materials = r->materials();
        // The index counts within one renderer: two renderers with 2 and 1 materials give the
        // indices 0, 1, 0. A null material gets an entry with white, which ToWhite and Restore
        // later pass over.
        for (size_t i = 0; i < materials.size(); ++i)
            entries.push_back(
                {ref, static_cast<int>(i), materials[i] ? materials[i]->color() : eng::Color::white()});
    }
}

namespace {
eng::Material* MaterialOf(const eng::Ref<eng::Renderer>& ref, int index) {
    eng::Renderer* r = ref.get();
    // The renderer may have gone or have fewer materials than when the entry was made, so both are
    // checked at each use.
    if (!r || index >= r->materialCount()) return nullptr;
    return r->materials()[static_cast<size_t>(index)];
}
} // namespace

void MaterialFade::ToWhite(float duration, std::function<void()> onComplete) {
    bool first = true;
    for (const Entry& e : entries) {
        eng::Material* m = MaterialOf(e.renderer, e.index);
        if (!m) continue;
        eng::Tween t = eng::DOColor(*m, eng::Color::white(), duration);
        // The material belongs to its renderer: the fade stops if the renderer goes.
        t.SetLink([ref = e.renderer] { return ref.get() != nullptr; });
        // The callback is moved into the first tween that is really created. If the material of
        // entry 0 is gone, entry 1 carries it; first then keeps the moved-from function from being
        // used again.
        if (first && onComplete) t.OnComplete(std::move(onComplete));
        first = false;
    }
}

void MaterialFade::Restore() {
    for (const Entry& e : entries) {
        eng::Material* m = MaterialOf(e.renderer, e.index);
        if (!m) continue;
        // A fade still running would overwrite the colour set on the next line.
        eng::DOKill(*m);
        m->SetColor(e.color);
    }
}

std::vector<eng::Color> MaterialFade::colorDefaunt() const {
    std::vector<eng::Color> out;
    for (const Entry& e : entries) out.push_back(e.color);
    return out;
}

// ---- Bullet_granatomet ----

void Bullet_granatomet::Fields(eng::FieldVisitor& f) { f("RADIUS_VZRIVA", RADIUS_VZRIVA); }

void Bullet_granatomet::OnCollisionEnter(const eng::Collision& collision) {
    if (!isActiv) return;
    eng::GameObject* collided = collision.gameObject.get();
    // Hits land in the fixed array, so a blast takes in 10 at most.
    const int n = eng::Physics::SphereCastNonAlloc(transform().position(), RADIUS_VZRIVA, eng::Vector3::up(),
                                                   resultsTargetS, 0.0f);
    if (n < 2) {
        bulletManager->BulletHitTarget(this, collided);
        return;
    }
    // The collided object first, then every other object the blast found, in hit order. Room is
    // kept for all of them even when the collided object is not among the hits.
    size_t count = 0;
    targetS[count++] = collided;
    for (int i = 0; i < n && count < targetS.size(); ++i) {
        eng::Collider* c = resultsTargetS[static_cast<size_t>(i)].collider.get();
        // The collided object already holds slot 0. If 10 hits are all other objects, they fill
        // slots 1 to 10, which is why targetS has 11 places.
        if (!c || &c->gameObject() == collided) continue;
        targetS[count++] = &c->gameObject();
    }
    // Only the first count slots belong to this blast; those behind them may still hold pointers
    // from an earlier one.
    bulletManager->BulletHitTargetS(this, std::span<eng::GameObject* const>(targetS.data(), count));
}

bool Bullet_granatomet::Order(WhereTargetBullet whereTargetBullet) {
    EndVelocity();
    // A spent bullet can still be deleted on request, but false keeps the manager from telling the
    // target of another goal.
    if (!isActiv) {
        if (whereTargetBullet == WhereTargetBullet::needDel) Delete();
        return false;
    }
    // One hit only: its collision handler stays quiet from now on.
    isActiv = false;
    // Both branches end in Delete, Boom by calling it itself, and so in Dispose, which sets
    // isActiv again for the next shot.
    if (whereTargetBullet == WhereTargetBullet::needDel)
        Delete();
    else
        Boom();
    return true;
}

// ---- The colour bullets ----

namespace {
// The reaction of the colour bullets (and, after sticking, of the arrow) to an answer.
enum class Reaction { Fade, Delete, Explode, ExplodeThenDelete };

// Explode and ExplodeThenDelete differ only for the arrow, whose boom leaves it in place; the
// colour bullets' Boom deletes them in either case.
Reaction ColourReaction(WhereTargetBullet w) {
    switch (w) {
    case WhereTargetBullet::needDel:
        return Reaction::Delete;
    case WhereTargetBullet::enemyStaticElive:
    case WhereTargetBullet::enemyStaticDie:
    case WhereTargetBullet::enemyDinamicElive:
    case WhereTargetBullet::enemyDinamicDie:
    case WhereTargetBullet::objectStaticElive:
        return Reaction::Explode;
    case WhereTargetBullet::objectStaticDie:
        return Reaction::ExplodeThenDelete;
    default: // not, wall, ignor and values no target should give
        return Reaction::Fade;
    }
}
} // namespace

void Bullet_moreMat::Awake() {
    AbstractBullet::Awake();
    _rendererS.clear();
    for (eng::Renderer* r : gameObject().GetComponentsInChildren<eng::Renderer>(true))
        _rendererS.emplace_back(r);
    colorDefaunt.Remember(_rendererS);
}

void Bullet_moreMat::OnDestroy() {
    colorDefaunt.Restore();
    // The sequence's callback holds this, so it must not outlive the bullet.
    mySequence.Kill();
}

void Bullet_moreMat::OnCollisionEnter(const eng::Collision& collision) {
    bulletManager->BulletHitTarget(this, collision.gameObject.get());
}

// A fading bullet stays active until the fade is over. One that touches a wall and then an enemy
// within the 1.5 s still explodes; after that only needDel has an effect.
bool Bullet_moreMat::Order(WhereTargetBullet whereTargetBullet) {
    EndVelocity();
    if (!isActiv) {
        if (whereTargetBullet == WhereTargetBullet::needDel) Delete();
        return false;
    }
    switch (ColourReaction(whereTargetBullet)) {
    case Reaction::Delete:
        Delete();
        break;
    case Reaction::Explode:
    case Reaction::ExplodeThenDelete:
        Boom();
        break;
    case Reaction::Fade:
        SetColor();
        break;
    }
    return true;
}

void Bullet_moreMat::SetColor() {
    if (isProcesSetColor) return;
    isProcesSetColor = true;
    colorDefaunt.ToWhite(kFadeTime);
    mySequence.Kill();
    mySequence = eng::Tweens::CreateSequence();
    // The end is timed by its own interval, not by the colour tweens, so a bullet without any
    // material also becomes inert after 1.5 s.
    mySequence.AppendInterval(kFadeTime).AppendCallback([this] {
        isProcesSetColor = false;
        isActiv = false;
    });
    mySequence.SetTarget(static_cast<const eng::Object*>(this));
}

void Bullet_moreMat::Restore() {
    // Stops the tweens and puts the colours back; killing the sequence then keeps its callback
    // from touching a reused bullet.
    colorDefaunt.Restore();
    mySequence.Kill();
    isProcesSetColor = false;
}

// ---- Bullet_moreMat_iskra ----

void Bullet_moreMat_iskra::Fields(eng::FieldVisitor& f) { f("_rendererS", _rendererS); }

void Bullet_moreMat_iskra::Awake() {
    // Skips Bullet_moreMat::Awake on purpose: that would replace the configured _rendererS with
    // all the renderers found in the children.
    AbstractBullet::Awake();
    colorDefaunt.Remember(_rendererS);
    _particleSystem.clear();
    for (eng::ParticleSystem* p : gameObject().GetComponentsInChildren<eng::ParticleSystem>(true))
        _particleSystem.emplace_back(p);
}

// Runs from OnSpawned before the first velocity is set. Each axis gets its own random spin between
// -20 and 20, so both the direction and the rate differ from shot to shot.
void Bullet_moreMat_iskra::Launched() {
    if (!_rigidbody) return;
    const float x = Rand::Float(-kSpin, kSpin);
    const float y = Rand::Float(-kSpin, kSpin);
    const float z = Rand::Float(-kSpin, kSpin);
    _rigidbody->SetAngularVelocity(eng::Vector3(x, y, z));
}

void Bullet_moreMat_iskra::SetColor() {
    // The base makes the same check but returns nothing, so it is repeated here to stop the
    // particles only when a fade starts.
    if (isProcesSetColor) return;
    Bullet_moreMat::SetColor();
    for (const auto& p : _particleSystem)
        if (eng::ParticleSystem* ps = p.get()) ps->Stop();
}

void Bullet_moreMat_iskra::Restore() {
    Bullet_moreMat::Restore();
    // Undoes the Stop made by SetColor, so that a reused bullet sparks again.
    for (const auto& p : _particleSystem)
        if (eng::ParticleSystem* ps = p.get()) ps->Play();
}

// ---- Bullet_oneMat ----

void Bullet_oneMat::Awake() {
    AbstractBullet::Awake();
    _renderer = GetComponent<eng::Renderer>();
    // Remembered once, before any fade, as the colour that Restore puts back.
    if (eng::Renderer* r = _renderer.get()) colorDefaunt = r->material()->color();
}

void Bullet_oneMat::OnDestroy() { colorTween.Kill(); }

void Bullet_oneMat::OnCollisionEnter(const eng::Collision& collision) {
    bulletManager->BulletHitTarget(this, collision.gameObject.get());
}

bool Bullet_oneMat::Order(WhereTargetBullet whereTargetBullet) {
    EndVelocity();
    if (!isActiv) {
        if (whereTargetBullet == WhereTargetBullet::needDel) Delete();
        return false;
    }
    switch (ColourReaction(whereTargetBullet)) {
    case Reaction::Delete:
        Delete();
        break;
    case Reaction::Explode:
    case Reaction::ExplodeThenDelete:
        Boom();
        break;
    case Reaction::Fade:
        SetColor();
        break;
    }
    return true;
}

void Bullet_oneMat::SetColor() {
    if (isProcesSetColor) return;
    isProcesSetColor = true;
    eng::Renderer* r = _renderer.get();
    // Without a renderer there is no tween whose completion could end the fade, so the bullet
    // becomes inert at once.
    if (!r) {
        isProcesSetColor = false;
        isActiv = false;
        return;
    }
    colorTween.Kill();
    colorTween = eng::DOColor(*r->material(), eng::Color::white(), kFadeTime);
    // The completion callback holds this; OnDestroy and Restore therefore kill the tween.
    colorTween.SetLink([ref = _renderer] { return ref.get() != nullptr; }).OnComplete([this] {
        isProcesSetColor = false;
        isActiv = false;
    });
}

void Bullet_oneMat::Restore() {
    // Killed before the colour is set, or the tween would go on whitening the material and could
    // later make a reused bullet inert.
    colorTween.Kill();
    if (eng::Renderer* r = _renderer.get()) r->material()->SetColor(colorDefaunt);
    isProcesSetColor = false;
}

// ---- Bullet_strela ----

void Bullet_strela::Fields(eng::FieldVisitor& f) {
    f("pointFire", pointFire);
    f("_renderer", _renderer);
    f("GameObject_meshStrela", GameObject_meshStrela);
    f("GameObject_localPosition_forvord", GameObject_localPosition_forvord);
}

void Bullet_strela::Awake() {
    AbstractBullet::Awake();
    // Once, for good: an arrow never falls.
    if (_rigidbody) _rigidbody->useGravity = false;
    colorDefaunt.Remember({_renderer});
}

void Bullet_strela::OnDestroy() {
    colorDefaunt.Restore();
    mySequence.Kill();
}

void Bullet_strela::OnTriggerEnter(eng::Collider& other) {
    if (!isActiv) return;
    bulletManager->BulletHitTarget(this, &other.gameObject());
}

// Reached with true from Order, when the arrow sticks, and with false from SetVelocity, when it
// reaches its aim point. Either way isActiv is cleared, which stops the steering and makes later
// triggers return early, so it runs once per flight. The mesh offset is absolute, 0.2 along local
// z by default, and does not add up over shots.
void Bullet_strela::EndVelocity(bool _isKinematic) {
    transform().SetParent(nullptr, true);
    isNeedVelosity = false;
    isActiv = false;
    if (_rigidbody) _rigidbody->isKinematic = _isKinematic;
    if (eng::GameObject* mesh = GameObject_meshStrela.get())
        mesh->transform().SetLocalPosition(GameObject_localPosition_forvord);
}

bool Bullet_strela::Order(WhereTargetBullet whereTargetBullet) {
    // Leaves before EndVelocity, so an arrow flies on through a target that answers ignor.
    if (whereTargetBullet == WhereTargetBullet::ignor || !isActiv) return false;
    EndVelocity(true);
    switch (ColourReaction(whereTargetBullet)) {
    case Reaction::Delete:
        Delete();
        break;
    case Reaction::Explode:
        // No Delete here: the arrow stays stuck where it is, and stays listed by the manager until
        // it is deleted from elsewhere.
        BoomHere();
        break;
    case Reaction::ExplodeThenDelete:
        // The boom goes first because it reads the arrow's position, which Delete resets.
        BoomHere();
        Delete();
        break;
    case Reaction::Fade:
        SetColor();
        break;
    }
    return true;
}

eng::Vector3 Bullet_strela::GetPos() {
    // Falls back to the arrow's own position when no pointFire is set or it is gone.
    if (eng::Transform* p = pointFire.get()) return p->position();
    return transform().position();
}

void Bullet_strela::BoomHere() { fireBoomManager->FireBoom(GetPos()); }

void Bullet_strela::SetColor() {
    if (isProcesSetColor) return;
    isProcesSetColor = true;
    colorDefaunt.ToWhite(kFadeTime);
    mySequence.Kill();
    mySequence = eng::Tweens::CreateSequence();
    // Only the flag is cleared; EndVelocity has already made the arrow inactive before the fade
    // starts.
    mySequence.AppendInterval(kFadeTime).AppendCallback([this] { isProcesSetColor = false; });
    mySequence.SetTarget(static_cast<const eng::Object*>(this));
}

void Bullet_strela::Restore() {
    colorDefaunt.Restore();
    mySequence.Kill();
    isProcesSetColor = false;
}

// Takes back what EndVelocity did to the body and the mesh, so the next shot can move again with
// its mesh unshifted. Gravity needs no reset, as this kind never turns it on.
void Bullet_strela::ResetBody() {
    if (_rigidbody) _rigidbody->isKinematic = false;
    if (eng::GameObject* mesh = GameObject_meshStrela.get())
        mesh->transform().SetLocalPosition(eng::Vector3::zero());
}

} // namespace Groundwork

/*
 * Starts tweens on the current manager, either from accessors the caller supplies or from a
 * property of a target object. Each DO function that starts a tween binds its target to a small
 * handle, builds a getter and a setter that hold copies of it, and passes the new tween through
 * Attach, which records the object's address and, for a weak reference, a liveness check. The
 * accessors ask the handle for its pointer on each call, so a weak target that has gone is
 * skipped. DOKill derives the same address to find those tweens again.
 */
#pragma once
// Shortcut tweens on the current TweenManager (TweenManager::Current()).
//
// Tweens:: holds the generic forms (To, ToEuler, Jump, Shake, ShakeRotation, CreateSequence,
// DelayedCall, Kill, KillAll, IsTweening). The DO functions tween one property of an engine
// object; they are templates on the target's accessors, so they need no scene headers:
//
//   DOMove, DOMoveX/Y/Z, DOLocalMove, DOLocalMoveX/Y/Z   position() / localPosition()
//   DORotate, DOLocalRotate (Euler degrees, shorter way)  rotation() / localRotation()
//   DORotateQuaternion, DOLocalRotateQuaternion
//   DOScale (uniform or Vector3), DOScaleX/Y/Z             localScale()
//   DOJump, DOLocalJump                                    position() / localPosition()
//   DOShakePosition, DOShakeRotation, DOShakeScale         local position / rotation / scale
//   DOFade          alpha() of a canvas group, else the alpha of color() (images, materials),
//                   or of a named material colour
//   DOColor         color() (images, a material's "_Color"), or a named material colour
//   DOAnchorPos, DOAnchorPosX/Y                            anchoredPosition()
//   DOKill(target, complete)                               kills the target's tweens
//
// Every DO function takes the target first, then the end value, then the duration (shakes: the
// duration, then the strength), like the Tweens:: forms. The target is an object passed by
// reference or pointer, or a weak reference (anything whose get() returns the object's pointer, or
// null once it is gone); a tween on a weak reference kills itself once the object is gone. The
// object's address is the tween's target, so Tweens::Kill(&object) or DOKill(object) stops it.
// A tween on a plain reference must be killed before its object goes away.
#include "platform/tween/TweenManager.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace eng {

namespace Tweens {

// E is the type of the end value, and TweenValueOfT derives from it the type that the getter
// returns and the setter takes. No target is set here, so a caller who wants to kill the tween by
// address must call SetTarget on the result.
template <class E>
Tween To(TweenGetter<detail::TweenValueOfT<E>> getter, TweenSetter<detail::TweenValueOfT<E>> setter,
         const E& end, float duration) {
    return TweenManager::Current().To<E>(std::move(getter), std::move(setter), end, duration);
}
inline Tween ToEuler(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter, const Vector3& endDegrees,
                     float duration) {
    return TweenManager::Current().ToEuler(std::move(getter), std::move(setter), endDegrees, duration);
}
inline Tween Jump(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, const Vector3& end, float power,
                  int numJumps, float duration) {
    return TweenManager::Current().Jump(std::move(getter), std::move(setter), end, power, numJumps, duration);
}
// The DOShake functions repeat these defaults and pass every argument on explicitly, so a default
// changed here does not reach them; change both together.
inline Tween Shake(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, float duration, const Vector3& strength,
                   int vibrato = 10, float randomness = 90, bool fadeOut = true) {
    return TweenManager::Current().Shake(std::move(getter), std::move(setter), duration, strength, vibrato,
                                         randomness, fadeOut);
}
inline Tween ShakeRotation(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter, float duration,
                           const Vector3& strengthDegrees, int vibrato = 10, float randomness = 90,
                           bool fadeOut = true) {
    return TweenManager::Current().ShakeRotation(std::move(getter), std::move(setter), duration, strengthDegrees,
                                                 vibrato, randomness, fadeOut);
}
inline Sequence CreateSequence() { return TweenManager::Current().CreateSequence(); }
inline Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = false) {
    return TweenManager::Current().DelayedCall(delay, std::move(callback), ignoreTimeScale);
}
// The target is a bare address, so pass the same pointer value that was given to SetTarget. With
// multiple inheritance, a pointer to another base of the same object can hold a different address.
inline int Kill(const void* target, bool complete = false) { return TweenManager::Current().Kill(target, complete); }
inline int KillAll(bool complete = false) { return TweenManager::Current().KillAll(complete); }
inline bool IsTweening(const void* target) { return TweenManager::Current().IsTweening(target); }

} // namespace Tweens

namespace detail {

// A weak reference: get() yields the object's pointer, or null once the object is gone.
template <class R>
concept WeakTarget = !std::is_pointer_v<R> && requires(const R& r) {
    { r.get() } -> std::convertible_to<const volatile void*>;
    // The conversion test above would also accept a get() returning a class that converts to a
    // pointer. The accessors declare `auto* o = b.get()`, which needs a real pointer.
    requires std::is_pointer_v<decltype(r.get())>;
};

// Gives a raw address the same get() as a weak reference, so the accessors are written once for
// both.
template <class T>
struct PlainTarget {
    // The marker kIsWeak looks for. Without it Attach would link plain targets too, with a check
    // that only compares a stored address with null.
    static constexpr bool kPlain = true;
    // Borrowed, not owned. It keeps its value after the object is destroyed, so the null checks in
    // the accessors only catch a pointer that was null from the start.
    T* object;
    T* get() const { return object; }
};

// What a shortcut's lambdas capture: the object's address, or a copy of the weak reference.
template <class R>
auto BindTarget(R&& target) {
    using Raw = std::remove_cvref_t<R>;
    // Chosen at compile time. Raw drops the reference and const, so a const weak reference or a
    // temporary one is still recognised as weak.
    if constexpr (std::is_pointer_v<Raw>) {
        return PlainTarget<std::remove_pointer_t<Raw>>{target};
    } else if constexpr (WeakTarget<Raw>) {
        // A named parameter is an lvalue even when a temporary was passed, so this copies the weak
        // reference. The tween then does not depend on the caller's own one staying alive.
        return Raw(target);
    } else {
        // R deduces to a reference type only for an lvalue argument. For a temporary object R&& is
        // an rvalue reference and compilation stops here, because the stored address would dangle
        // once the calling statement ended.
        static_assert(std::is_lvalue_reference_v<R&&>, "a shortcut target must outlive its tween");
        // Only the reference is removed, so const stays: a const object yields a pointer to const,
        // and a shortcut whose setter is a non-const member then fails to compile.
        return PlainTarget<std::remove_reference_t<R>>{&target};
    }
}

// True for a handle type without a kPlain member. BindTarget produces just the two sorts of
// handle, so whatever is not a PlainTarget is a copied weak reference.
template <class B>
inline constexpr bool kIsWeak = !requires { B::kPlain; };

template <class B>
Tween Attach(Tween tween, const B& bound) {
    // The address is taken once, when the tween is made, and remains its key even after a weak
    // target has gone. The cast to const void* must match the one in DOKill.
    tween.SetTarget(static_cast<const void*>(bound.get()));
    // The predicate holds its own copy of the handle because `bound` belongs to the calling
    // function. It answers true while the object exists.
    if constexpr (kIsWeak<B>) tween.SetLink([bound] { return bound.get() != nullptr; });
    return tween;
}

// Getter and setter pairs over one accessor pair of the target; Read/Write name the members.
#define GW_TWEEN_GETTER(T, expr) [b]() -> T { auto* o = b.get(); return o ? T(expr) : T{}; }
// Both macros need a local handle named `b` where they are used, and their argument is written in
// terms of `o`, plus `v` in the setter. For a target that is gone, the getter returns T{} and the
// setter does nothing.
#define GW_TWEEN_SETTER(T, stmt) [b](const T& v) { if (auto* o = b.get()) { stmt; } }

} // namespace detail

// ---- Position ----

template <class R>
Tween DOMove(R&& target, const Vector3& end, float duration) {
    // The forward matters here and in the other shortcuts: a plain `target` would be an lvalue
    // whatever was passed, and a temporary object would slip past the check in BindTarget. The
    // lambdas copy `b`, so it may go out of scope on return.
    auto b = detail::BindTarget(std::forward<R>(target));
    return detail::Attach(TweenManager::Current().To<Vector3>(GW_TWEEN_GETTER(Vector3, o->position()),
                                                              GW_TWEEN_SETTER(Vector3, o->SetPosition(v)), end,
                                                              duration),
                          b);
}

template <class R>
Tween DOLocalMove(R&& target, const Vector3& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // The tween is filed under the same object address as one from DOMove, so a single DOKill
    // covers both.
    return detail::Attach(TweenManager::Current().To<Vector3>(GW_TWEEN_GETTER(Vector3, o->localPosition()),
                                                              GW_TWEEN_SETTER(Vector3, o->SetLocalPosition(v)),
                                                              end, duration),
                          b);
}

namespace detail {
// One axis of a Vector3 property, read and written whole. Get and Set are captureless, so the
// accessors hold only the target and fit std::function's inline storage (no allocation).
template <int Axis, class B, class Get, class Set>
Tween AxisTween(const B& b, Get, Set, float end, float duration) {
    // Get and Set arrive only as types, and the lambdas below create them afresh with Get{} and
    // Set{}. That works for captureless lambdas alone, since captured state could not be rebuilt
    // from the type.
    static_assert(std::is_empty_v<Get> && std::is_empty_v<Set>, "axis accessors must capture nothing");
    return Attach(TweenManager::Current().To<float>(
                      [b]() -> float {
                          auto* o = b.get();
                          // The getter reads the whole vector and picks out one component. Axis is
                          // fixed at compile time and must be a valid index for the property's
                          // type.
                          return o ? Get{}(*o)[Axis] : 0.0f;
                      },
                      [b](const float& v) {
                          if (auto* o = b.get()) {
                              // Reads the current vector at each write instead of keeping one from
                              // the start, so the other axes keep whatever was last written to
                              // them. With (1, 2, 3), Axis 0 and v = 5, it writes (5, 2, 3). This
                              // lets DOMoveX and DOMoveY run on one object together.
                              auto value = Get{}(*o);
                              value[Axis] = v;
                              Set{}(*o, value);
                          }
                      },
                      end, duration),
                  b);
}
} // namespace detail

// Defines one shortcut per use. The accessor lambdas take `auto` because the object's type is
// known only once R is deduced, and they must stay captureless for AxisTween. Keep // comments out
// of the body: the backslashes join the lines first, so one would swallow the rest of the macro.
#define GW_TWEEN_AXIS(Name, Axis, Getter, Setter)                                                         \
    template <class R>                                                                                    \
    Tween Name(R&& target, float end, float duration) {                                                   \
        auto b = detail::BindTarget(std::forward<R>(target));                                             \
        return detail::AxisTween<Axis>(                                                                   \
            b, [](const auto& o) { return o.Getter(); }, [](auto& o, const auto& v) { o.Setter(v); }, end, \
            duration);                                                                                    \
    }

// Expands to DOMoveX(target, end, duration), which reads position(), replaces component 0 and
// hands the whole vector to SetPosition.
GW_TWEEN_AXIS(DOMoveX, 0, position, SetPosition)
GW_TWEEN_AXIS(DOMoveY, 1, position, SetPosition)
GW_TWEEN_AXIS(DOMoveZ, 2, position, SetPosition)
GW_TWEEN_AXIS(DOLocalMoveX, 0, localPosition, SetLocalPosition)
GW_TWEEN_AXIS(DOLocalMoveY, 1, localPosition, SetLocalPosition)
GW_TWEEN_AXIS(DOLocalMoveZ, 2, localPosition, SetLocalPosition)
GW_TWEEN_AXIS(DOScaleX, 0, localScale, SetLocalScale)
GW_TWEEN_AXIS(DOScaleY, 1, localScale, SetLocalScale)
GW_TWEEN_AXIS(DOScaleZ, 2, localScale, SetLocalScale)
GW_TWEEN_AXIS(DOAnchorPosX, 0, anchoredPosition, SetAnchoredPosition)
GW_TWEEN_AXIS(DOAnchorPosY, 1, anchoredPosition, SetAnchoredPosition)

#undef GW_TWEEN_AXIS

// ---- Rotation ----

template <class R>
Tween DORotate(R&& target, const Vector3& endDegrees, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // The accessors exchange quaternions while the end value stays in degrees; ToEuler accepts
    // that mix, so nothing is converted here.
    return detail::Attach(TweenManager::Current().ToEuler(GW_TWEEN_GETTER(Quaternion, o->rotation()),
                                                          GW_TWEEN_SETTER(Quaternion, o->SetRotation(v)),
                                                          endDegrees, duration),
                          b);
}

template <class R>
Tween DOLocalRotate(R&& target, const Vector3& endDegrees, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    return detail::Attach(TweenManager::Current().ToEuler(GW_TWEEN_GETTER(Quaternion, o->localRotation()),
                                                          GW_TWEEN_SETTER(Quaternion, o->SetLocalRotation(v)),
                                                          endDegrees, duration),
                          b);
}

template <class R>
Tween DORotateQuaternion(R&& target, const Quaternion& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // Uses the generic To, not ToEuler, because the end is already a quaternion and there are no
    // angles to interpret.
    return detail::Attach(TweenManager::Current().To<Quaternion>(GW_TWEEN_GETTER(Quaternion, o->rotation()),
                                                                 GW_TWEEN_SETTER(Quaternion, o->SetRotation(v)),
                                                                 end, duration),
                          b);
}

template <class R>
Tween DOLocalRotateQuaternion(R&& target, const Quaternion& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    return detail::Attach(
        TweenManager::Current().To<Quaternion>(GW_TWEEN_GETTER(Quaternion, o->localRotation()),
                                               GW_TWEEN_SETTER(Quaternion, o->SetLocalRotation(v)), end, duration),
        b);
}

// ---- Scale ----

template <class R>
Tween DOScale(R&& target, const Vector3& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    return detail::Attach(TweenManager::Current().To<Vector3>(GW_TWEEN_GETTER(Vector3, o->localScale()),
                                                              GW_TWEEN_SETTER(Vector3, o->SetLocalScale(v)), end,
                                                              duration),
                          b);
}

template <class R>
Tween DOScale(R&& target, float end, float duration) {
    // A uniform end of 2 becomes (2, 2, 2). The target is forwarded unbound, so the Vector3
    // overload does the binding and still rejects a temporary object.
    return DOScale(std::forward<R>(target), Vector3(end, end, end), duration);
}

// ---- Jumps and shakes ----

template <class R>
Tween DOJump(R&& target, const Vector3& end, float power, int numJumps, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // The jump drives the whole position, not just its height, so another position tween on the
    // same object would write the same value.
    return detail::Attach(TweenManager::Current().Jump(GW_TWEEN_GETTER(Vector3, o->position()),
                                                       GW_TWEEN_SETTER(Vector3, o->SetPosition(v)), end, power,
                                                       numJumps, duration),
                          b);
}

template <class R>
Tween DOLocalJump(R&& target, const Vector3& end, float power, int numJumps, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    return detail::Attach(TweenManager::Current().Jump(GW_TWEEN_GETTER(Vector3, o->localPosition()),
                                                       GW_TWEEN_SETTER(Vector3, o->SetLocalPosition(v)), end,
                                                       power, numJumps, duration),
                          b);
}

template <class R>
Tween DOShakePosition(R&& target, float duration, const Vector3& strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // Shakes the local position, whereas DOMove and DOJump drive position(). There is no end value
    // to pass: the manager gets the strength and works from the accessors.
    return detail::Attach(TweenManager::Current().Shake(GW_TWEEN_GETTER(Vector3, o->localPosition()),
                                                        GW_TWEEN_SETTER(Vector3, o->SetLocalPosition(v)), duration,
                                                        strength, vibrato, randomness, fadeOut),
                          b);
}

template <class R>
Tween DOShakeRotation(R&& target, float duration, const Vector3& strengthDegrees, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // The strength is in degrees although the accessors carry quaternions, as with ToEuler.
    return detail::Attach(TweenManager::Current().ShakeRotation(GW_TWEEN_GETTER(Quaternion, o->localRotation()),
                                                                GW_TWEEN_SETTER(Quaternion, o->SetLocalRotation(v)),
                                                                duration, strengthDegrees, vibrato, randomness,
                                                                fadeOut),
                          b);
}

template <class R>
Tween DOShakeScale(R&& target, float duration, const Vector3& strength, int vibrato = 10, float randomness = 90,
                   bool fadeOut = true) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // Writes all components of the scale, so it shares its property with DOScale and the
    // single-axis scale tweens.
    return detail::Attach(TweenManager::Current().Shake(GW_TWEEN_GETTER(Vector3, o->localScale()),
                                                        GW_TWEEN_SETTER(Vector3, o->SetLocalScale(v)), duration,
                                                        strength, vibrato, randomness, fadeOut),
                          b);
}

// ---- Colours and alphas ----

template <class R>
Tween DOColor(R&& target, const Color& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // The whole colour is tweened, alpha included. A DOFade that runs through the same color()
    // also writes alpha, and whichever tween updates last decides it.
    return detail::Attach(TweenManager::Current().To<Color>(GW_TWEEN_GETTER(Color, o->color()),
                                                            GW_TWEEN_SETTER(Color, o->SetColor(v)), end, duration),
                          b);
}

// A named colour of a material ("_SpecColor").
template <class R>
Tween DOColor(R&& target, const Color& end, std::string_view property, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // Each lambda owns a std::string copy of the name. The string_view may point into a buffer
    // that is gone by the time the tween runs, long after this call has returned. The extra
    // capture is why the getter and setter macros are not used here.
    return detail::Attach(TweenManager::Current().To<Color>(
                              [b, name = std::string(property)]() -> Color {
                                  auto* o = b.get();
                                  return o ? o->GetColor(name) : Color{};
                              },
                              [b, name = std::string(property)](const Color& v) {
                                  if (auto* o = b.get()) o->SetColor(name, v);
                              },
                              end, duration),
                          b);
}

template <class R>
Tween DOFade(R&& target, float endAlpha, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    using T = std::remove_pointer_t<decltype(b.get())>;
    // Checked at compile time on the object itself, not on the weak reference, since T comes from
    // what get() points to. Both alpha() and SetAlpha must be usable; a type that has only one of
    // them takes the colour branch.
    if constexpr (requires(T& o) {
                      o.alpha();
                      o.SetAlpha(1.0f);
                  }) {
        return detail::Attach(TweenManager::Current().To<float>(GW_TWEEN_GETTER(float, o->alpha()),
                                                                GW_TWEEN_SETTER(float, o->SetAlpha(v)), endAlpha,
                                                                duration),
                              b);
    } else {
        return detail::Attach(TweenManager::Current().To<float>(GW_TWEEN_GETTER(float, o->color().a),
                                                                [b](const float& v) {
                                                                    if (auto* o = b.get()) {
                                                                        // Reads the colour again at each write, so a change
                                                                        // made to the other channels during the fade is
                                                                        // kept. A colour of (1, 0.5, 0) with alpha 1 becomes
                                                                        // the same colour with alpha 0.5 when v is 0.5.
                                                                        Color c = o->color();
                                                                        c.a = v;
                                                                        o->SetColor(c);
                                                                    }
                                                                },
                                                                endAlpha, duration),
                              b);
    }
}

// The alpha of a named material colour.
template <class R>
Tween DOFade(R&& target, float endAlpha, std::string_view property, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // As in the named DOColor, both lambdas keep their own copy of the property name because the
    // view may not outlive this call.
    return detail::Attach(TweenManager::Current().To<float>(
                              [b, name = std::string(property)]() -> float {
                                  auto* o = b.get();
                                  return o ? o->GetColor(name).a : 0.0f;
                              },
                              [b, name = std::string(property)](const float& v) {
                                  if (auto* o = b.get()) {
                                      // The named colour is fetched, given the new alpha and
                                      // stored whole, so its other channels follow any change made
                                      // meanwhile.
                                      Color c = o->GetColor(name);
                                      c.a = v;
                                      o->SetColor(name, c);
                                  }
                              },
                              endAlpha, duration),
                          b);
}

// ---- UI ----

template <class R>
Tween DOAnchorPos(R&& target, const Vector2& end, float duration) {
    auto b = detail::BindTarget(std::forward<R>(target));
    // Drives both components at once; DOAnchorPosX and DOAnchorPosY each leave the other component
    // as they find it.
    return detail::Attach(TweenManager::Current().To<Vector2>(GW_TWEEN_GETTER(Vector2, o->anchoredPosition()),
                                                              GW_TWEEN_SETTER(Vector2, o->SetAnchoredPosition(v)),
                                                              end, duration),
                          b);
}

// ---- Killing ----

template <class R>
int DOKill(R&& target, bool complete = false) {
    // Binding again gives the address that Attach recorded, so an object, a pointer to it or a
    // weak reference to it all find the same tweens, whichever form started them. A weak reference
    // whose object has gone yields null here and no longer leads to the old address.
    auto b = detail::BindTarget(std::forward<R>(target));
    return Tweens::Kill(static_cast<const void*>(b.get()), complete);
}

#undef GW_TWEEN_GETTER
#undef GW_TWEEN_SETTER

} // namespace eng

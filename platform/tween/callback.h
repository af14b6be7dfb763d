// InlineFunction: a move-only callable that keeps small captures inside itself.
//
// Contract:
// - A callable whose size fits Capacity (and whose alignment fits max_align_t) is stored in place: making,
//   moving and calling it allocate nothing. Tween records keep their callbacks this way, so a pooled
//   record starts a new animation without touching the heap.
// - A larger callable is kept on the heap (one allocation when it is stored). Capturing a pointer or
//   two, a handle and a number stays well inside the default 48 bytes.
// - Calling an empty InlineFunction does nothing and returns a value-initialised R.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <class Signature, size_t Capacity = 48>
class InlineFunction;

template <class R, class... A, size_t Capacity>
class InlineFunction<R(A...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}

    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, A...>)
        InlineFunction(F&& f) {  // NOLINT: converting on purpose, like std::function
        if constexpr (Fits<D>) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
            ops_ = &InPlace<D>::ops;
        } else {
            *reinterpret_cast<D**>(storage_) = new D(std::forward<F>(f));
            ops_ = &OnHeap<D>::ops;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { Take(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }

    R operator()(A... args) {
        if (!ops_) return R();
        return ops_->invoke(storage_, std::forward<A>(args)...);
    }

    void Reset() {
        if (ops_) ops_->destroy(storage_);
        ops_ = nullptr;
    }

private:
    template <class D>
    static constexpr bool Fits = sizeof(D) <= Capacity &&
                                 alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

    struct Ops {
        R (*invoke)(void*, A&&...);
        void (*move)(void* to, void* from);  // leaves `from` destroyed
        void (*destroy)(void*);
    };
    template <class D>
    struct InPlace {
        static R Invoke(void* s, A&&... a) { return (*static_cast<D*>(s))(std::forward<A>(a)...); }
        static void Move(void* to, void* from) {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* s) { static_cast<D*>(s)->~D(); }
        static constexpr Ops ops{&Invoke, &Move, &Destroy};
    };
    template <class D>
    struct OnHeap {
        static D*& Ptr(void* s) { return *static_cast<D**>(s); }
        static R Invoke(void* s, A&&... a) { return (*Ptr(s))(std::forward<A>(a)...); }
        static void Move(void* to, void* from) { *static_cast<D**>(to) = Ptr(from); }
        static void Destroy(void* s) { delete Ptr(s); }
        static constexpr Ops ops{&Invoke, &Move, &Destroy};
    };

    void Take(InlineFunction& other) {
        if (other.ops_) {
            other.ops_->move(storage_, other.storage_);
            ops_ = other.ops_;
            other.ops_ = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity < sizeof(void*) ? sizeof(void*) : Capacity];
    const Ops* ops_ = nullptr;
};

using TweenCallback = InlineFunction<void()>;

}  // namespace platform

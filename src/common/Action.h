#pragma once
// A button-click action without arguments, or none. Unlike a bare function it has an identity, so
// the same action can be removed from a button and added again (registered once however often a
// popup is opened): copies of one Action are the same action, and Of(instance, method) made twice
// for the same pair are the same action too.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}
    template <class F>
        requires(std::invocable<F&> && !std::same_as<std::decay_t<F>, Action> && !std::same_as<std::decay_t<F>, std::nullptr_t>)
    Action(F function) {
        if constexpr (std::is_constructible_v<bool, F&>)
            if (!static_cast<bool>(function)) return;  // an empty function or a null pointer is no action
        body = std::make_shared<const std::function<void()>>(std::move(function));
    }

    template <class C>
    static Action Of(C* instance, void (C::*method)()) {
        Action action([instance, method] { (instance->*method)(); });
        action.instance = instance;
        static_assert(sizeof(method) <= sizeof(Key));
        std::memcpy(action.method.data(), &method, sizeof(method));
        return action;
    }

    explicit operator bool() const { return body != nullptr; }
    void operator()() const {
        if (body) (*body)();
    }
    bool SameAs(const Action& other) const {
        if (!body || !other.body) return false;
        if (instance || other.instance) return instance == other.instance && method == other.method;
        return body == other.body;
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    std::shared_ptr<const std::function<void()>> body;
    const void* instance = nullptr;
    Key method{};
};

#pragma once
// Multicast events. Handlers run in subscription order on a snapshot taken when the event is
// raised, so handlers may add or remove handlers while it runs. A handler added twice is called
// twice. Handlers given as (instance, method) can be removed by that identity, which is how the
// application removes and re-adds the same handler; removal takes the most recently added match.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using HandlerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    HandlerId Add(Function function) { return Insert(std::move(function), nullptr, {}); }

    template <class C>
    HandlerId Add(C* instance, void (C::*method)(Args...)) {
        return Insert([instance, method](Args... args) { (instance->*method)(args...); }, instance,
                      MethodKey(method));
    }

    template <class C>
    bool Remove(C* instance, void (C::*method)(Args...)) {
        const auto key = MethodKey(method);
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            if (it->instance == instance && it->method == key) {
                handlers.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }

    bool Remove(HandlerId id) {
        auto it = std::find_if(handlers.begin(), handlers.end(), [id](const Handler& h) { return h.id == id; });
        if (it == handlers.end()) return false;
        handlers.erase(it);
        return true;
    }

    void Clear() { handlers.clear(); }
    std::size_t Count() const { return handlers.size(); }
    bool Empty() const { return handlers.empty(); }

    template <class... CallArgs>
    void Raise(CallArgs&&... args) const {
        const std::vector<Handler> snapshot = handlers;
        for (const auto& handler : snapshot) handler.function(args...);
    }
    template <class... CallArgs>
    void operator()(CallArgs&&... args) const { Raise(std::forward<CallArgs>(args)...); }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;

    struct Handler {
        Function function;
        const void* instance;
        Key method;
        HandlerId id;
    };

    template <class M>
    static Key MethodKey(M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    HandlerId Insert(Function function, const void* instance, Key method) {
        const HandlerId id = ++nextId;
        handlers.push_back(Handler{std::move(function), instance, method, id});
        return id;
    }

    std::vector<Handler> handlers;
    HandlerId nextId = 0;
};

// Disconnects a handler from an event when it goes out of scope (engine-internal wiring).
class Connection {
public:
    Connection() = default;
    template <class E>
    Connection(E& event, HandlerId id) : disconnect([&event, id] { event.Remove(id); }) {}
    Connection(Connection&& other) noexcept : disconnect(std::move(other.disconnect)) { other.disconnect = nullptr; }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            disconnect = std::move(other.disconnect);
            other.disconnect = nullptr;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (disconnect) disconnect();
        disconnect = nullptr;
    }

private:
    std::function<void()> disconnect;
};

template <class E, class F>
Connection Connect(E& event, F&& function) {
    return Connection(event, event.Add(std::forward<F>(function)));
}

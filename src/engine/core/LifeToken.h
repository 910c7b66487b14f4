#pragma once
// Weak references to scene objects and components. A reference reads as empty once its target is
// destroyed (at once, not only at the end of the frame when the memory goes).

#include <memory>

struct LifeToken {
    bool alive = true;
};

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* object) : target(object), life(object ? object->Life() : nullptr) {}

    T* Get() const { return life && life->alive ? target : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        target = nullptr;
        life.reset();
    }

private:
    T* target = nullptr;
    std::shared_ptr<LifeToken> life;
};

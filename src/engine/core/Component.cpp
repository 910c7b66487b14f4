/*
 * Switching a component on or off, starting its tasks and handing out its life token all happen
 * here, while the resulting bookkeeping goes to Lifecycle and TaskScheduler. The token is shared,
 * so it can outlive the component and still tell its holders that the component is gone.
 */
#include "engine/core/Component.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string Component::KindName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    // Falls back to the raw type name if demangling fails. The part after the last "::" is kept,
    // so "game::Door" gives "Door".
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

Component::~Component() {
    if (life) life->alive = false;
    Lifecycle::Freed(*this);
}

const std::shared_ptr<LifeToken>& Component::Life() const {
    if (!life) {
        life = std::make_shared<LifeToken>();
        // A token first asked for after destruction must start out dead.
        life->alive = !destroyed;
    }
    return life;
}

Transform& Component::GetTransform() const { return object->transform; }
const std::string& Component::Name() const { return object->name; }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    // Stored before Lifecycle is told, so code run by the notification reads the new value.
    enabled = value;
    Lifecycle::EnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled && !IsDestroyed() && object->IsActiveInHierarchy();
}

TaskId Component::StartTask(Task task) {
    if (IsDestroyed() || !object->IsActiveInHierarchy()) {
        Log::Warning("task not started: '{}' is inactive or destroyed", object->name);
        return 0;
    }
    // Recounting is needed only for the first task, as the flag is not cleared here.
    if (!startedTasks) {
        startedTasks = true;
        Lifecycle::Recount(*this);
    }
    return TaskScheduler::Instance().Start(this, std::move(task));
}

void Component::StopTask(TaskId id) { TaskScheduler::Instance().Stop(id); }
void Component::StopAllTasks() { TaskScheduler::Instance().StopAll(this); }

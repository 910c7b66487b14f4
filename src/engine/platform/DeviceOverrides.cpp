/*
 * Holds one process-wide set of substitute device facts, plus lists of the addresses and
 * application starts that were captured. The setters go through Update and the getters through
 * Read; both work on the single State object under its mutex, as do Reset and the two capture
 * functions. A fact that was not set stays an empty optional, which is different from one set to
 * an empty list or a zero.
 */
#include "engine/platform/DeviceOverrides.h"

#include <mutex>

namespace {
struct Overrides {
    std::mutex mutex;
    bool enabled = false;
    std::optional<NetworkReachability> reachability;
    std::optional<std::int64_t> freeMegabytes;
    std::optional<std::vector<std::string>> installed;
    std::optional<RuntimePlatform> platform;
    std::optional<std::string> uniqueIdentifier;
    std::vector<std::string> opened;
    std::vector<DeviceOverrides::LaunchedApplication> launched;
};

Overrides& State() {
    static Overrides state;
    return state;
}

template <class Change>
void Update(Change change) {
    // The mutex is not recursive, so a change must not call Update, Read or another function that
    // locks it.
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.enabled = true;
    change(state);
}

template <class Field>
auto Read(Field field) {
    // The plain auto return type makes this a copy, built before the lock is released, so a caller
    // holds no reference into the shared state.
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.*field;
}
}  // namespace

void DeviceOverrides::Enable() {
    // The change is empty because Update itself sets enabled.
    Update([](Overrides&) {});
}

bool DeviceOverrides::IsEnabled() { return Read(&Overrides::enabled); }

void DeviceOverrides::Reset() {
    {
        // The inner block releases the mutex before ClearQuitRequest runs. A field added to
        // Overrides must be cleared here too.
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.enabled = false;
        state.reachability.reset();
        state.freeMegabytes.reset();
        state.installed.reset();
        state.platform.reset();
        state.uniqueIdentifier.reset();
        state.opened.clear();
        state.launched.clear();
    }
    Device::ClearQuitRequest();
}

void DeviceOverrides::SetReachability(NetworkReachability reachability) {
    Update([&](Overrides& state) { state.reachability = reachability; });
}

void DeviceOverrides::SetFreeMegabytes(std::int64_t megabytes) {
    Update([&](Overrides& state) { state.freeMegabytes = megabytes; });
}

void DeviceOverrides::SetInstalledApplications(std::vector<std::string> identifications) {
    Update([&](Overrides& state) { state.installed = std::move(identifications); });
}

void DeviceOverrides::SetPlatform(RuntimePlatform platform) {
    Update([&](Overrides& state) { state.platform = platform; });
}

void DeviceOverrides::SetUniqueIdentifier(std::string identifier) {
    Update([&](Overrides& state) { state.uniqueIdentifier = std::move(identifier); });
}

std::vector<std::string> DeviceOverrides::OpenedAddresses() { return Read(&Overrides::opened); }

std::vector<DeviceOverrides::LaunchedApplication> DeviceOverrides::LaunchedApplications() {
    return Read(&Overrides::launched);
}

std::optional<NetworkReachability> DeviceOverrides::Reachability() { return Read(&Overrides::reachability); }
std::optional<std::int64_t> DeviceOverrides::FreeMegabytes() { return Read(&Overrides::freeMegabytes); }
std::optional<std::vector<std::string>> DeviceOverrides::InstalledApplications() {
    return Read(&Overrides::installed);
}
std::optional<RuntimePlatform> DeviceOverrides::Platform() { return Read(&Overrides::platform); }
std::optional<std::string> DeviceOverrides::UniqueIdentifier() { return Read(&Overrides::uniqueIdentifier); }

bool DeviceOverrides::CaptureOpenedAddress(std::string_view address) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // The test and the append share one lock, so a Reset on another thread cannot fall between
    // them. Update is not used, since it would switch the overrides on.
    if (!state.enabled) return false;
    state.opened.emplace_back(address);
    return true;
}

bool DeviceOverrides::CaptureLaunchedApplication(std::string_view identification, std::string_view argument) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.enabled) return false;
    state.launched.push_back({std::string(identification), std::string(argument)});
    return true;
}

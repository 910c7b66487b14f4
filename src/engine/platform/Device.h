#pragma once
// Facts about the machine and the few things the application may ask of the operating system.
// Static facade; main thread. Tests and automation replace the facts through DeviceOverrides.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class NetworkReachability : std::int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class RuntimePlatform : std::int32_t {
    Android,
    IPhonePlayer,
    LinuxPlayer,
};

// What reachability needs to know of one network interface.
struct NetworkInterfaceFacts {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
};

// Multicast notification without arguments. Handlers run in the order they were added; a handler
// added twice runs twice; removing or adding during Raise takes effect from the next Raise.
class LowMemoryEvent {
public:
    using Id = std::uint64_t;
    Id Add(std::function<void()> handler);
    void Remove(Id id);
    void Raise();
    std::size_t Count() const { return handlers.size(); }

private:
    struct Entry {
        Id id;
        std::function<void()> handler;
    };
    std::vector<Entry> handlers;
    Id nextId = 1;
};

class Device {
public:
    // Overridden facts first, else the machine's interfaces.
    static NetworkReachability Reachability();
    // Up, running, non-loopback interfaces with an address make the network reachable; the local
    // network wins over a carrier interface (wwan*, ppp*, rmnet*, wwp*) when both are there.
    static NetworkReachability ClassifyInterfaces(std::span<const NetworkInterfaceFacts> interfaces);

    // Free space in whole megabytes (1048576 bytes) of the file system holding the storage folder;
    // 0 when it cannot be queried.
    static std::int64_t FreeMegabytes();
    // The folder whose file system FreeMegabytes measures and where a generated identifier is kept.
    static void SetStorageFolder(const std::filesystem::path& folder);
    static std::filesystem::path StorageFolder();

    // 32 lower-case hex digits, stable for this machine and application.
    static std::string UniqueIdentifier();
    static std::string VersionText();

    // Opens an address with the desktop's handler. An empty address does nothing.
    static Status OpenUrl(std::string_view address);

    static void Quit();
    static bool QuitRequested();
    static void ClearQuitRequest();

    // Read by the window backend.
    static void SetScreenSleepDisabled(bool disabled);
    static bool IsScreenSleepDisabled();
    static void SetMultiTouchEnabled(bool enabled);
    static bool IsMultiTouchEnabled();

    // An application counts as installed when it is in the overridden list, else in the list given
    // here (the command line), else when a desktop entry named after it exists (DesktopEntries).
    static void SetInstalledApplications(std::vector<std::string> identifications);
    static bool IsApplicationInstalled(std::string_view identification);
    // Starts the program of the application's desktop entry with one argument; while overrides
    // are enabled the start is recorded instead (DeviceOverrides::LaunchedApplications).
    static Status OpenApplication(std::string_view identification, std::string_view argument);

    static LowMemoryEvent& OnLowMemory();
    // Called by the platform loop when the system reports memory pressure.
    static void RaiseLowMemory();

    static RuntimePlatform Platform();
};

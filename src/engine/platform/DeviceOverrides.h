#pragma once
// Replaces device facts for tests and automation. While enabled (any setter enables), OpenUrl
// records addresses instead of opening them and OpenApplication records the starts. Reset brings the real machine back.

#include "engine/platform/Device.h"

#include <optional>
#include <string>
#include <vector>

class DeviceOverrides {
public:
    static void Enable();
    static bool IsEnabled();
    // Clears every override and recorded address, and the quit request.
    static void Reset();

    static void SetReachability(NetworkReachability reachability);
    static void SetFreeMegabytes(std::int64_t megabytes);
    static void SetInstalledApplications(std::vector<std::string> identifications);
    static void SetPlatform(RuntimePlatform platform);
    static void SetUniqueIdentifier(std::string identifier);

    struct LaunchedApplication {
        std::string identification;
        std::string argument;
        bool operator==(const LaunchedApplication&) const = default;
    };
    static std::vector<std::string> OpenedAddresses();
    static std::vector<LaunchedApplication> LaunchedApplications();

    // Read by Device.
    static std::optional<NetworkReachability> Reachability();
    static std::optional<std::int64_t> FreeMegabytes();
    static std::optional<std::vector<std::string>> InstalledApplications();
    static std::optional<RuntimePlatform> Platform();
    static std::optional<std::string> UniqueIdentifier();
    // True (and the address recorded) when overrides are enabled.
    static bool CaptureOpenedAddress(std::string_view address);
    static bool CaptureLaunchedApplication(std::string_view identification, std::string_view argument);
};

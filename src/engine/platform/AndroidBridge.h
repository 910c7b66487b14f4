#pragma once
// The Android activity bridge: storage queries and static Java calls (the launcher's URL-scheme
// plugin). There is none on the desktop; tests install a fake.

#include "engine/core/Result.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    // The application's external files folders, primary first.
    virtual std::vector<std::string> GetExternalFilesDirs() = 0;
    virtual bool IsExternalStorageRemovable(const std::string& path) = 0;
    virtual bool IsExternalStorageEmulated(const std::string& path) = 0;
    // A static Java method taking and returning strings; a void method answers an empty text, a
    // boolean one "true" or "false".
    virtual Result<std::string> CallStatic(std::string_view className, std::string_view method,
                                           std::span<const std::string> args) = 0;

    // The bridge of this run, or nullptr (the desktop). Not owned: the installer keeps it alive
    // until it installs nullptr again.
    static AndroidBridge* Current();
    static void SetCurrent(AndroidBridge* bridge);
};

#pragma once
// A hermetic desktop for the launcher link: the XDG folders, the runtime folder and the temporary
// folder point into one fresh folder, device facts are overridden, the engine is empty.

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/InstanceChannel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

// What a later start of the program ends with (kept plain: it crosses threads in the tests).
struct Forwarding {
    bool forwarded = false;
    std::string error;  // a failure, or why it was not answered
};

inline Forwarding Forward(const std::filesystem::path& socket, const std::string& message) {
    auto claim = InstanceChannel::Claim(socket, message);
    if (!claim) return {false, claim.Error()};
    return {claim->outcome == ClaimOutcome::Forwarded, claim->reason};
}

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR", "TMPDIR", "HOME"}) {
            const char* value = std::getenv(name);
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        std::filesystem::create_directories(folder / "home" / "applications");
        std::filesystem::create_directories(folder / "system" / "applications");
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        ::setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (folder / "system").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        ::setenv("HOME", folder.path.c_str(), 1);
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        DesktopBridge::TakeLaunchMessage();
        DeviceOverrides::Reset();
    }
    void TearDown() override {
        DesktopBridge::ReleaseInstance();
        Engine::Reset();
        DeviceOverrides::Reset();
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // An entry "<identification>.desktop" in one of the applications folders ("home" or "system").
    std::filesystem::path WriteEntry(const std::string& where, const std::string& identification,
                                     const std::string& body) {
        const auto file = folder / where / "applications" / (identification + ".desktop");
        std::ofstream(file) << body;
        return file;
    }

    TempFolder folder;
    std::map<std::string, std::optional<std::string>> saved;
};

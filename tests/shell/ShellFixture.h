#pragma once

#include "common/GlobalStateData.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/storage/Preferences.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"

#include <gtest/gtest.h>

// Every test starts a fresh process-like state: empty engine, empty settings, default globals,
// device facts overridden (opened addresses are recorded, not opened), and no endpoint for any
// phase, so a start-up's requests fail at once instead of reaching a server that happens to run.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        Preferences::CloseInstance();
        GlobalStateData::ResetToDefaults();
        MasterDataLoader::IsLoaded = false;
        DesktopBridge::TakeLaunchMessage();
        DeviceOverrides::Reset();
        DeviceOverrides::Enable();
        savedUrls = WebRequestManager::defaultUrls;
        WebRequestManager::defaultUrls.clear();
    }
    void TearDown() override {
        Engine::Reset();
        GlobalStateData::ResetToDefaults();
        DeviceOverrides::Reset();
        Preferences::CloseInstance();
        WebRequestManager::defaultUrls = savedUrls;
    }

private:
    std::map<std::string, std::string> savedUrls;
};

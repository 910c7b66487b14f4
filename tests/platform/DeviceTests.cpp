/*
 * Checks the device layer from three sides: pure classification of network interfaces, facts
 * replaced through DeviceOverrides, and real calls to the system for the identifier, free space
 * and opening addresses. Overrides and device settings are shared by the whole process, so the
 * fixture resets the overrides after a test and several tests put back what they changed. The
 * low-memory tests use a local event for the ordering rules and the shared one for the path
 * through Device.
 */
#include "engine/platform/Device.h"

#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceOverrides.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
// The reset runs even when an ASSERT ends a test early, so replaced facts do not reach the next
// test.
class DeviceTest : public testing::Test {
protected:
    void TearDown() override { DeviceOverrides::Reset(); }
};

}  // namespace

TEST_F(DeviceTest, ReachabilityFromInterfaces) {
    using R = NetworkReachability;
    // Builds an interface that counts as usable. The three variants below each switch off one
    // fact, which shows that running, an address and not being loopback are all required.
    auto up = [](std::string name) {
        return NetworkInterfaceFacts{.name = std::move(name), .up = true, .running = true, .loopback = false, .hasAddress = true};
    };
    auto loopback = up("lo");
    loopback.loopback = true;
    auto down = up("eth0");
    down.running = false;
    auto noAddress = up("wlan0");
    noAddress.hasAddress = false;
    struct Case {
        const char* name;
        std::vector<NetworkInterfaceFacts> interfaces;
        R expected;
    };
    // wlp2s0 and wwp0s20f0u6 differ from the second letter on, yet one is a local network and the
    // other a carrier one. In the last case the carrier interface comes first, so the result
    // cannot simply be that of the first usable entry.
    const Case cases[] = {
        {"nothing", {}, R::NotReachable},
        {"loopback only", {loopback}, R::NotReachable},
        {"interfaces not usable", {down, noAddress}, R::NotReachable},
        {"cable", {loopback, up("eth0")}, R::ReachableViaLocalAreaNetwork},
        {"wi-fi", {up("wlp2s0")}, R::ReachableViaLocalAreaNetwork},
        {"modem", {up("wwan0")}, R::ReachableViaCarrierDataNetwork},
        {"point to point", {up("ppp0")}, R::ReachableViaCarrierDataNetwork},
        {"android radio", {up("rmnet_data0")}, R::ReachableViaCarrierDataNetwork},
        {"usb modem", {up("wwp0s20f0u6")}, R::ReachableViaCarrierDataNetwork},
        {"both: local network wins", {up("rmnet0"), up("wlan0")}, R::ReachableViaLocalAreaNetwork},
    };
    for (const auto& c : cases) EXPECT_EQ(Device::ClassifyInterfaces(c.interfaces), c.expected) << c.name;
}

TEST_F(DeviceTest, OverridesReplaceFactsUntilReset) {
    // Enable is not called here: setting a value is enough for it to take effect.
    DeviceOverrides::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    DeviceOverrides::SetFreeMegabytes(12);
    DeviceOverrides::SetInstalledApplications({"com.example.launcher"});
    DeviceOverrides::SetPlatform(RuntimePlatform::Android);
    DeviceOverrides::SetUniqueIdentifier("fixed-id");
    EXPECT_EQ(Device::Reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Device::FreeMegabytes(), 12);
    EXPECT_TRUE(Device::IsApplicationInstalled("com.example.launcher"));
    EXPECT_FALSE(Device::IsApplicationInstalled("com.example.other"));
    EXPECT_EQ(Device::Platform(), RuntimePlatform::Android);
    EXPECT_EQ(Device::UniqueIdentifier(), "fixed-id");

    // With overrides on, the address is recorded and no program is started.
    ASSERT_TRUE(Device::OpenUrl("market://details?id=x").IsOk());
    ASSERT_TRUE(Device::OpenUrl("").IsOk());  // nothing to open, nothing recorded
    EXPECT_EQ(DeviceOverrides::OpenedAddresses(), std::vector<std::string>{"market://details?id=x"});
    // Leaves a quit request behind, so that the last check shows Reset clearing it.
    Device::Quit();

    DeviceOverrides::Reset();
    EXPECT_FALSE(DeviceOverrides::IsEnabled());
    EXPECT_TRUE(DeviceOverrides::OpenedAddresses().empty());
    EXPECT_FALSE(Device::IsApplicationInstalled("com.example.launcher"));
    EXPECT_EQ(Device::Platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_NE(Device::UniqueIdentifier(), "fixed-id");
    EXPECT_FALSE(Device::QuitRequested());
}

TEST_F(DeviceTest, InstalledApplicationsComeFromTheGivenList) {
    EXPECT_FALSE(Device::IsApplicationInstalled("com.example.launcher"));
    // A new list replaces the old one, and the empty list below removes the application again. An
    // empty name is never installed.
    Device::SetInstalledApplications({"com.example.launcher"});
    EXPECT_TRUE(Device::IsApplicationInstalled("com.example.launcher"));
    EXPECT_FALSE(Device::IsApplicationInstalled(""));
    Device::SetInstalledApplications({});
    EXPECT_FALSE(Device::IsApplicationInstalled("com.example.launcher"));
}

TEST_F(DeviceTest, UniqueIdentifierIsStableHexAndFreeSpaceIsMeasured) {
    std::string id = Device::UniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(Device::UniqueIdentifier(), id);

    TempFolder folder;
    Device::SetStorageFolder(folder.path);
    EXPECT_GT(Device::FreeMegabytes(), 0);
    // A folder that does not exist counts as no free space and raises no error.
    Device::SetStorageFolder(folder / "missing");
    EXPECT_EQ(Device::FreeMegabytes(), 0);
}

TEST_F(DeviceTest, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell) {
    TempFolder folder;
    // A stand-in opener found first on PATH records what it was given.
    auto opener = folder / "xdg-open";
    // The script writes its argument count and first argument, each followed by a bar. It writes
    // to args.tmp and then renames it, so the waiting loop below never reads a half-written file.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\n"
                             "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n";
    // A file made by a stream is not executable, and the search along PATH would pass over it.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.path.string() + ":" + oldPath).c_str(), 1);

    // A shell would split this address at & and ; and would run the touch command inside it.
    const std::string address = "https://example.test/?a=1&b=$(touch pwned);c";
    auto opened = Device::OpenUrl(address);
    // PATH is restored before the first ASSERT, so a failure cannot leave the changed value to
    // later tests.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(opened.IsOk()) << opened.Error();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // OpenUrl may return before the opener has run, so the result is polled for up to 20 seconds.
    while (!std::filesystem::exists(folder / "args") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(folder / "args")) << "opener did not run in time";
    // The leading 1 shows that the whole address, space included, arrived as a single argument.
    EXPECT_EQ(ReadAll(folder / "args"), "1|" + address + "|");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST_F(DeviceTest, OpenUrlRefusesAddressesThatWouldBeOptions) {
    // Should a refusal fail, the address would be recorded and not handed to a real program.
    DeviceOverrides::Enable();
    EXPECT_FALSE(Device::OpenUrl("--help").IsOk());
    // The explicit length keeps the zero byte; built from the bare literal, the view would end
    // after "a". As a program argument the address would be cut at the same place.
    EXPECT_FALSE(Device::OpenUrl(std::string_view("a\0b", 3)).IsOk());
    EXPECT_TRUE(DeviceOverrides::OpenedAddresses().empty());
}

TEST_F(DeviceTest, LowMemoryHandlersRunInOrderAndCanBeRemovedWhileRunning) {
    LowMemoryEvent event;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference and reads the id that is
    // assigned only after that handler was added.
    LowMemoryEvent::Id second = 0;
    event.Add([&] {
        calls.push_back("first");
        event.Remove(second);  // takes effect from the next raise
    });
    second = event.Add([&] { calls.push_back("second"); });
    // Adding the same callable twice gives two entries, and both run.
    auto twice = [&] { calls.push_back("twice"); };
    event.Add(twice);
    event.Add(twice);
    event.Raise();
    // "second" still runs although "first" has just removed it: a raise keeps to the handlers it
    // started with. The next raise leaves it out.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "twice", "twice"}));
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "twice", "twice"}));

    LowMemoryEvent empty;
    empty.Raise();

    int raised = 0;
    // The handler refers to a local variable and the event outlives this test, so it has to be
    // removed before the test ends. The second raise proves that the removal worked.
    auto id = Device::OnLowMemory().Add([&] { ++raised; });
    Device::RaiseLowMemory();
    Device::OnLowMemory().Remove(id);
    Device::RaiseLowMemory();
    EXPECT_EQ(raised, 1);
}

TEST_F(DeviceTest, SwitchesAndBridgeDefaults) {
    EXPECT_EQ(AndroidBridge::Current(), nullptr);
    Device::SetScreenSleepDisabled(true);
    EXPECT_TRUE(Device::IsScreenSleepDisabled());
    // Switched back because the setting belongs to the process and would otherwise stay on for
    // later tests.
    Device::SetScreenSleepDisabled(false);
    EXPECT_TRUE(Device::IsMultiTouchEnabled());
    EXPECT_FALSE(Device::VersionText().empty());
}

#pragma once
// The desktop's side of what the Android activity hands the application: the message another
// program started this one with, and the rule of one running instance per user and data folder.
// A later start hands its message to the running instance, which sees it as a return from the
// background (Engine::ApplicationPause raised with false) with that message waiting.
// Main thread only.

#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

enum class InstanceRole {
    Running,     // this process is the instance
    Forwarded,   // the running instance took the message: end
    Unanswered,  // another instance runs on the data folder but did not take the message: end
};

class DesktopBridge {
public:
    // The message waiting to be read; reading takes it, so it is seen once.
    static void SetLaunchMessage(std::string message);
    static std::string TakeLaunchMessage();

    // Keyed by the data folder: runs on other data folders (tests, automation scripts) are
    // separate instances. Running: this process listens for later starts until ReleaseInstance.
    // Forwarded: the running instance took `message`; this process should end. Unanswered:
    // another instance holds the data folder but did not answer (its reason is printed); running
    // beside it would share the data folder, so this process should end too.
    static Result<InstanceRole> ClaimInstance(std::string_view programName, const std::filesystem::path& dataFolder,
                                              std::string_view message);
    static void ReleaseInstance();
    // The socket of this data folder's instance (in the runtime folder).
    static Result<std::filesystem::path> InstanceSocket(std::string_view programName,
                                                        const std::filesystem::path& dataFolder);
};

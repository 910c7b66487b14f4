/*
 * Keeps one running instance per program and data folder through a socket whose name is derived
 * from both. ClaimInstance either becomes the instance and polls the channel in each input phase,
 * or reports that another one holds the socket. Messages from later starts land in the same single
 * slot that SetLaunchMessage fills and TakeLaunchMessage empties.
 */
#include "engine/platform/DesktopBridge.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/InstanceChannel.h"
#include "engine/platform/Window.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {
std::string launchMessage;
std::unique_ptr<InstanceChannel> channel;
// Meaningful only while `channel` is set.
HandlerId pollHook = 0;

// FNV-1a: a short, stable name for a folder path (socket paths are limited to about 100 bytes).
std::string FolderKey(const std::filesystem::path& folder) {
    std::error_code error;
    // Different spellings of one folder, through links or "..", must give the same key; if
    // resolving fails, the path is hashed as given.
    auto canonical = std::filesystem::weakly_canonical(folder, error);
    const std::string text = (error ? folder : canonical).string();
    std::uint64_t hash = 14695981039346656037ull;
    // The product wraps at 64 bits, as unsigned arithmetic defines; `unsigned char` keeps bytes
    // above 127 from being sign-extended.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// A later start means the person wants this application now: its window comes to the front,
// else the message would be taken behind other windows or in the task bar, unseen.
void DeliverForwardedMessages() {
    for (std::string& message : channel->Poll()) {
        Log::Notice("took the message of a later start");
        if (Window* window = Display::CurrentWindow()) window->Raise();
        // Stored before the pause event is raised, so its handlers can already take the message. A
        // message still unread is replaced.
        DesktopBridge::SetLaunchMessage(std::move(message));
        Engine::ApplicationPause().Raise(false);
    }
}
}  // namespace

void DesktopBridge::SetLaunchMessage(std::string message) { launchMessage = std::move(message); }

std::string DesktopBridge::TakeLaunchMessage() {
    std::string message;
    message.swap(launchMessage);
    return message;
}

Result<std::filesystem::path> DesktopBridge::InstanceSocket(std::string_view programName,
                                                            const std::filesystem::path& dataFolder) {
    auto folder = InstanceChannel::RuntimeFolder(programName);
    if (!folder) return folder.TakeFailure();
    // For a program "app" this is "app-", 16 hex digits and ".sock".
    return folder.Value() / (std::string(programName) + "-" + FolderKey(dataFolder) + ".sock");
}

Result<InstanceRole> DesktopBridge::ClaimInstance(std::string_view programName, const std::filesystem::path& dataFolder,
                                                  std::string_view message) {
    // Drops a claim this process already holds, so it neither meets its own socket nor adds the
    // hook twice.
    ReleaseInstance();
    auto socket = InstanceSocket(programName, dataFolder);
    if (!socket) return socket.TakeFailure();
    auto claim = InstanceChannel::Claim(socket.Value(), message);
    if (!claim) return claim.TakeFailure();
    if (claim->outcome == ClaimOutcome::Forwarded) return InstanceRole::Forwarded;
    if (claim->outcome == ClaimOutcome::Unanswered) {
        Log::Notice("{}", claim->reason);
        return InstanceRole::Unanswered;
    }
    // Set before the hook is added, because the hook uses `channel` without a check;
    // ReleaseInstance undoes the two in reverse order.
    channel = std::move(claim->channel);
    pollHook = Engine::AddHook(FramePhase::Input, DeliverForwardedMessages);
    return InstanceRole::Running;
}

void DesktopBridge::ReleaseInstance() {
    // Makes releasing without a claim, or twice, do nothing.
    if (!channel) return;
    Engine::RemoveHook(FramePhase::Input, pollHook);
    channel.reset();
}

/*
 * Answers questions about the machine and passes small requests to the operating system. Many of
 * the methods consult DeviceOverrides first and turn to the real system only when nothing is
 * forced or captured there. The storage folder, cached identifier and installed list share one
 * mutex, while the quit, sleep and touch flags are separate atomics. On a machine without a usable
 * machine id, the storage folder must be set before the first UniqueIdentifier call, because that
 * result is cached for the rest of the run.
 */
#include "engine/platform/Device.h"

#include "BuildSettings.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/platform/DesktopEntries.h"
#include "engine/platform/DetachedProcess.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/FileSystem.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

namespace {
struct DeviceState {
    std::mutex mutex;
    std::filesystem::path storageFolder;
    std::string uniqueIdentifier;  // cached once computed
    // No value means that no list was given; an empty list means that nothing is installed.
    std::optional<std::vector<std::string>> installed;
    // Raised without holding the mutex, so a handler may call Device methods that lock it.
    LowMemoryEvent lowMemory;
};

DeviceState& State() {
    // Created on first use, so it is ready even for a call made during static initialization
    // elsewhere.
    static DeviceState state;
    return state;
}

std::atomic<bool> quitRequested{false};
std::atomic<bool> screenSleepDisabled{false};
std::atomic<bool> multiTouchEnabled{true};

// The machine's identifier is mixed with the application's short name so the raw machine id never
// leaves the process and other applications cannot correlate ours with theirs.
constexpr const char* identifierFileName = "device-id";

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The high half comes first: 0x3f becomes 3f.
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

bool IsHexIdentifier(std::string_view text) {
    // Machine ids, stored identifiers and the ones generated here share this form: 16 bytes as 32
    // digits. Upper-case digits are rejected.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string ReadFirstLine(const std::filesystem::path& path) {
    // A missing or unreadable file gives an empty text, which IsHexIdentifier refuses, so callers
    // need no separate check.
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

std::string IdentifierFromMachineId() {
    const std::string& salt = AppIdentity::Current().shortName;
    // The second file is tried only if the first is missing, malformed or could not be hashed.
    for (const char* source : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string machineId = ReadFirstLine(source);
        if (!IsHexIdentifier(machineId)) continue;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The machine id is the key and the short name the message. SHA-256 yields 32 bytes, of
        // which the first 16 become the 32 digits. Changing the short name or either role would
        // give existing machines a new identifier.
        if (!HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
                  reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), digest,
                  &length) ||
            length < 16)
            continue;
        return Hex(digest, 16);
    }
    return {};
}

std::string RandomIdentifier() {
    std::random_device source;
    std::array<unsigned char, 16> bytes{};
    // Only the low 8 bits of each drawn number are used, one draw per byte.
    for (auto& byte : bytes) byte = static_cast<unsigned char>(source() & 0xff);
    return Hex(bytes.data(), bytes.size());
}

Status StoreIdentifier(const std::filesystem::path& target, const std::string& identifier) {
    // The text is written, synced and closed under a temporary name before it replaces the target,
    // so a half-written identifier is not put in its place. Each step runs only if the one before
    // succeeded, and after a failure the temporary file is removed.
    auto file = FileSystem::File::CreateTemporaryBeside(target);
    if (!file) return file.TakeFailure();
    Status written = file->Write(identifier + "\n");
    if (written) written = file->Sync();
    if (written) written = file->Close();
    if (written) written = FileSystem::ReplaceDurably(file->Path(), target);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(file->Path(), ignored);
    }
    return written;
}

// A machine without a machine id keeps a random identifier in the storage folder.
std::string PersistedIdentifier(const std::filesystem::path& folder) {
    // With no folder to keep it in, the identifier lasts only as long as the cache in
    // UniqueIdentifier, that is, for this run.
    if (folder.empty()) return RandomIdentifier();
    auto path = folder / identifierFileName;
    std::string stored = ReadFirstLine(path);
    // A damaged or empty file fails this check and is replaced by a fresh identifier.
    if (IsHexIdentifier(stored)) return stored;
    std::string fresh = RandomIdentifier();
    // A failed save is only logged: the caller still gets a valid identifier, but the next run may
    // get a different one.
    if (auto saved = StoreIdentifier(path, fresh); !saved)
        Log::Warning("device identifier not kept: {}", saved.Error());
    return fresh;
}

bool HasCarrierName(std::string_view name) {
    // Compares only the start of the name, so wwan0 counts as a carrier interface while eth0 and
    // wlan0 do not.
    for (std::string_view prefix : {"wwan", "ppp", "rmnet", "wwp"})
        if (name.starts_with(prefix)) return true;
    return false;
}

std::vector<NetworkInterfaceFacts> MachineInterfaces() {
    std::vector<NetworkInterfaceFacts> facts;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        Log::Warning("cannot list network interfaces: {}", std::strerror(errno));
        return facts;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // The address pointer can be null for an interface that has none.
        int family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        // The system lists an interface once per address, so a name can appear several times. The
        // entries need no merging, because ClassifyInterfaces looks for a single entry that meets
        // all its conditions.
        facts.push_back({.name = entry->ifa_name ? entry->ifa_name : "",
                         .up = (entry->ifa_flags & IFF_UP) != 0,
                         .running = (entry->ifa_flags & IFF_RUNNING) != 0,
                         .loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0,
                         .hasAddress = family == AF_INET || family == AF_INET6});
    }
    ::freeifaddrs(list);
    return facts;
}
}  // namespace

LowMemoryEvent::Id LowMemoryEvent::Add(std::function<void()> handler) {
    // Ids count upwards and are not reused after a removal, so an old id cannot remove a newer
    // handler.
    Id id = nextId++;
    handlers.push_back({id, std::move(handler)});
    return id;
}

void LowMemoryEvent::Remove(Id id) {
    // An unknown or already removed id matches nothing and is ignored.
    std::erase_if(handlers, [id](const Entry& entry) { return entry.id == id; });
}

void LowMemoryEvent::Raise() {
    auto snapshot = handlers;  // handlers may add or remove others while running
    for (auto& entry : snapshot)
        if (entry.handler) entry.handler();
}

NetworkReachability Device::Reachability() {
    if (auto forced = DeviceOverrides::Reachability()) return *forced;
    auto interfaces = MachineInterfaces();
    return ClassifyInterfaces(interfaces);
}

NetworkReachability Device::ClassifyInterfaces(std::span<const NetworkInterfaceFacts> interfaces) {
    auto result = NetworkReachability::NotReachable;
    for (const auto& facts : interfaces) {
        if (!facts.up || !facts.running || facts.loopback || !facts.hasAddress) continue;
        // A usable local interface settles the answer at once, while a carrier one is only
        // remembered because a local one may follow. The list wwan0, eth0 gives the local network;
        // wwan0 alone gives the carrier network.
        if (!HasCarrierName(facts.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
        result = NetworkReachability::ReachableViaCarrierDataNetwork;
    }
    return result;
}

std::int64_t Device::FreeMegabytes() {
    if (auto forced = DeviceOverrides::FreeMegabytes()) return *forced;
    auto folder = StorageFolder();
    // Until a storage folder is set, the file system of the current folder is measured.
    auto bytes = FileSystem::AvailableBytes(folder.empty() ? std::filesystem::path(".") : folder);
    if (!bytes) {
        Log::Warning("{}", bytes.Error());
        return 0;
    }
    // Integer division rounds down: 3000000 bytes are reported as 2 megabytes.
    return static_cast<std::int64_t>(*bytes / (1024 * 1024));
}

void Device::SetStorageFolder(const std::filesystem::path& folder) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.storageFolder = folder;
}

std::filesystem::path Device::StorageFolder() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.storageFolder;
}

std::string Device::UniqueIdentifier() {
    // A forced identifier is returned without being cached, so the real one is unaffected once the
    // override is gone.
    if (auto forced = DeviceOverrides::UniqueIdentifier()) return *forced;
    auto& state = State();
    // The lock is held through the computation so that two first callers cannot generate different
    // random identifiers. The folder is read directly from state below, because StorageFolder
    // would lock the same mutex again and deadlock.
    std::lock_guard lock(state.mutex);
    if (state.uniqueIdentifier.empty()) {
        state.uniqueIdentifier = IdentifierFromMachineId();
        if (state.uniqueIdentifier.empty()) state.uniqueIdentifier = PersistedIdentifier(state.storageFolder);
    }
    return state.uniqueIdentifier;
}

std::string Device::VersionText() { return BuildSettings::VersionText; }

Status Device::OpenUrl(std::string_view address) {
    if (address.empty()) return {};
    // The address is one argument of the opener; a leading dash would make it an option.
    if (address.front() == '-' || address.find('\0') != std::string_view::npos)
        return Fail("refused to open a malformed address");
    // Comes after the checks, so a malformed address is refused even while addresses are being
    // captured.
    if (DeviceOverrides::CaptureOpenedAddress(address)) return {};

    // Success means that the opener was started; its exit status is not reported back.
    return DetachedProcess::Start({"xdg-open", std::string(address)});
}

// Only records the wish; the flag stays set until ClearQuitRequest.
void Device::Quit() { quitRequested = true; }
bool Device::QuitRequested() { return quitRequested; }
void Device::ClearQuitRequest() { quitRequested = false; }

void Device::SetScreenSleepDisabled(bool disabled) { screenSleepDisabled = disabled; }
bool Device::IsScreenSleepDisabled() { return screenSleepDisabled; }
void Device::SetMultiTouchEnabled(bool enabled) { multiTouchEnabled = enabled; }
bool Device::IsMultiTouchEnabled() { return multiTouchEnabled; }

void Device::SetInstalledApplications(std::vector<std::string> identifications) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.installed = std::move(identifications);
}

bool Device::IsApplicationInstalled(std::string_view identification) {
    if (identification.empty()) return false;
    auto list = DeviceOverrides::InstalledApplications();
    // The lock covers only the copying of the list, so the search through the desktop entry
    // folders below runs without it.
    if (!list) {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        list = state.installed;
    }
    // A list that exists is final, even when empty: desktop entries are not consulted for a name
    // missing from it.
    if (list) return std::find(list->begin(), list->end(), identification) != list->end();
    return DesktopEntries::Find(identification).has_value();
}

Status Device::OpenApplication(std::string_view identification, std::string_view argument) {
    // A captured start reports success without checking that a desktop entry exists.
    if (DeviceOverrides::CaptureLaunchedApplication(identification, argument)) return {};
    return DesktopEntries::Launch(identification, argument);
}

LowMemoryEvent& Device::OnLowMemory() { return State().lowMemory; }
void Device::RaiseLowMemory() { State().lowMemory.Raise(); }

RuntimePlatform Device::Platform() {
    // Only an override can yield IPhonePlayer, since the build itself chooses between the two
    // values below.
    if (auto forced = DeviceOverrides::Platform()) return *forced;
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

#include "masterdata/MasterDataLoader.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/AssetbundleSettings.h"
#include "common/ApplicationRestart.h"
#include "common/CommonExtension.h"
#include "common/OfflineMode.h"
#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Md5.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterDataHashList.h"
#include "ui/MessageBoxPopup.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr const char* HashListName = "master_data_hash.txt";
constexpr const char* MasterDataBundle = "MasterData";
// A database arrives under this name beside the old file and replaces it only once checked.
constexpr const char* StagingSuffix = ".download";

HttpOptions TransferOptions() {
    HttpOptions options;
    options.timeout = std::chrono::milliseconds(0);
    options.stallTime = MasterDataLoader::stallTime;
    options.redirects = HttpRedirects::SecureOrSameOrigin;
    return options;
}

fs::path StagingPath(const fs::path& path) {
    fs::path staging = path;
    staging += StagingSuffix;
    return staging;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

void RestartApplication() {
    ApplicationRestart::Request();
}
}  // namespace

void MasterDataLoader::Initialize(const std::string& phase) {
    Log::Info("######### phase : {}", phase);
    if (running) {
        Log::Warning("the master data is already being brought up to date; phase {} not started again", phase);
        return;
    }
    running = true;
    StartTask(Synchronise(phase));
}

Task MasterDataLoader::Synchronise(std::string phase) {
    if (OfflineMode::active)
        LoadWithoutSync(phase);
    else if (useAssetbundle)
        co_await LoadAssetBundle(std::move(phase));
    else
        co_await LoadWebServer(std::move(phase));
    running = false;
}

Task MasterDataLoader::LoadWebServer(std::string phase) {
    const auto settings = AssetbundleSettings::LoadBuiltIn();
    if (!settings) {
        Log::Error("not found AssetbundleSettings");
        co_return;
    }
    const auto path = MasterData::DatabasePath(phase);
    if (!path) {
        Log::Error("{}", path.Error());
        co_return;
    }
    const std::string fileName = MasterData::DatabaseFileName(phase);
    const std::string base = settings->MasterDataDownloadUri();
    RemoveLeftovers(path.Value());

    Outcome update;
    MasterDataHashList hashList;
    {
        HttpOptions options = TransferOptions();
        options.maxBytes = HashListMaxBytes;
        auto request = HttpClient::Instance().Get(base + "/" + HashListName, options);
        co_await Until([&request] { return request->IsDone(); });
        if (request->Succeeded()) {
            hashList = MasterDataHashList::Parse(request->Body());
            for (const std::string& warning : hashList.Warnings()) Log::Warning("{}: {}", HashListName, warning);
        } else {
            Log::Error("{}: {}", HashListName, request->Error());
            update.trouble = Trouble::Network;
        }
    }

    if (const auto listed = hashList.Find(fileName)) {
        // A listed text that is not an MD5 text can never match the file it names, so the file
        // would be refused after its transfer: it is not fetched at all.
        const auto digest = AsMd5Text(*listed);
        if (!digest) {
            Log::Error("{} lists \"{}\" for {}, which is not an MD5 text", HashListName, *listed, fileName);
            update.trouble = Trouble::Network;
        } else if (CalculateMD5FromFile(path.Value()) != *digest) {
            co_await UpdateDatabaseFile(base + "/" + fileName, path.Value(), *digest, update);
        }
    }

    if (update.loaded)
        IsLoaded = true;
    else
        LoadLocalFile(phase, path.Value(), update.trouble);
    ShowFailure(update.trouble);
}

// With no network the file of the last run is the database, as it is.
void MasterDataLoader::LoadWithoutSync(std::string_view phase) {
    const auto path = MasterData::DatabasePath(phase);
    if (!path) {
        Log::Error("{}", path.Error());
        ShowFailure(Trouble::Unloadable);
        return;
    }
    Trouble trouble = Trouble::None;
    LoadLocalFile(phase, path.Value(), trouble);
    ShowFailure(trouble);
}

Task MasterDataLoader::UpdateDatabaseFile(std::string url, fs::path path, std::string digest, Outcome& update) {
    const fs::path staging = StagingPath(path);
    auto request = HttpClient::Instance().Download(url, staging, TransferOptions());
    co_await Until([&request] { return request->IsDone(); });
    if (!request->Succeeded()) {
        Log::Error("{}: {}", url, request->Error());
        RemoveQuietly(staging);
        update.trouble = Trouble::Network;
        co_return;
    }
    const auto received = Md5::OfFile(staging);
    if (!received || received.Value() != digest) {
        Log::Error("{}: the file received has the digest {}, the list says {}", url, received.ValueOr(received.Error()), digest);
        RemoveQuietly(staging);
        update.trouble = Trouble::Network;
        co_return;
    }
    // The listed digest only says the file arrived as published: whether it loads is tried before
    // it may replace a file that does. No database is open here: this is the start's first load.
    if (const Status loads = MasterData::LoadFile(staging); !loads) {
        Log::Error("{}: the new master database does not load ({}); it is deleted and the old one kept", url, loads.Error());
        RemoveQuietly(staging);
        update.trouble = Trouble::Refused;
        co_return;
    }
    if (const Status replaced = FileSystem::ReplaceDurably(staging, path); !replaced) {
        Log::Error("cannot put the new master database in place: {}", replaced.Error());
        RemoveQuietly(staging);
        update.trouble = Trouble::Network;
        co_return;
    }
    update.loaded = true;
}

// What a run that ended in the middle left behind is never going to be used: the file being
// checked, and the temporary files of a transfer or an install that was killed before its end.
void MasterDataLoader::RemoveLeftovers(const fs::path& path) {
    const fs::path staging = StagingPath(path);
    RemoveQuietly(staging);
    const int removed = AtomicFile::RemoveLeftovers(staging) + AtomicFile::RemoveLeftovers(path);
    if (removed > 0) Log::Info("removed {} unfinished master-data file(s) of an earlier run", removed);
}

// A local file that does not load would be used as it is at every start (its digest may well be
// the listed one): it is deleted, so the next start fetches the database afresh.
void MasterDataLoader::LoadLocalFile(std::string_view phase, const fs::path& path, Trouble& trouble) {
    if (!Exists(path)) {
        Log::Warning("not found MasterData : {}", path.string());
        // Nothing to go on with even though nothing failed (the list does not name the file).
        if (trouble == Trouble::None) trouble = Trouble::Network;
        return;
    }
    const Status loaded = MasterData().Load(phase);
    if (loaded) {
        IsLoaded = true;
        return;
    }
    Log::Error("{}; the file is deleted", loaded.Error());
    RemoveQuietly(path);
    if (trouble != Trouble::Refused) trouble = Trouble::Unloadable;
}

Task MasterDataLoader::LoadAssetBundle(std::string phase) {
    // The manager also has to be idle: it runs one list at a time and refuses a second.
    while (!AssetbundleManager::IsReady() || !AssetbundleManager::IsDone()) co_await Seconds(0.2);

    // Told through a completion of its own rather than the manager's shared handler slots, which
    // other start-up users assign: ours could neither be replaced before it is called nor be left
    // behind to answer someone else's list.
    // Shared, since the completion may outlive this task (the task ends with its object).
    auto ended = std::make_shared<bool>(false);
    AssetbundleManager::StartDownloadAssetbundle(MasterDataBundle, false, [ended, phase](bool success) {
        *ended = true;
        if (!success) {
            Log::Error("MasterData assetbundle downlading is failed with {}.", AssetbundleManager::ErrorMessage());
            ShowFailure(Trouble::Network);
            return;
        }
        const Status loaded = MasterData().LoadAssetbundle(phase);
        if (loaded) {
            IsLoaded = true;
            return;
        }
        Log::Error("{}", loaded.Error());
        ShowFailure(Trouble::Unloadable);
    });
    co_await Until([&ended] { return *ended; });
}

std::string MasterDataLoader::CalculateMD5FromFile(const fs::path& path) {
    if (!Exists(path)) return {};
    auto digest = MasterData::CalculateMD5FromFile(path);
    if (!digest) {
        Log::Warning("{}", digest.Error());
        return {};
    }
    return std::move(digest).Value();
}

std::optional<std::string> MasterDataLoader::AsMd5Text(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return lower;
}

// With tables loaded the start goes on and the box only tells; without, its confirmation restarts.
// A refused new file restarts either way: the next start fetches what the server publishes then.
void MasterDataLoader::ShowFailure(Trouble trouble) {
    const char* key = nullptr;
    bool restart = !IsLoaded;
    switch (trouble) {
        case Trouble::None: return;
        case Trouble::Network: key = "DNS_FAILURE"; break;
        case Trouble::Refused:
            key = IsLoaded ? "MASTERDATA_KEPT" : "MASTERDATA_DAMAGED";
            restart = true;
            break;
        case Trouble::Unloadable: key = "MASTERDATA_DAMAGED"; break;
    }
    if (trouble == Trouble::Network && restart)
        MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText(key), &RestartApplication);
    else
        MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText(key), restart ? Action(&RestartApplication) : Action());
}

void MasterDataLoader::Describe(nlohmann::ordered_json& out) const {
    out["IsLoaded"] = IsLoaded;
    out["useAssetbundle"] = useAssetbundle;
    out["running"] = running;
}

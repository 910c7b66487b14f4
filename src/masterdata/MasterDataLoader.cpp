#include "masterdata/MasterDataLoader.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/AssetbundleSettings.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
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

// 32 lower-case hexadecimal digits: the only form a digest of ours can take.
bool IsMd5Text(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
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
    if (useAssetbundle)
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
    // What a run that ended in the middle of a check left behind is never going to be used.
    RemoveQuietly(StagingPath(path.Value()));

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
            ShowNetworkFailure();
        }
    }

    if (const auto listed = hashList.Find(fileName); listed && CalculateMD5FromFile(path.Value()) != *listed)
        co_await UpdateDatabaseFile(base + "/" + fileName, path.Value(), *listed);

    if (!Exists(path.Value())) {
        Log::Warning("not found MasterData : {}", path.Value().string());
        co_return;
    }
    const Status loaded = MasterData().Load(phase);
    if (loaded)
        IsLoaded = true;
    else
        Log::Error("{}", loaded.Error());
}

Task MasterDataLoader::UpdateDatabaseFile(std::string url, fs::path path, std::string digest) {
    // A listed digest that is not an MD5 text can never match the file it names, so the file
    // would be refused after its transfer: it is not fetched at all.
    if (!IsMd5Text(digest)) {
        Log::Error("{} lists \"{}\" for {}, which is not an MD5 text", HashListName, digest, path.filename().string());
        ShowNetworkFailure();
        co_return;
    }
    const fs::path staging = StagingPath(path);
    auto request = HttpClient::Instance().Download(url, staging, TransferOptions());
    co_await Until([&request] { return request->IsDone(); });
    if (!request->Succeeded()) {
        Log::Error("{}: {}", url, request->Error());
        RemoveQuietly(staging);
        ShowNetworkFailure();
        co_return;
    }
    const auto received = Md5::OfFile(staging);
    if (!received || received.Value() != digest) {
        Log::Error("{}: the file received has the digest {}, the list says {}", url, received.ValueOr(received.Error()), digest);
        RemoveQuietly(staging);
        ShowNetworkFailure();
        co_return;
    }
    // No database is open here: the tables are loaded only after this step.
    if (const Status replaced = FileSystem::ReplaceDurably(staging, path); !replaced) {
        Log::Error("cannot put the new master database in place: {}", replaced.Error());
        RemoveQuietly(staging);
        ShowNetworkFailure();
    }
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
            ShowNetworkFailure();
            return;
        }
        const Status loaded = MasterData().LoadAssetbundle(phase);
        if (loaded)
            IsLoaded = true;
        else
            Log::Error("{}", loaded.Error());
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

void MasterDataLoader::ShowNetworkFailure() {
    MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE"), Action());
}

void MasterDataLoader::Describe(nlohmann::ordered_json& out) const {
    out["IsLoaded"] = IsLoaded;
    out["useAssetbundle"] = useAssetbundle;
    out["running"] = running;
}

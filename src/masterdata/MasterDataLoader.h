#pragma once
// Brings the master database of the server phase up to date and loads its tables; lives on its own
// object, which survives every scene change. Two paths:
// - web (the normal one): the server's digest list says whether the local file is current; a new
//   file is downloaded beside it, checked against the listed digest and only then renamed over it;
// - bundle: the database arrives in the "MasterData" bundle and is installed from there.
// Either way a failure shows the network-failure box (confirming only closes it) and the start
// goes on with whatever local file there is. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/http/HttpClient.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

class MasterDataLoader : public Component {
public:
    // Set once a load of the tables has completed; never reset within a run (tests reset it).
    static inline bool IsLoaded = false;
    // Take the master database from a bundle instead of the web.
    static inline bool useAssetbundle = true;

    // The digest list is small; a longer body is refused as a failed request.
    static constexpr std::size_t HashListMaxBytes = 1u << 20;
    // Neither request has a time limit of its own (a large database takes its time), but a transfer
    // that receives nothing for this long is given up, so a dead server cannot hold the start. The
    // HTTP client's own limit unless changed (tests shorten it).
    static inline std::chrono::milliseconds stallTime = HttpOptions{}.stallTime;

    // Starts the path that useAssetbundle selects for the phase. While one is running a second
    // start is refused: two would write the same file.
    void Initialize(const std::string& phase);
    bool IsRunning() const { return running; }

    Task LoadWebServer(std::string phase);
    Task LoadAssetBundle(std::string phase);

    // The MD5 text of the file; empty when there is no file (or it cannot be read, which a
    // download then replaces like a different file).
    static std::string CalculateMD5FromFile(const std::filesystem::path& path);

    void Describe(nlohmann::ordered_json& out) const override;

private:
    Task Synchronise(std::string phase);
    static Task UpdateDatabaseFile(std::string url, std::filesystem::path path, std::string digest);
    static void ShowNetworkFailure();

    bool running = false;
};

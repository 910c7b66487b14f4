#pragma once
// Brings the master database of the server phase up to date and loads its tables; lives on its own
// object, which survives every scene change. Two paths:
// - web (the normal one): the server's digest list says whether the local file is current; a new
//   file is downloaded beside it, checked against the listed digest, opened and loaded, and only
//   then renamed over it (a file that does not load is deleted and the old one kept);
// - bundle: the database arrives in the "MasterData" bundle and is installed from there.
// Either way a failure shows a box and the start goes on with whatever local file loads. When no
// database could be loaded the box's confirmation restarts the application, so the next start
// tries again instead of waiting for good; a refused new file restarts too. A run without the
// network (common/OfflineMode.h) loads the local file as it is. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/http/HttpClient.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
    // The digest in the one form compared: lower-case; none for a text that is not 32 hex digits
    // (either case).
    static std::optional<std::string> AsMd5Text(std::string_view text);

    void Describe(nlohmann::ordered_json& out) const override;

private:
    // What went wrong on the way, in the order of what the box says.
    enum class Trouble {
        None,
        Network,     // a request failed, or what arrived is not what the list names
        Refused,     // the new file arrived whole but does not load; the old one stays
        Unloadable,  // the local file does not load
    };
    struct Outcome {
        Trouble trouble = Trouble::None;
        bool loaded = false;  // the new file's tables are in memory already
    };

    Task Synchronise(std::string phase);
    static void LoadWithoutSync(std::string_view phase);
    static Task UpdateDatabaseFile(std::string url, std::filesystem::path path, std::string digest, Outcome& update);
    static void RemoveLeftovers(const std::filesystem::path& path);
    static void LoadLocalFile(std::string_view phase, const std::filesystem::path& path, Trouble& trouble);
    static void ShowFailure(Trouble trouble);

    bool running = false;
};

#pragma once
// Downloads the bundle of song pictures ("thumbnailatlas") once the bundle manager is initialized
// and the master data is loaded, publishing its progress. A failure offers only a restart.

#include "engine/core/Component.h"
#include "engine/core/Task.h"

class ThumbnailsLoader : public Component {
public:
    static constexpr const char* thumbnailAtlasBundleName = "thumbnailatlas";

    static bool IsLoaded() { return isLoaded; }
    static float DownloadingProgress() { return downloadingProgress; }

    void OnStart() override;
    void Describe(nlohmann::ordered_json& out) const override;

    // Back to the state of first use (tests).
    static void ResetForTesting();

private:
    Task LoadAtlasBundle();
    static void OnFinished();
    static void OnFailedDownload();

    static inline bool isLoaded = false;
    static inline float downloadingProgress = 0;
};

#pragma once
// The link with the family launcher: the launcher's message read when the link is created and
// again on every return from the background (told to the subscribers of sendMassage, even when
// empty; a message LauncherMessage refuses is ignored with a log line), the family's applications, whether one is installed, and starting one with a message
// (or opening its store page when it is missing). Lives for the whole process.

#include "common/IdentificationInfo.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <optional>
#include <string>
#include <vector>

class UrlSchemeManager : public Component {
public:
    // Absent until SetIdentificationInfos runs.
    std::optional<std::vector<IdentificationInfo>> identificationInfos;
    Event<const std::string&> sendMassage;
    std::string appMessage;
    bool started = false;

    const std::string& Message() const { return appMessage; }

    // One record per row of the master table of applications whose key names an
    // IdentificationType (a row with another key is skipped with a diagnostic).
    void SetIdentificationInfos();
    const IdentificationInfo* GetIdentificationInfo(IdentificationType type) const;
    bool HasInstalled(IdentificationType type) const;
    bool HasInstalled(const IdentificationInfo* info) const;
    bool UseApplication(IdentificationType type) const;
    bool OpenApplication(IdentificationType type, const std::string& message) const;
    bool OpenLauncher(const IdentificationInfo* info, const std::string& message) const;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void OnApplicationPause(bool paused);
    HandlerId pauseHandler = 0;
};

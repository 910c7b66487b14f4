#pragma once
// The catalogue's song player as the thumbnails see it. For now it only records each play
// request; the player itself takes them over.

#include "engine/core/Component.h"

#include <string>
#include <vector>

class VideoSetter : public Component {
public:
    struct PlayRequest {
        std::string fileName;
        std::string showingName;
    };

    void SetVideoAndPlay(const std::string& fileName, const std::string& showingName);
    // Every request so far, oldest first.
    const std::vector<PlayRequest>& Requests() const { return requests; }
    void Describe(nlohmann::ordered_json& out) const override;

private:
    std::vector<PlayRequest> requests;
};

#include "songs/VideoSetter.h"

#include <nlohmann/json.hpp>

void VideoSetter::SetVideoAndPlay(const std::string& fileName, const std::string& showingName) {
    requests.push_back({fileName, showingName});
}

void VideoSetter::Describe(nlohmann::ordered_json& out) const {
    out["requests"] = requests.size();
    if (!requests.empty()) out["lastFileName"] = requests.back().fileName;
}

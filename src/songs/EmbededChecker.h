#pragma once
// Whether this build carries every song video inside the application, so nothing is downloaded.
// One sits in every scene that builds thumbnails or the favourites store.

#include "engine/core/Component.h"

class EmbededChecker : public Component {
public:
    bool isEmbeded = false;

    bool IsEmbeded() const { return isEmbeded; }
    void Describe(nlohmann::ordered_json& out) const override;
};

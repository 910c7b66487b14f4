#pragma once
// Dots that light up one after another while something loads (no words, so every child reads it).

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"

#include <vector>

class Image;

class LoadingIndicator : public Component {
public:
    std::vector<WeakRef<Image>> dots;
    Color dim{1, 1, 1, 0.35f};
    Color lit{1, 1, 1, 1};
    float period = 0.9f;  // seconds for one round

    void Update() override;
};

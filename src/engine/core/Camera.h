#pragma once
// A camera: what the renderer clears the screen to and in which order cameras draw.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <span>
#include <vector>

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0, 0, 0, 1};
    float depth = 0;
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    Camera() { instances.push_back(this); }
    ~Camera() override { std::erase(instances, this); }
    // Every camera that exists, in creation order (each drawn frame looks them up).
    static std::span<Camera* const> Instances() { return instances; }

    void Describe(nlohmann::ordered_json& out) const override {
        out["depth"] = depth;
        out["cullingMask"] = cullingMask;
    }

private:
    static inline std::vector<Camera*> instances;
};

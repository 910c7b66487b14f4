#pragma once
// Pointer and typing actions on an object named by path, for automation. They feed the engine's
// input exactly as the platform does (pointer down, moves, up at the centre of the object's
// rectangle) and run frames, so the press goes through the same hit-testing as a finger: a widget
// covered by another one is not pressed, and the error says by what.
//
// Paths: see AutomationServer::FindByPath.

#include "engine/core/Result.h"

#include <filesystem>
#include <string>

class SceneObject;

class PointerActions {
public:
    // Presses and releases on the object (two frames).
    static Status Click(const std::string& path);
    // Presses on the object, moves by (dx, dy) reference units over `frames` frames, releases.
    static Status Drag(const std::string& path, float dx, float dy, int frames);
    // Turns the wheel by (notchesX, notchesY) with the pointer over the object's centre (one frame).
    static Status Wheel(const std::string& path, float notchesX, float notchesY);
    // Clicks the object (an input field takes the focus) and types the text in one frame.
    static Status Type(const std::string& path, const std::string& text);
    // Draws the current frame and writes it as PNG.
    static Status Screenshot(const std::filesystem::path& pngPath);

    // The object at the path, checked to be pressable at its centre: returned with the centre.
    struct Target {
        SceneObject* object = nullptr;
        float x = 0;
        float y = 0;
    };
    static Result<Target> Find(const std::string& path);
};

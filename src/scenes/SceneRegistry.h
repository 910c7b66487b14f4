#pragma once
// Registers every scene of the application with the engine, by the names of SceneLevel.

struct StartOptions {
    bool useWebServer = true;
    bool useWebMasterData = true;
};

void RegisterScenes(const StartOptions& options);

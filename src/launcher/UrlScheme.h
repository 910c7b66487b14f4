#pragma once
// The thin bridge to the family's URL-scheme plugin. On Android each call is a static method of
// the plugin's Java class through the engine's Android bridge; on the desktop the same questions
// are answered by the desktop bridge (the message this program was started with or forwarded by
// a later start) and the desktop entries of the installed programs.

#include <string>

class UrlScheme {
public:
    static constexpr const char* PluginClass = "com.fernco.urlschemeplugin.UrlSchemePluginActivity";

    static void Initialize() {}
    // The message the launcher started or resumed this application with; empty when none.
    static std::string GetLauncherMessage();
    static bool HasInstalled(const std::string& urlQuery);
    // Starts that application with the message; false when it could not be started.
    static bool OpenLauncher(const std::string& urlQuery, const std::string& message);
};

#pragma once
// The intro scene, built in code: the intro video, the loading bar,
// the "connecting" dots of later intros, and a big tap-to-start button, with the intro manager
// holding them. Its preload list is the thumbnail atlas the catalogue needs first.

#include <string>
#include <vector>

// The bundles the catalogue needs before it opens.
std::vector<std::string> IntroPreloadResourceNames();

// The built-in resource path of the intro clip.
std::string IntroVideoClipPath();

void BuildIntroScene();

#pragma once
// The application's external files directory, preferring a removable card, through the Android
// bridge. On the desktop (no bridge) it is the application's data folder.

#include "engine/core/Result.h"

#include <string>

class AndroidDirectoryGetter {
public:
    // The removable, not emulated directory if there is one, else the emulated one (a later
    // directory of a kind replaces an earlier one). A failure when the bridge offers neither.
    static Result<std::string> GetAndroidExternalFilesDir();
};

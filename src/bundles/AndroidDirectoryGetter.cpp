/*
 * Asks the bridge about each directory, remembers the last of each kind, and chooses between them
 * after the loop.
 */
#include "bundles/AndroidDirectoryGetter.h"

#include "engine/platform/AndroidBridge.h"
#include "engine/storage/DataPaths.h"

Result<std::string> AndroidDirectoryGetter::GetAndroidExternalFilesDir() {
    AndroidBridge* bridge = AndroidBridge::Current();
    if (!bridge) return DataPaths::DataFolder().string();
    std::string removable, emulated;
    for (const std::string& dir : bridge->GetExternalFilesDirs()) {
        const bool isEmulated = bridge->IsExternalStorageEmulated(dir);
        // A directory that is both removable and emulated counts as emulated; one that is neither
        // is passed over.
        if (bridge->IsExternalStorageRemovable(dir) && !isEmulated) removable = dir;
        if (isEmulated) emulated = dir;
    }
    if (!removable.empty()) return removable;
    if (!emulated.empty()) return emulated;
    return Fail("no removable or emulated external files directory");
}

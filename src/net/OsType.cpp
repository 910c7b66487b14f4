/*
 * Maps the platform the program runs on to the operating-system number used by the version check.
 */
#include "net/OsType.h"

#include "engine/platform/Device.h"

OsType RunningOsType() {
    switch (Device::Platform()) {
        case RuntimePlatform::Android: return OsType::Android;
        case RuntimePlatform::IPhonePlayer: return OsType::iOS;
        case RuntimePlatform::LinuxPlayer: break;
    }
    return static_cast<OsType>(0);
}

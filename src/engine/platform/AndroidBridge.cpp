/*
 * Keeps one process-wide bridge pointer, null until one is set, and never deletes it.
 */
#include "engine/platform/AndroidBridge.h"

namespace {
AndroidBridge* current = nullptr;
}

AndroidBridge* AndroidBridge::Current() { return current; }
void AndroidBridge::SetCurrent(AndroidBridge* bridge) { current = bridge; }

#include "engine/core/AppIdentity.h"

#include <utility>

namespace {
// Main thread, before anything reads it; read-only afterwards (the transfer and decode threads
// may then read it without a lock).
AppIdentity& Stored() {
    static AppIdentity identity;
    return identity;
}
}  // namespace

void AppIdentity::Set(AppIdentity identity) { Stored() = std::move(identity); }

const AppIdentity& AppIdentity::Current() { return Stored(); }

#pragma once
// What a launcher message must be to be taken at all, wherever it comes from (the command line, a
// later start handing it over, the Android plugin): short enough to be handed over to a running
// instance, and with an account identifier that is UTF-8 text, since the login sends it as JSON.
// A message that is refused changes nothing: the stored account stays.

#include "engine/core/Result.h"
#include "engine/platform/InstanceChannel.h"

#include <cstddef>
#include <string_view>

class LauncherMessage {
public:
    static constexpr std::size_t maxBytes = InstanceChannel::messageCap;

    // Fields separated by "?": field 1 is the account identifier.
    static std::string_view AccountField(std::string_view message);
    // An error text saying why the message cannot be taken.
    static Status Check(std::string_view message);
};

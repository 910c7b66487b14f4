#pragma once
// The desktop's way to hand this application a launcher message by address: "songs://" followed
// by the message, percent-encoded where it needs to be ("songs://Launcher%3Facc%3F638..." and
// "songs://Launcher?acc?638..." carry the same message). The desktop entry registers the scheme.

#include "engine/core/Result.h"

#include <string>
#include <string_view>

class LaunchAddress {
public:
    static constexpr std::string_view Scheme = "songs";

    // The message the address carries; an error for another scheme or a broken "%" escape.
    static Result<std::string> Message(std::string_view address);
};

/*
 * Cuts the account identifier out of a launcher message and decides whether the message can be
 * taken, testing its length before its text.
 */
#include "launcher/LauncherMessage.h"

#include "engine/platform/Utf8.h"

#include <string>

// For "Launcher?acc?638" the marks are at 8 and 12, so three bytes from 9 give "acc". Without a
// second mark the field runs to the end; the view points into the message's own storage.
std::string_view LauncherMessage::AccountField(std::string_view message) {
    const std::size_t begin = message.find('?');
    if (begin == std::string_view::npos) return {};
    const std::size_t end = message.find('?', begin + 1);
    return message.substr(begin + 1, end == std::string_view::npos ? std::string_view::npos : end - begin - 1);
}

Status LauncherMessage::Check(std::string_view message) {
    if (message.size() > maxBytes)
        return Fail("the launcher's message is " + std::to_string(message.size()) + " bytes, more than the " +
                    std::to_string(maxBytes) + " that can be handed over");
    if (!Utf8::IsValid(AccountField(message)))
        return Fail("the account identifier in the launcher's message is not UTF-8 text");
    return {};
}

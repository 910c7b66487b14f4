#pragma once
// The one diagnostic logger. Diagnostics are off unless switched on (the application switches them
// off at start; --log turns them back on for people debugging). Notices are for the user and always
// printed. Never pass a session token, key or password to either.

#include <fmt/format.h>

#include <string_view>

class Log {
public:
    enum class Level { Info, Warning, Error };

    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // While forced, SetEnabled(false) has no effect (the --log switch wins over the application).
    static void SetForced(bool forced);

    template <class... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        if (IsEnabled()) Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        if (IsEnabled()) Write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        if (IsEnabled()) Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    // A message meant for the person running the program, printed whatever the switch says.
    template <class... Args>
    static void Notice(fmt::format_string<Args...> format, Args&&... args) {
        WriteNotice(fmt::format(format, std::forward<Args>(args)...));
    }

private:
    static void Write(Level level, std::string_view text);
    static void WriteNotice(std::string_view text);
};

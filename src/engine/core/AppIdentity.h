#pragma once
// Who the application is, wherever the engine shows it to the outside: the window title, the HTTP
// user agent, the data folder's name, the prefix of notices and the salt of the device identifier.
// The engine names no application; the application sets its identity once at start, before any
// window, client or folder is opened. Unset, every name is empty (the data folder then has to be
// given explicitly).

#include <string>

struct AppIdentity {
    std::string name;       // for people: window title, HTTP user agent
    std::string shortName;  // for machines: data folder, notice prefix, device identifier salt

    static void Set(AppIdentity identity);
    static const AppIdentity& Current();
};

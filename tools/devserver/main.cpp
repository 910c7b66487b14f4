// songs-devserver: the development family server on 127.0.0.1 (published files and the protocol).
#include "devserver/AccountStore.h"
#include "devserver/DevProtocol.h"
#include "devserver/DevServer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// $XDG_DATA_HOME/songs-devserver/accounts.sqlite, else under $HOME/.local/share: one file per
// developer that survives rebuilds and never lands in the publish folder.
std::string DefaultAccountsFile() {
    // A relative or empty XDG_DATA_HOME counts as unset, since neither is an absolute path;
    // without a usable HOME the file goes under the working directory.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && std::filesystem::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = ".";
    return (base / "songs-devserver" / "accounts.sqlite").string();
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Development server: serves a publish folder and the family protocol on 127.0.0.1"};
    int port = DevServer::DefaultPort;
    std::string root = "publish";
    // Worked out before the options are declared, because capture_default_str copies the current
    // value into the help text.
    std::string accounts = DefaultAccountsFile();
    DevProtocolOptions options;
    app.add_option("--port", port, "Port on 127.0.0.1 (0 picks a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--root", root, "Folder to serve")->check(CLI::ExistingDirectory);
    app.add_option("--accounts", accounts, "Accounts file (SQLite); made with the demo account when missing")
        ->capture_default_str();
    app.add_flag("--upgrade-required", options.upgradeRequired,
                 "Answer every version check with SYS_VERSION_UPGRADE_REQUIRED (1002)");
    std::size_t fileRate = 0;
    app.add_option("--file-rate", fileRate,
                   "Send published files at most this many bytes a second (0: no limit), to watch downloads progress");
    // Returns from main on --help or a bad option, with CLI11's exit code. Only after this line do
    // the variables above hold what the user asked for, so the code that acts on them comes later.
    CLI11_PARSE(app, argc, argv);

    auto store = AccountStore::Open(accounts);
    if (!store) {
        std::fprintf(stderr, "songs-devserver: %s\n", store.Error().c_str());
        return 1;
    }
    DevProtocol protocol(*store, options);
    DevServer server;
    // File routes come before Bind, so a folder that cannot be served ends the program before it
    // takes a port.
    if (Status files = server.RegisterFileRoutes(root); !files) {
        std::fprintf(stderr, "songs-devserver: %s\n", files.Error().c_str());
        return 1;
    }
    server.RegisterProtocolRoutes(protocol);
    server.SetFileRate(fileRate);
    auto bound = server.Bind(port);
    if (!bound) {
        std::fprintf(stderr, "songs-devserver: %s\n", bound.Error().c_str());
        return 1;
    }
    // Bind's result is printed rather than the option, because with port 0 the real number is
    // known only now.
    std::printf("songs-devserver: serving %s on http://%s:%d/\n", root.c_str(), DevServer::Host, *bound);
    std::printf("songs-devserver: accounts in %s\n", accounts.c_str());
    // Output to a pipe is buffered, so without the flush a script waiting for the address would
    // not see it while Run has control.
    std::fflush(stdout);
    server.Run();
    return 0;
}

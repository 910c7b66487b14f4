// songs-devserver: the development family server on 127.0.0.1 (published files; protocol later).
#include "devserver/DevServer.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"Development server: serves a publish folder on 127.0.0.1"};
    int port = DevServer::DefaultPort;
    std::string root = "publish";
    app.add_option("--port", port, "Port on 127.0.0.1 (0 picks a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--root", root, "Folder to serve")->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    DevServer server;
    if (Status files = server.RegisterFileRoutes(root); !files) {
        std::fprintf(stderr, "songs-devserver: %s\n", files.Error().c_str());
        return 1;
    }
    server.RegisterProtocolRoutes();
    auto bound = server.Bind(port);
    if (!bound) {
        std::fprintf(stderr, "songs-devserver: %s\n", bound.Error().c_str());
        return 1;
    }
    std::printf("songs-devserver: serving %s on http://%s:%d/\n", root.c_str(), DevServer::Host, *bound);
    std::fflush(stdout);
    server.Run();
    return 0;
}

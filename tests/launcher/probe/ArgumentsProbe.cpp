// launcher_probe OUTPUT ARG...: writes each ARG on its own line to OUTPUT (through a temporary
// file, so a reader never sees half of it).
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string output = argv[1];
    {
        std::ofstream out(output + ".part");
        for (int i = 2; i < argc; ++i) out << argv[i] << '\n';
    }
    return std::rename((output + ".part").c_str(), output.c_str()) == 0 ? 0 : 1;
}

// kitterby-pack STUB DIRECTIVE-LIST OUTPUT
// Appends the install information described by a directive list to a copy of
// the installer's executable.
#include "Kitterby/tools/PackageBuilder.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kitterby-pack STUB DIRECTIVE-LIST OUTPUT\n";
        return 2;
    }
    try {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::cerr << "kitterby-pack: cannot read " << argv[2] << "\n";
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::path list(argv[2]);
        auto builder = kitterby::pack::parseDirectiveList(text.str(), list.parent_path());
        builder.write(argv[1], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "kitterby-pack: " << argv[2] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

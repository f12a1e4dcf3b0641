// Build tool: writes the C++ source that carries a target's version block in
// the ".dozadi.version" section. Run by dozadi_version_block() at build time.
//
//   dz_version_stamp --out FILE --version a.b.c.d [--product-version a.b.c.d]
//                    [--type app|dll] [--string KEY=VALUE]...
#include "platform/version/VersionInfo.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Prints the reason and the synopsis to stderr and gives back 2, so that main can end with "return
// usage(...)". Failures after the arguments are accepted return 1 instead.
int usage(const std::string& why) {
    std::cerr << "dz_version_stamp: " << why << "\n"
              << "usage: dz_version_stamp --out FILE --version a.b.c.d [--product-version a.b.c.d]"
                 " [--type app|dll] [--string KEY=VALUE]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out, version, productVersion, type = "app";
    dz::ver::VersionFields fields;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes exactly one value, so the check comes before argv[++i] steps onto it.
        // A last argument standing alone is reported as lacking its value, even when the option
        // itself is unknown.
        if (i + 1 >= argc) return usage("missing value after " + a);
        const std::string v = argv[++i];
        if (a == "--out") out = v;
        else if (a == "--version") version = v;
        else if (a == "--product-version") productVersion = v;
        else if (a == "--type") type = v;
        else if (a == "--string") {
            // Only the first '=' splits: "Comments=a=b" gives the key "Comments" and the text
            // "a=b". The text may be empty, the key may not.
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return usage("--string needs KEY=VALUE");
            fields.strings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            return usage("unknown option " + a);
        }
    }
    if (out.empty() || version.empty()) return usage("--out and --version are required");
    if (productVersion.empty()) productVersion = version;
    const auto fv = dz::ver::parseVersionNumbers(version);
    const auto pv = dz::ver::parseVersionNumbers(productVersion);
    if (!fv || !pv) return usage("a version is four numbers of 0-65535: a.b.c.d");
    for (int k = 0; k < 4; ++k) {
        fields.fileVersion[k] = (*fv)[static_cast<std::size_t>(k)];
        fields.productVersion[k] = (*pv)[static_cast<std::size_t>(k)];
    }
    if (type == "dll") fields.fileType = 2;
    else if (type != "app") return usage("--type is app or dll");

    std::vector<std::uint8_t> block;
    try {
        block = dz::ver::buildVersionBlock(fields);
    } catch (const std::length_error& e) {
        std::cerr << "dz_version_stamp: " << e.what() << "\n";
        return 1;
    }
    std::ostringstream src;
    // The array is named by no code, so "used" keeps the compiler from dropping it. The unnamed
    // namespace gives it internal linkage, so two stamped objects can be linked together without a
    // name clash.
    src << "// Generated at build time: this binary's version block.\n"
           "namespace {\n"
           "alignas(4) __attribute__((section(\".dozadi.version\"), used))\n"
           "const unsigned char dozadiVersionBlock["
        << block.size() << "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i % 16 == 0) src << "\n   ";
        char hex[8];
        // Each byte takes six characters, such as " 0xbd,", and the terminator makes seven, which
        // fits the buffer of eight.
        std::snprintf(hex, sizeof hex, " 0x%02x,", block[i]);
        src << hex;
    }
    src << "\n};\n}\n";
    const std::string text = src.str();

    // Leave an unchanged file alone so that nothing rebuilds needlessly.
    {
        // The inner scope closes this reader before the same path is opened for truncation below.
        std::ifstream old(out, std::ios::binary);
        if (old) {
            std::stringstream buf;
            buf << old.rdbuf();
            if (buf.str() == text) return 0;
        }
    }
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f << text;
    // A stream that failed to open stays failed through the write, so this one test covers both
    // cases.
    if (!f) {
        std::cerr << "dz_version_stamp: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

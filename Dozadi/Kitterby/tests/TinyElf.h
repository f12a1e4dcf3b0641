// The smallest ELF image: a header with no sections or segments, the program
// that the reader's tests and the fuzz target append packages to.
#pragma once

#include <string>

namespace kitterby::testing {

inline std::string tinyElf() {
    std::string h(64, '\0');
    h.replace(0, 7, std::string("\x7f" "ELF\x02\x01\x01", 7));
    h[16] = 2;    // executable
    h[18] = 0x3e; // x86-64
    h[20] = 1;
    h[52] = 64;   // header size
    return h;
}

} // namespace kitterby::testing

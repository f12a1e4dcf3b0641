/*
 * Turns box, board and session numbers into display labels and picks a file kind from a path's
 * extension, each function working from its arguments alone.
 */
#include "Cardlowe/model/BoardLabels.h"

#include "Cardlowe/model/Internal.h"
#include "shared/BridgeShares.h"

namespace cardlowe {

// Letters come out last one first, hence the insert at the front. For 28, 27 % 26 gives "B" and 27
// / 26 leaves 1, which gives "A": "AB".
std::string BoxLetters(int n) {
    std::string out;
    while (n > 0) {
        const int digit = (n - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + digit));
        n = (n - 1) / 26;
    }
    return out;
}

std::string BoxPrefix(int box) { return box <= 0 ? std::string() : BoxLetters(box) + ":"; }

std::string BoardLabel(int board, int box) { return BoxPrefix(box) + std::to_string(board); }

std::string SessionOrdinalText(int session, bool superscript) {
    const std::string suffix = BridgeShares::OrdinalSuffix(static_cast<std::int16_t>(session));
    return std::to_string(session) + (superscript ? "<sup>" + suffix + "</sup>" : suffix) + " Session";
}

std::string FileExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A separator after the dot means the dot belongs to a folder name, so the file itself has no
    // extension.
    if (path.find_first_of(":\\/", dot + 1) != std::string_view::npos) return {};
    return std::string(path.substr(dot + 1));
}

int HandsFileType(std::string_view path) {
    const std::string ext = detail::lower(FileExtension(path));
    if (ext == "pbn") return kHandsFilePBN;
    if (ext == "dup") return kHandsFileDUP;
    if (ext == "dlm") return kHandsFileDLM;
    if (ext == "xml") return kHandsFileXML;
    if (ext == "htm" || ext == "html") return kHandsFileHTML;
    return kHandsFileNative;
}

} // namespace cardlowe

/*
 * Translates between directive codes and their names, and between record headers and their 24-byte
 * form in the file. Both name lookups use the code as the index into one table, whose order must
 * therefore match the DirectiveCode enum. The header functions assemble their fields byte by byte
 * through put32 and get32, so the result does not depend on the host's byte order or alignment.
 */
#include "Kitterby/core/Appendix.h"

#include <algorithm>
#include <cctype>

namespace kitterby {

namespace {
// Entries 0 to 46, with a null at 27 for the code without a name; both lookups test for it. A new
// entry also needs their limit of 46 raised.
const char* const kNames[] = {
    "DRT_END", "DRT_TEMP", "DRT_FILE", "DRT_RUNATEND", "DRT_RUNNOW", "DRT_TITLE", "DRT_REGISTER",
    "DRT_LINK", "DRT_LINKTITLE", "DRT_UPDATE", "DRT_ALWAYS", "DRT_WINDOWS", "DRT_FOLDER", "DRT_GROUP",
    "DRT_STARTIN", "DRT_MAKEDIR", "DRT_URL", "DRT_DESIRABLE", "DRT_NEEDED", "DRT_DELETE", "DRT_MSGBOX",
    "DRT_LOGNAME", "DRT_RUNURL", "DRT_ASK", "DRT_UNZIP", "DRT_REGSTRING", "DRT_REGDWORD", nullptr,
    "DRT_DEL_IF_EMPTY", "DRT_UNREGISTER", "DRT_DEL_SHARED", "DRT_UNREG_SHARED", "DRT_DEL_REG_SECTION",
    "DRT_DEL_REG_VALUE", "DRT_PROVIDER", "DRT_SETVAR", "DRT_START_SERVICE", "DRT_STOP_SERVICE",
    "DRT_DEL_LINK", "DRT_IF", "DRT_ELSE", "DRT_ENDIF", "DRT_DEREGISTER", "DRT_ALT_DEST", "DRT_PLANT_UI",
    "DRT_DELETE_UI", "DRT_DEL_ON_REBOOT"};
}

std::string DirectiveNameText(std::int32_t code) {
    if (code == -1 || code == 0)
        return "DRT_END";
    if (code >= 1 && code <= 46 && kNames[code])
        return kNames[code];
    return "Unknown command " + std::to_string(code);
}

// "file" becomes "FILE", then "DRT_FILE", and gives 2. The miss is -2 because -1 is already
// DRT_READ_FAIL.
std::int32_t DirectiveCodeOf(const std::string& name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (n.rfind("DRT_", 0) != 0)
        n = "DRT_" + n;
    for (int i = 0; i <= 46; ++i)
        if (kNames[i] && n == kNames[i])
            return i;
    return -2;
}

bool CodeKeepsFileName(std::int32_t code) {
    return code == DRT_FILE || code == DRT_RUNATEND || code == DRT_RUNNOW || code == DRT_REGISTER ||
           code == DRT_UNZIP;
}

namespace {
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
} // namespace

void EncodeHeader(const RecordHeader& h, unsigned char out[kRecordHeaderSize]) {
    put32(out, static_cast<std::uint32_t>(h.Code));
    put32(out + 4, h.TextLength);
    put32(out + 8, static_cast<std::uint32_t>(h.FileTime));
    put32(out + 12, static_cast<std::uint32_t>(h.FileTime >> 32));
    // Going through the unsigned type keeps -1 intact: it is stored as eight 0xFF bytes, and
    // DecodeHeader turns them back into -1.
    auto dl = static_cast<std::uint64_t>(h.DataLength);
    put32(out + 16, static_cast<std::uint32_t>(dl));
    put32(out + 20, static_cast<std::uint32_t>(dl >> 32));
}

RecordHeader DecodeHeader(const unsigned char in[kRecordHeaderSize]) {
    RecordHeader h;
    h.Code = static_cast<std::int32_t>(get32(in));
    h.TextLength = get32(in + 4);
    h.FileTime = std::uint64_t(get32(in + 8)) | std::uint64_t(get32(in + 12)) << 32;
    h.DataLength = static_cast<std::int64_t>(std::uint64_t(get32(in + 16)) | std::uint64_t(get32(in + 20)) << 32);
    return h;
}

} // namespace kitterby

// The layout of the install information appended to the installer: the
// signature, the version header and the records, with the directive codes.
#pragma once

#include <cstdint>
#include <string>

namespace kitterby {

// "Qel Exe Appendix" with its zero byte.
inline constexpr char kAppendixSignature[17] = {'Q', 'e', 'l', ' ', 'E', 'x', 'e', ' ', 'A',
                                                'p', 'p', 'e', 'n', 'd', 'i', 'x', '\0'};
inline constexpr std::size_t kSignatureSize = 17;
inline constexpr std::size_t kRecordHeaderSize = 24;
// The newest format version the reader accepts.
inline constexpr std::int32_t kAppendixVersion = 7;

enum DirectiveCode : std::int32_t {
    DRT_READ_FAIL = -1,
    DRT_END = 0,
    DRT_TEMP = 1,
    DRT_FILE = 2,
    DRT_RUNATEND = 3,
    DRT_RUNNOW = 4,
    DRT_TITLE = 5,
    DRT_REGISTER = 6,
    DRT_LINK = 7,
    DRT_LINKTITLE = 8,
    DRT_UPDATE = 9,
    DRT_ALWAYS = 10,
    DRT_WINDOWS = 11,
    DRT_FOLDER = 12,
    DRT_GROUP = 13,
    DRT_STARTIN = 14,
    DRT_MAKEDIR = 15,
    DRT_URL = 16,
    DRT_DESIRABLE = 17,
    DRT_NEEDED = 18,
    DRT_DELETE = 19,
    DRT_MSGBOX = 20,
    DRT_LOGNAME = 21,
    DRT_RUNURL = 22,
    DRT_ASK = 23,
    DRT_UNZIP = 24,
    DRT_REGSTRING = 25,
    DRT_REGDWORD = 26,
    DRT_UNNAMED_27 = 27,
    DRT_DEL_IF_EMPTY = 28,
    DRT_UNREGISTER = 29,
    DRT_DEL_SHARED = 30,
    DRT_UNREG_SHARED = 31,
    DRT_DEL_REG_SECTION = 32,
    DRT_DEL_REG_VALUE = 33,
    DRT_PROVIDER = 34,
    DRT_SETVAR = 35,
    DRT_START_SERVICE = 36,
    DRT_STOP_SERVICE = 37,
    DRT_DEL_LINK = 38,
    DRT_IF = 39,
    DRT_ELSE = 40,
    DRT_ENDIF = 41,
    DRT_DEREGISTER = 42,
    DRT_ALT_DEST = 43,
    DRT_PLANT_UI = 44,
    DRT_DELETE_UI = 45,
    DRT_DEL_ON_REBOOT = 46,
};

// Bits of the title record's flags.
inline constexpr std::uint32_t kTitleUninstall = 1;
inline constexpr std::uint32_t kTitleImmediate = 2;
inline constexpr std::uint32_t kTitleInvisible = 4;

// The name of a code for the diagnostic listing: "DRT_END" for -1 and 0,
// the table name for 1..46, "Unknown command %i" for 27 and everything else.
std::string DirectiveNameText(std::int32_t code);
// The code of a name such as "DRT_FILE" or "FILE" (any case); -2 when none.
std::int32_t DirectiveCodeOf(const std::string& name);
// True for the codes whose text is the record's file name.
bool CodeKeepsFileName(std::int32_t code);

struct RecordHeader {
    std::int32_t Code = -1;
    std::uint32_t TextLength = 0;
    std::uint64_t FileTime = 0;   // FILETIME: 100 ns units since 1601-01-01 UTC
    std::int64_t DataLength = -1; // stored unsigned; -1 = no block left to read
};

// Little-endian encoding of a header as it stands in the file.
void EncodeHeader(const RecordHeader& h, unsigned char out[kRecordHeaderSize]);
RecordHeader DecodeHeader(const unsigned char in[kRecordHeaderSize]);

// FILETIME helpers: 100 ns units since 1601 <-> seconds/nanoseconds since 1970.
inline constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

} // namespace kitterby

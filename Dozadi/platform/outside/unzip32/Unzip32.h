// The single-call interface of "unzip32.dll", the unzip library Tallyhall
// loads from its program folder: one call to Wiz_SingleEntryUnzip lists,
// tests or extracts an archive, reporting through five callbacks.
//
// Records are laid out in field order with pointers at native width. Texts
// cross in the ANSI code page (Windows-1252).
#pragma once

#include <cstdint>

namespace dz::unzip32 {

// The option record.
struct Options {
    std::int32_t extractOnlyNewer;
    std::int32_t spaceToUnderscore;
    std::int32_t promptToOverwrite;
    std::int32_t quietLevel;
    std::int32_t writeToScreen;
    std::int32_t test;
    std::int32_t verboseListing;     // not 0: list through the message callback instead of extracting
    std::int32_t freshen;            // only entries whose file exists already
    std::int32_t showComment;
    std::int32_t useFolderNames;     // 0: every entry lands in the target folder itself
    std::int32_t overwrite;          // replace existing files without asking
    std::int32_t crToCrLf;           // lone LF in extracted files becomes CR LF
    std::int32_t zipInformation;
    std::int32_t caseFlag;
    std::int32_t privilege;
    const char* archivePath;
    const char* extractionFolder;    // empty: the current folder
};

// Callbacks. Print gets a message of `length` bytes (not NUL-terminated) and
// answers 0. Replace gets the name of a file that exists and answers one of
// the replace codes. Password fills `buffer` (at most size - 1 bytes and a
// NUL) and answers 0, or answers 1 to give up on the entry. Message gets one
// entry of a listing. Service gets each entry's name after it is done (number
// is the name's length with its NUL) and answers 1 to stop the run; it is also
// called after every megabyte an entry writes, so a run can be stopped inside
// an entry that unpacks to gigabytes.
using PrintFn = std::int32_t (*)(char* buffer, std::uint32_t length);
using SoundFn = void (*)();
using ReplaceFn = std::int32_t (*)(char* name);
using PasswordFn = std::int32_t (*)(char* buffer, std::int32_t size, const char* prompt, const char* entry);
using MessageFn = void (*)(std::uint32_t uncompressedSize, std::uint32_t compressedSize, std::uint32_t factor,
                           std::uint32_t month, std::uint32_t day, std::uint32_t year, std::uint32_t hour,
                           std::uint32_t minute, char marker, char* name, char* method, std::uint32_t crc,
                           char encryption);
using ServiceFn = std::int32_t (*)(const char* name, std::uint32_t number);

// The callback record; the five counters are filled in by the library.
struct Callbacks {
    PrintFn print;
    SoundFn sound;
    ReplaceFn replace;
    PasswordFn password;
    MessageFn message;
    ServiceFn service;
    std::uint32_t totalCompressedSize;
    std::uint32_t totalSize;
    std::uint32_t compressionFactor;
    std::uint32_t entryCount;
    std::uint32_t commentLength;
};

// Answers of the replace callback.
inline constexpr std::int32_t ReplaceNo = 100;
inline constexpr std::int32_t ReplaceYes = 102;
inline constexpr std::int32_t ReplaceAll = 103;
inline constexpr std::int32_t ReplaceNone = 104;

// Bit of the message callback's encryption marker for an encrypted entry.
inline constexpr char EncryptedMarker = 0x40;

// Return codes of Wiz_SingleEntryUnzip.
inline constexpr std::int32_t RcOk = 0;
inline constexpr std::int32_t RcWarning = 1;        // some entries skipped (unsafe name, password refused)
inline constexpr std::int32_t RcDamaged = 2;        // an entry could not be read
inline constexpr std::int32_t RcBadArguments = 10;
inline constexpr std::int32_t RcNoArchive = 9;      // missing, or no zip archive
inline constexpr std::int32_t RcNothingMatched = 11;
inline constexpr std::int32_t RcDiskFailed = 50;
inline constexpr std::int32_t RcStopped = 80;       // the service callback stopped the run

// The version record: its own size (64) in the first field.
struct VersionRecord {
    std::uint32_t size;
    std::uint32_t flags;
    char betaLevel[10];
    char date[20];
    char zlibVersion[10];
    std::uint8_t unzip[4];
    std::uint8_t zipInfo[4];
    std::uint8_t os2Dll[4];
    std::uint8_t windowsDll[4];
};
static_assert(sizeof(VersionRecord) == 64);

// Ours, beside the single-call interface: the most one extraction may write
// (all entries together); kDefaultExtractionLimit until set. An entry never
// writes more than the size it declares either: past either bound it is
// given up, its partial file removed.
inline constexpr std::uint64_t kDefaultExtractionLimit = 1ull << 30;
using SetExtractionLimitFn = void (*)(std::uint64_t bytes);

using SingleEntryUnzipFn = std::int32_t (*)(std::int32_t includeCount, char** includeList, std::int32_t excludeCount,
                                            char** excludeList, Options* options, Callbacks* callbacks);
using VersionFn = std::uint32_t (*)(VersionRecord* record);

} // namespace dz::unzip32

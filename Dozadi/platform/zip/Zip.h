// Reading zip archives with libzip: the entries' details and streamed
// extraction to Windows paths, for the suite's unzip libraries.
//
// A self-extracting archive (a zip appended to a program) opens in both of
// its layouts: with offsets counted from the start of the file, and with
// offsets counted from the start of the zip part.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz::zip {

struct Entry {
    std::string name;                 // as stored, "/"-separated
    std::uint64_t size = 0;           // uncompressed
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;         // 0 stored, 8 deflated, ...
    bool encrypted = false;
    bool folder = false;              // the name ends in "/"
    // Local time of last change as stored (DOS precision).
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The method's name as listings show it ("Stored", "Deflated", ...).
std::string methodName(std::uint16_t method);

// True when an entry of this name, extracted under a folder, could land
// outside it: an empty name, an absolute path ("/x", "\x"), a drive letter
// ("C:x") or a ".." part, with either separator.
bool unsafeEntryName(std::string_view name);

// The Windows path of an entry under a folder: the folder, a "\" and the name
// with every "/" turned into "\".
std::string targetPath(std::string_view folder, std::string_view entryName);

enum class ExtractResult {
    Ok,
    ReadFailed,     // damaged data, an unknown method, a CRC that does not match
    WriteFailed,    // the target cannot be made or written
    NeedPassword,   // encrypted, and no password was given
    WrongPassword,
    TooLarge,       // the entry unpacks to more than it declares, or than the bounds allow
    Stopped,        // keepGoing answered false
};

// What one extraction may do. An entry never writes more than the size it
// declares nor more than maxBytes; keepGoing, when given, runs after every
// kExtractPiece bytes written, so a caller can stop even an entry that
// unpacks to gigabytes within a bounded amount of work.
inline constexpr std::uint64_t kExtractPiece = 1u << 20;
struct ExtractBounds {
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
    std::function<bool()> keepGoing;
};

class Archive {
public:
    // Opens a Windows path; nothing (and the reason in message) when it is
    // no zip archive or cannot be read.
    static std::unique_ptr<Archive> open(std::string_view winPath, std::string* message = nullptr);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }

    // Writes entry `index` to the Windows path `target`, a piece at a time, so
    // an entry that inflates to far more than its archive never has to fit in
    // memory. The target's folders are made; a folder entry only makes the
    // folder. A failure leaves no partial file behind and keeps an earlier
    // file of the target's name. The name is not
    // checked here: callers decide with unsafeEntryName() first. `written`,
    // when given, receives the bytes written (also of a failed extraction).
    ExtractResult extract(std::size_t index, std::string_view target, const char* password = nullptr,
                          const ExtractBounds& bounds = {}, std::uint64_t* written = nullptr) const;
    // Reads entry `index` whole and checks its CRC, writing nothing.
    ExtractResult test(std::size_t index, const char* password = nullptr) const;

private:
    ExtractResult read(std::size_t index, const char* password, std::ostream* out, const ExtractBounds& bounds,
                       std::uint64_t* written) const;
    struct Handle;
    explicit Archive(Handle* h);
    Handle* handle_;
    std::vector<Entry> entries_;
};

} // namespace dz::zip

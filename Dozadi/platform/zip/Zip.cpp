/*
 * Opens a zip archive through libzip, lists its entries once, and unpacks or checks them one at a
 * time. open() builds the list that extract() and test() index, and a position in it is also
 * libzip's own entry index. Both leave the unpacking to read(), which enforces the size limits and
 * turns libzip's errors into an ExtractResult; extract() adds the folders, the temporary file and
 * the final rename.
 */
#include "platform/zip/Zip.h"

#include "platform/fs/FileSystem.h"

#include <zip.h>

#include <cstring>
#include <ctime>
#include <fstream>

namespace dz::zip {

struct Archive::Handle {
    zip_t* z = nullptr;
};

namespace {

// Little-endian, as zip stores its numbers: bytes 10 02 00 00 give 0x210, or 528. Each byte is
// widened before its shift, so a high top byte cannot overflow a signed int.
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

zip_t* openFrom(const std::filesystem::path& host, zip_uint64_t start, zip_int64_t length, std::string* message) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_file_create(host.c_str(), start, length, &error);
    if (!src) {
        if (message)
            *message = zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!z) {
        if (message)
            *message = zip_error_strerror(&error);
        // libzip takes over the source only when the open succeeds, so after a failure it is still
        // ours to free.
        zip_source_free(src);
    }
    zip_error_fini(&error);
    return z;
}

// Where the zip part of a self-extracting file starts when its offsets count
// from that start: the end record gives the central directory's size and
// offset, and whatever lies before that directory beyond its offset is the
// stub. 0 when the file has no end record or the offsets already fit.
std::uint64_t zipPartStart(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return 0;
    in.seekg(0, std::ios::end);
    std::int64_t size = in.tellg();
    // The end record is 22 bytes plus a comment of at most 65535.
    std::int64_t tail = std::min<std::int64_t>(size, 22 + 65535);
    std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
    in.seekg(size - tail);
    in.read(reinterpret_cast<char*>(buf.data()), tail);
    if (!in)
        return 0;
    // Backwards, so the signature nearest the end of the file wins. Starting 22 bytes before the
    // end keeps the whole fixed record inside the buffer, and a file shorter than that never
    // enters the loop.
    for (std::int64_t i = tail - 22; i >= 0; --i) {
        const unsigned char* p = buf.data() + i;
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6)
            continue;
        std::uint64_t cdSize = get32(p + 12), cdOffset = get32(p + 16);
        std::uint64_t eocd = static_cast<std::uint64_t>(size - tail + i);
        // With the end record at 1600, a directory of 100 bytes and an offset of 500, the zip part
        // starts at 1600 - 100 - 500 = 1000.
        if (cdSize + cdOffset < eocd)
            return eocd - cdSize - cdOffset;
        return 0;
    }
    return 0;
}

} // namespace

std::string methodName(std::uint16_t method) {
    switch (method) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 6: return "Imploded";
    case 8: return "Deflated";
    case 9: return "Deflat64";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstd";
    case 95: return "XZ";
    default: return "Unknown";
    }
}

bool unsafeEntryName(std::string_view name) {
    if (name.empty())
        return true;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    if (name.size() >= 2 && name[1] == ':')
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find_first_of("/\\", start);
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. The last part has
        // no separator after it and runs to the end of the name.
        if (name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

// Only the entry name's slashes change: "C:\out" and "a/b.txt" give "C:\out\a\b.txt". A folder
// entry keeps its trailing "\", which extract() strips.
std::string targetPath(std::string_view folder, std::string_view entryName) {
    std::string win(entryName);
    for (auto& ch : win)
        if (ch == '/')
            ch = '\\';
    std::string target(folder);
    if (!target.empty() && target.back() != '\\' && target.back() != '/')
        target += '\\';
    return target + win;
}

Archive::Archive(Handle* h) : handle_(h) {}

Archive::~Archive() {
    zip_discard(handle_->z);
    delete handle_;
}

std::unique_ptr<Archive> Archive::open(std::string_view winPath, std::string* message) {
    std::filesystem::path host = dz::fs::hostPath(winPath);
    if (host.empty() || !dz::fs::fileExists(winPath)) {
        if (message)
            *message = "No such file";
        return nullptr;
    }
    zip_t* z = openFrom(host, 0, -1, message);
    if (!z) {
        std::uint64_t start = zipPartStart(host);
        // A null message keeps the first attempt's reason, the one to report when both fail.
        if (start > 0)
            z = openFrom(host, start, -1, nullptr);
    }
    if (!z)
        return nullptr;
    std::unique_ptr<Archive> archive(new Archive(new Handle{z}));
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        Entry e;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
            e.name = st.name ? st.name : "";
            // A field libzip does not mark valid keeps its default. For the size that is 0, and
            // read() then lets no byte through.
            if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
            if (st.valid & ZIP_STAT_COMP_SIZE) e.compressedSize = st.comp_size;
            if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
            if (st.valid & ZIP_STAT_COMP_METHOD) e.method = st.comp_method;
            if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) e.encrypted = st.encryption_method != ZIP_EM_NONE;
            if (st.valid & ZIP_STAT_MTIME) {
                std::tm tm{};
                // libzip made this time from the stored DOS fields as local time, so local time
                // gives them back. tm counts years from 1900 and months from 0: 124 and 0 become
                // 2024 and 1.
                localtime_r(&st.mtime, &tm);
                e.year = tm.tm_year + 1900;
                e.month = tm.tm_mon + 1;
                e.day = tm.tm_mday;
                e.hour = tm.tm_hour;
                e.minute = tm.tm_min;
                e.second = tm.tm_sec;
            }
        } else {
            // An entry that cannot be examined is still listed: leaving it out would shift the
            // later entries away from their libzip index.
            const char* nm = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
            e.name = nm ? nm : "";
        }
        e.folder = !e.name.empty() && e.name.back() == '/';
        archive->entries_.push_back(std::move(e));
    }
    return archive;
}

ExtractResult Archive::extract(std::size_t index, std::string_view target, const char* password,
                               const ExtractBounds& bounds, std::uint64_t* written) const {
    if (written)
        *written = 0;
    if (index >= entries_.size())
        return ExtractResult::ReadFailed;
    const Entry& entry = entries_[index];
    std::string win(target);
    while (entry.folder && !win.empty() && win.back() == '\\')
        win.pop_back();
    if (entry.folder)
        return dz::fs::makeFolders(win) ? ExtractResult::Ok : ExtractResult::WriteFailed;
    std::size_t slash = win.find_last_of('\\');
    // In "C:\a.txt" the last backslash is at 2, the drive root, and there is no folder to make; in
    // "C:\a\b.txt" it is at 4 and "C:\a" is made.
    if (slash != std::string::npos && slash > 2 && !dz::fs::makeFolders(win.substr(0, slash)))
        return ExtractResult::WriteFailed;
    if (entry.encrypted && (!password || !*password))
        return ExtractResult::NeedPassword;
    // The part file below is written straight to the host: a name Windows
    // cannot hold is refused before it, not left behind when the rename is.
    if (!dz::fs::validName(win))
        return ExtractResult::WriteFailed;
    // Written beside the target and renamed over it once whole, so a failure
    // keeps any earlier file of that name.
    std::string part = win + ".unzipping";
    std::filesystem::path host = dz::fs::hostPath(part);
    std::ofstream out;
    if (!host.empty())
        out.open(host, std::ios::binary | std::ios::trunc);
    if (!out)
        return ExtractResult::WriteFailed;
    ExtractResult result = read(index, password, &out, bounds, written);
    // Closing flushes the last buffered bytes, so a full disk may show only now. The check has to
    // precede the rename, or a short file could replace the earlier one.
    out.close();
    if (result == ExtractResult::Ok && !out)
        result = ExtractResult::WriteFailed;
    if (result == ExtractResult::Ok && !dz::fs::moveFileReplace(part, win))
        result = ExtractResult::WriteFailed;
    if (result != ExtractResult::Ok)
        dz::fs::deleteFile(part);
    return result;
}

ExtractResult Archive::test(std::size_t index, const char* password) const {
    if (index >= entries_.size())
        return ExtractResult::ReadFailed;
    return entries_[index].folder ? ExtractResult::Ok : read(index, password, nullptr, ExtractBounds{}, nullptr);
}

// Both callers have checked the index. However the loop ends, the entry is closed and the first
// failure is kept. The final change to WrongPassword needs maxBytes to cover the declared size: a
// smaller cap can cut off a sound entry, and that must stay TooLarge.
ExtractResult Archive::read(std::size_t index, const char* password, std::ostream* out, const ExtractBounds& bounds,
                            std::uint64_t* written) const {
    const Entry& entry = entries_[index];
    if (entry.encrypted && (!password || !*password))
        return ExtractResult::NeedPassword;
    zip_file_t* f = entry.encrypted
                        ? zip_fopen_index_encrypted(handle_->z, index, 0, password)
                        : zip_fopen_index(handle_->z, index, 0);
    if (!f) {
        // The error lives in the libzip handle that all entries share, so it is read first and
        // then cleared, to keep it from lingering into later calls.
        int code = zip_error_code_zip(zip_get_error(handle_->z));
        zip_error_clear(handle_->z);
        if (code == ZIP_ER_WRONGPASSWD)
            return ExtractResult::WrongPassword;
        if (code == ZIP_ER_NOPASSWD)
            return ExtractResult::NeedPassword;
        return ExtractResult::ReadFailed;
    }
    ExtractResult result = ExtractResult::Ok;
    // An entry may not unpack to more than it declares (a lie that would
    // otherwise show only at the CRC check, after all of it was written),
    // nor to more than the caller allows.
    const std::uint64_t most = std::min(entry.size, bounds.maxBytes);
    std::uint64_t total = 0, nextCheck = kExtractPiece;
    char buf[65536];
    for (;;) {
        zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            result = zip_error_code_zip(zip_file_get_error(f)) == ZIP_ER_WRONGPASSWD ? ExtractResult::WrongPassword
                                                                                      : ExtractResult::ReadFailed;
            break;
        }
        if (got == 0)
            break;
        // Checked before the write, so the piece that crosses the limit is dropped whole: with a
        // limit of 100000, the first 65536 bytes are written and another 65536 give TooLarge.
        if (total + static_cast<std::uint64_t>(got) > most) {
            result = ExtractResult::TooLarge;
            break;
        }
        if (out && !out->write(buf, got)) {
            result = ExtractResult::WriteFailed;
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (written)
            *written = total;
        // With full 65536-byte reads the first question comes after 16 of them, at 1048576 bytes;
        // a smaller entry finishes without one.
        if (bounds.keepGoing && total >= nextCheck) {
            nextCheck = total + kExtractPiece;
            if (!bounds.keepGoing()) {
                result = ExtractResult::Stopped;
                break;
            }
        }
    }
    // Closing can report an error of its own, but it must not hide an earlier reason such as
    // Stopped.
    if (zip_fclose(f) != 0 && result == ExtractResult::Ok)
        result = ExtractResult::ReadFailed;
    // The classic encryption checks a password against one byte only, so one
    // wrong password in 256 gets past it and unpacks noise: noise that fails
    // its CRC or outgrows the entry is a wrong password, not a damaged entry.
    if (entry.encrypted && (result == ExtractResult::ReadFailed || result == ExtractResult::TooLarge) &&
        total <= entry.size && bounds.maxBytes >= entry.size)
        result = ExtractResult::WrongPassword;
    return result;
}

} // namespace dz::zip

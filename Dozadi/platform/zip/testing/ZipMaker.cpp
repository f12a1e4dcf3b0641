/*
 * Builds zip archives as byte strings for tests and patches them into special shapes. makeZip()
 * produces a real archive by way of a temporary file; withDeclaredSize() and selfExtracting() each
 * take such bytes and return a changed copy, rewriting header fields in place with the
 * little-endian helpers. Failures are thrown as std::runtime_error.
 */
#include "platform/zip/testing/ZipMaker.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace dz::zip::testing {

namespace {

std::uint32_t get32(const std::string& s, std::size_t at) {
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint16_t get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

} // namespace

std::string makeZip(const std::vector<Item>& items) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dz-zipmaker-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    int err = 0;
    zip_t* z = zip_open(pattern.c_str(), ZIP_TRUNCATE, &err);
    if (!z)
        throw std::runtime_error("zip_open failed");
    for (const Item& item : items) {
        // The 0 leaves the buffer with the caller and libzip does not copy it, so items must stay
        // alive until zip_close(), which is when the data is read and compressed.
        zip_source_t* src = zip_source_buffer(z, item.content.data(), item.content.size(), 0);
        zip_int64_t i = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (i < 0)
            throw std::runtime_error("zip_file_add failed: " + item.name);
        if (item.stored)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        if (!item.password.empty() &&
            zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, item.password.c_str()) != 0)
            throw std::runtime_error("encryption not supported");
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close failed");
    std::ifstream in(pattern, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(pattern);
    return bytes.str();
}

std::string withDeclaredSize(std::string zip, std::uint32_t size) {
    if (zip.compare(0, 4, "PK\x03\x04", 4) != 0)
        throw std::runtime_error("no local header first");
    put32(zip, 22, size);
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    if (central == std::string::npos)
        throw std::runtime_error("no central directory");
    // The local header holds the size at 22 and the central header at 24, so both are changed to
    // agree; the CRC and the packed data stay as they were.
    put32(zip, central + 24, size);
    return zip;
}

std::string selfExtracting(const std::string& zip, Layout layout, const std::string& stub) {
    std::string out = zip;
    if (layout == Layout::OffsetsFromFileStart) {
        std::size_t eocd = out.rfind(std::string("PK\x05\x06", 4));
        if (eocd == std::string::npos)
            throw std::runtime_error("no end record");
        std::uint32_t cdOffset = get32(out, eocd + 16);
        std::uint16_t count = get16(out, eocd + 10);
        // The stub goes in front only at the end, so this walk still uses positions without it.
        std::size_t at = cdOffset;
        for (std::uint16_t i = 0; i < count; ++i) {
            put32(out, at + 42, get32(out, at + 42) + static_cast<std::uint32_t>(stub.size()));
            // A central header is 46 fixed bytes plus name, extra field and comment: a 5-byte name
            // alone makes the step 51.
            at += 46 + get16(out, at + 28) + get16(out, at + 30) + get16(out, at + 32);
        }
        // A stub of 1000 bytes moves a directory offset of 500 to 1500. Without this branch the
        // offsets keep counting from the zip part, the case zipPartStart() in Zip.cpp works out.
        put32(out, eocd + 16, cdOffset + static_cast<std::uint32_t>(stub.size()));
    }
    return stub + out;
}

} // namespace dz::zip::testing

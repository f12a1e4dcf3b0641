// Builds installer packages: the installer's executable followed by the
// install information (signature, version header, records).
//
// Directive lists, one directive a line:
//
//   # a comment
//   @version 7                      format version written in the header
//   @gap 100                        bytes of zeros between image and signature
//   PROVIDER "Hobbleton"
//   TITLE "Dozadi vn 4.2" uninstall=0 immediate=0 invisible=0   (or flags=N)
//   TEMP "Program Files\Dozadi"
//   FILE "Tallyhall.exe" from=build/bin/Tallyhall time=file|2024-05-01T12:00:00Z|<filetime>
//   REGSTRING root=HKLM overwrite=1 key="Software\X" name="Path" value="C:\X"
//   REGDWORD root=HKCU overwrite=0 key="Software\X" name="Count" value=5
//   DEL_REG_SECTION root=HKLM key="Software\X"
//   DEL_REG_VALUE root=HKLM key="Software\X" name="Path"
//   PLANT_UI uninstaller="Uninstall.exe" icon="Tallyhall.exe" version="4.2"
//   SETVAR "text" var=3
//   RAW code=27 "text" data=hex:00ff
//
// The text of a directive is the first quoted item. Inside quoted items the
// expansion bytes are written as escapes:
//   ${var:N}                    variable N
//   ${reg:L:key|name|default}   registry value (L or U), ended by a line feed
//   ${svc:name}                 1 when the service runs, else 0
//   ${folder:M}                 special folder M, P or S
//   ${byte:HH}                  any byte
//   ${q}  a double quote   ${lf}  a line feed   ${cr}  a carriage return   $$  a dollar sign
// Any directive may carry data=hex:.. or data="text" or from=path to give it
// a data block and time=... to give its header a file time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kitterby::pack {

struct Record {
    std::int32_t code = 0;
    std::string text;                          // bytes as stored (escapes already encoded)
    std::uint64_t fileTime = 0;
    std::string data;                          // the data block, unless dataFile is set
    std::optional<std::filesystem::path> dataFile; // a host file streamed as the data block
    // When set, the header's lengths are written as given, whatever the text
    // and data hold (for damaged packages in tests).
    std::optional<std::uint32_t> textLengthOverride;
    std::optional<std::uint64_t> dataLengthOverride;
};

class PackageBuilder {
public:
    std::int32_t version = 7;
    std::uint64_t gap = 0;
    std::vector<Record> records;

    PackageBuilder& add(Record r) { records.push_back(std::move(r)); return *this; }
    PackageBuilder& add(std::int32_t code, std::string text = {}, std::string data = {}, std::uint64_t fileTime = 0);

    // The bytes after the image: gap, signature, version header and records.
    std::string appendix() const;
    // Copies the stub and appends the install information; the result is
    // executable. Throws std::runtime_error on an I/O failure.
    void write(const std::filesystem::path& stub, const std::filesystem::path& out) const;
};

// Encodes a text with ${...} escapes into the stored bytes (UTF-8 input is
// turned into Windows-1252). Throws std::runtime_error for a bad escape.
std::string encodeText(std::string_view text);

// Data blocks of the registry records and the uninstall entry.
std::string registryBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath,
                          std::string_view valueName);
std::string registryStringBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath,
                                std::string_view valueName, std::string_view text);
std::string registryDwordBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath,
                               std::string_view valueName, std::uint32_t value);
std::string uninstallBlock(std::string_view uninstaller, std::string_view icon, std::string_view version);
std::string dword(std::uint32_t value);

// A file's last-write time as a FILETIME.
std::uint64_t fileTimeOf(const std::filesystem::path& file);
// "2024-05-01T12:00:00Z" as a FILETIME.
std::optional<std::uint64_t> parseIsoTime(std::string_view text);

// Parses a directive list; relative from= paths are taken against baseFolder.
// Throws std::runtime_error("line N: ...") on a syntax error.
PackageBuilder parseDirectiveList(std::string_view text, const std::filesystem::path& baseFolder);

} // namespace kitterby::pack

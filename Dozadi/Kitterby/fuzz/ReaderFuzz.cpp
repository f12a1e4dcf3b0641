// libFuzzer target for the reader of the install information: the input is
// everything after a minimal ELF image. Every record is read, its text
// expanded and its data block read, described or skipped as the interpreter
// would; nothing may crash, hang or read outside the file.
#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/RegistryRecords.h"
#include "Kitterby/tests/TinyElf.h"
#include "platform/testing/TempPrefix.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using kitterby::testing::tinyElf;

namespace {

// The package lives in a prefix of its own, made on the first input and
// removed when the fuzzer ends.
std::string& packagePath() {
    static dz::testing::TempPrefix prefix;
    static std::string path = prefix.host("C:\\fuzz.exe").string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(packagePath(), std::ios::binary | std::ios::trunc);
        out << tinyElf();
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    using namespace kitterby;
    AppendixReader reader(false);
    if (!reader.OpenPackage(QelString("C:\\fuzz.exe")) || !reader.CheckAppendixVersion())
        return 0;
    QelStringList variables;
    variables.Add("one");
    for (int n = 0; n < 256; ++n) {
        QelString text;
        std::int32_t code = reader.ReadRecord(text, variables);
        if (code == -1 || code == DRT_END)
            break;
        try {
            if (code == DRT_REGSTRING || code == DRT_REGDWORD || code == DRT_DEL_REG_SECTION ||
                code == DRT_DEL_REG_VALUE) {
                QelString description;
                DescribeRegistryRecord(reader, description);
            } else if (reader.Header.DataLength > 0 && reader.Header.DataLength < 65536) {
                QelBuffer block;
                reader.ReadDataBlock(block);
            } else {
                reader.SkipDataBlock();
            }
        } catch (const QelString&) {
            break;
        }
    }
    return 0;
}

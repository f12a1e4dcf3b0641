// libFuzzer targets of the EBU check, one per build definition:
//   EBU_FUZZ_county_list  the county list reply, parsed and searched
//   EBU_FUZZ_csv_line     one line of the membership CSV, split and cleaned
//                         as the load does
//   EBU_FUZZ_entry_name   an archive entry's name: the unsafe-name check, the
//                         target path and the adapter's path splitting; a
//                         name judged safe must stay under the target folder
// Nothing may crash, hang or read outside the input.
#include "Tallyhall/ebu/EBUCheck.h"
#include "Tallyhall/ebu/Unzip.h"
#include "platform/zip/Zip.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
#if defined(EBU_FUZZ_county_list)
    if (auto list = ebucheck::ParseCountyList(input)) {
        for (const auto& o : list->offered)
            if (list->lineOfCode(list->codes.at(static_cast<std::size_t>(o.line))) == 0)
                std::abort();
    }
#elif defined(EBU_FUZZ_csv_line)
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        std::size_t end = input.find(',', start);
        std::string_view f = std::string_view(input).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (field == 0)
            ebucheck::EBUNumberOfText(ebucheck::CleanCsvField(f, 0));
        else if (ebucheck::CleanCsvField(f, 50).size() > 50 * 4)
            std::abort();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
#elif defined(EBU_FUZZ_entry_name)
    if (!dz::zip::unsafeEntryName(input)) {
        std::string target = dz::zip::targetPath("C:\\Temp", input);
        if (target.rfind("C:\\Temp\\", 0) != 0)
            std::abort();
        for (std::size_t p = 0; (p = target.find("..", p)) != std::string::npos; ++p) {
            bool startsPart = target[p - 1] == '\\';
            bool endsPart = p + 2 == target.size() || target[p + 2] == '\\';
            if (startsPart && endsPart)
                std::abort();
        }
    }
    std::string folder, name;
    mUnzip::SplitEntryPath(input, folder, name);
#endif
    return 0;
}

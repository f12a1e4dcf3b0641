// libFuzzer targets of member data exchange, one per build definition:
//   EXCHANGE_FUZZ_csv    a comma-separated file: every record read, and one
//                        line split alone
//   EXCHANGE_FUZZ_names  a names-file line: handicap and the pair's names
// Nothing may crash, hang or read outside the input.
#include "Tallyhall/ebu/MemberExchange.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
#if defined(EXCHANGE_FUZZ_csv)
    std::vector<std::string> fields;
    if (exchange::SplitCsvLine(input, fields) && fields.empty()) std::abort();
    exchange::CsvFile file(input);
    std::string error;
    int records = 0;
    while (file.Next(fields, error) == exchange::CsvFile::Result::Record) {
        if (fields.empty()) std::abort();
        if (++records > 32767) std::abort();
    }
#elif defined(EXCHANGE_FUZZ_names)
    double handicap = 0;
    const std::string names = exchange::SplitNameAndHandicap(input, handicap);
    if (!(handicap > 0 && handicap < 100)) std::abort();
    BridgeShares::NameParts first, second;
    exchange::SplitPairNames(names, first, second);
#endif
    return 0;
}

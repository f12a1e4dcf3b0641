// A second program for the tests: it records a scored competition in a club
// file through the registered server, reached late-bound by ProgID, as the
// scoring program does. Arguments: the data folder, the competition's name,
// the membership numbers of the pairs (first and second of each pair in
// turn). Exit code 0 when every call succeeded; the error on stderr else.
#include "platform/com/Com.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using dz::com::Variant;
    if (argc < 3) return 2;
    try {
        dz::com::Object server = dz::com::CreateObject("QelMembership.MembershipDatabase");
        server.let("DatabaseFolder", Variant(argv[1]));
        const double may6 = 45418.0; // 6 May 2024
        std::int32_t id =
            server.call("SetCompetitionEx",
                        {Variant(argv[2]), Variant(dz::com::Date(may6)), Variant(false), Variant(std::int16_t{0}),
                         Variant(std::int16_t{0}), Variant(false), Variant(false), Variant(std::int16_t{1}),
                         Variant(std::int16_t{4}), Variant(std::int16_t{1}), Variant("EBU"), Variant(std::int16_t{0}),
                         Variant(true)})
                .toInt32();
        for (int i = 3; i + 1 < argc; i += 2) {
            std::int32_t a = std::atoi(argv[i]), b = std::atoi(argv[i + 1]);
            server.call("UpdateResult", {Variant(id), Variant(false), Variant(a), Variant(""), Variant(b),
                                         Variant(""), Variant(50.0 + i), Variant(50.0 + i), Variant(std::int16_t{1})});
        }
        server.call("EndResultUpdate", {Variant(id)});
    } catch (const dz::com::Error& e) {
        std::fprintf(stderr, "%d %s: %s\n", e.number(), e.source().c_str(), e.description().c_str());
        return 1;
    }
    return 0;
}

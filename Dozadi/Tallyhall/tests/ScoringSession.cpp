// The scoring program's side of a shared club file, for the tests that share
// one with the running manager: through the registered membership server,
// late-bound by ProgID as the scoring program reaches it, it adds a member
// and records a scored competition with its master-point awards, round after
// round, until the stop file appears or the rounds are done. Each commit is
// written to the log file once the server has returned ("member N",
// "competition ID NAME"), so that the test can look for every one of them.
// Arguments: data folder, log file, stop file, most rounds. Exit code 0 when
// every call succeeded; the error on stderr else.
#include "platform/com/Com.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using dz::com::Variant;
    if (argc != 5) return 2;
    const std::string folder = argv[1];
    std::ofstream log(argv[2], std::ios::app);
    const std::filesystem::path stop = argv[3];
    const int rounds = std::atoi(argv[4]);
    try {
        dz::com::Object server = dz::com::CreateObject("QelMembership.MembershipDatabase");
        server.let("DatabaseFolder", Variant(folder));
        const double may2009 = 39939.0; // 6 May 2009, before awards went to the governing body
        for (int round = 1; round <= rounds && !std::filesystem::exists(stop); ++round) {
            const std::int32_t member =
                server.call("AddNewMember", {Variant("Scored"), Variant(""), Variant("Player" + std::to_string(round)),
                                             Variant(-1.0)})
                    .toInt32();
            log << "member " << member << std::endl;

            const std::string name = "Heat " + std::to_string(round);
            const std::int32_t id =
                server.call("SetCompetitionEx",
                            {Variant(name), Variant(dz::com::Date(may2009)), Variant(false), Variant(std::int16_t{0}),
                             Variant(std::int16_t{0}), Variant(false), Variant(false), Variant(std::int16_t{1}),
                             Variant(std::int16_t{4}), Variant(std::int16_t{1}), Variant("EBU"),
                             Variant(std::int16_t{0}), Variant(true)})
                    .toInt32();
            server.call("UpdateResult", {Variant(id), Variant(false), Variant(member), Variant(""),
                                         Variant(std::int32_t{1}), Variant(""), Variant(55.0), Variant(55.0),
                                         Variant(std::int16_t{1})});
            server.call("AddMasterPoints", {Variant(id), Variant(std::int16_t{1}), Variant(member), Variant(""),
                                            Variant(std::int32_t{1}), Variant(""), Variant(6.0),
                                            Variant(std::int32_t{0})});
            server.call("EndResultUpdate", {Variant(id)});
            log << "competition " << id << " " << name << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    } catch (const dz::com::Error& e) {
        std::fprintf(stderr, "%d %s: %s\n", e.number(), e.source().c_str(), e.description().c_str());
        return 1;
    }
    return 0;
}

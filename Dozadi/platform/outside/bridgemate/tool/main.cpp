// bridgemate-session: stands in for the main scoring application's side of
// the Bridgemate interface component. It makes today's session database in
// the component's folder and lists what the tables stored in one.
//
//   bridgemate-session folder [PATH]
//   bridgemate-session create [--date "Dec 17, 2026"] [--letter b] SECTIONS TABLES ROUNDS BOARDS_PER_ROUND
//   bridgemate-session list [FILE]
#include "platform/outside/bridgemate/SessionStore.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

using namespace dz::outside::bridgemate;

namespace {

// Returns 2 so that a wrong command line can be told from exit status 1, which reports a failure
// while carrying out a command.
int usage() {
    std::cerr << "usage: bridgemate-session folder [PATH]\n"
                 "       bridgemate-session create [--date \"mmm d, yyyy\"] [--letter X] SECTIONS TABLES ROUNDS "
                 "BOARDS_PER_ROUND\n"
                 "       bridgemate-session list [FILE]\n";
    return 2;
}

std::string join(const std::string& folder, const std::string& name) {
    // A folder that already ends in a separator, such as a drive root, must not get a second one.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

// A movement for a plain session: at table t in round r the NS pair t meets
// an EW pair moving up one table a round and plays a set of boards moving
// down one table a round.
std::vector<std::vector<StoredRound>> plainMovement(int tables, int rounds, int perRound) {
    std::vector<std::vector<StoredRound>> out(tables);
    // At least as many board sets as rounds, so no table meets a set twice, and at least as many
    // as tables, so no two tables share one in a round. Two tables and five rounds use five sets.
    const int sets = std::max(tables, rounds);
    for (int t = 0; t < tables; ++t)
        for (int r = 0; r < rounds; ++r) {
            // EW pairs are numbered after the NS pairs and wrap round: with 3 tables they are 4 to
            // 6, and t = 1, r = 2 gives 3 + 0 + 1 = 4.
            const int ew = tables + (t + r) % tables + 1;
            // Adding sets before the modulus keeps the value from going negative: t = 0, r = 1
            // with 3 sets gives (0 + 3 - 1) % 3 = 2. With two boards a round, that set is "5-6".
            const int set = (t + sets - r % sets) % sets;
            const int first = set * perRound + 1;
            const std::string boards =
                perRound == 1 ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(first + perRound - 1);
            out[t].push_back(StoredRound{static_cast<std::int16_t>(t + 1), static_cast<std::int16_t>(ew), boards});
        }
    return out;
}

// Picks the last of today's sessions by plain string order, so a "b" file beats an "a" file, and a
// lettered one beats one without a letter because '.' sorts before letters. The date format must
// match the one create uses, or nothing is found. Returns an empty string when there is no file.
std::string todaysFile(const std::string& folder) {
    const std::string today = dz::rt::FormatDate(dz::rt::Today(), "mmm d, yyyy");
    std::string best;
    for (const std::string& name : dz::fs::listNames(join(folder, today + "*.bws")))
        if (best.empty() || name > best) best = name;
    return best.empty() ? std::string() : join(folder, best);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    try {
        const std::string command = args[0];
        args.erase(args.begin());
        if (command == "folder") {
            // Stores the path first, then prints what SessionFolder reads back; without a PATH the
            // setting is left alone.
            if (!args.empty()) dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, kSettingsKey, "Folder", args[0]);
            std::cout << SessionFolder() << "\n";
            return 0;
        }
        if (command == "create") {
            std::string date = dz::rt::FormatDate(dz::rt::Today(), "mmm d, yyyy");
            std::string letter;
            std::vector<int> numbers;
            for (std::size_t i = 0; i < args.size(); ++i) {
                // An option given last without its value falls through to std::stoi, which throws,
                // and the run ends in the usage text.
                if (args[i] == "--date" && i + 1 < args.size()) date = args[++i];
                else if (args[i] == "--letter" && i + 1 < args.size()) letter = args[++i];
                else numbers.push_back(std::stoi(args[i]));
            }
            // Checked before any folder or file is made, so bad counts leave nothing behind. The
            // limits also keep pair numbers small enough for 16 bits: 99 tables give at most pair
            // 198.
            if (numbers.size() != 4 || numbers[0] < 1 || numbers[1] < 1 || numbers[2] < 1 || numbers[3] < 1 ||
                numbers[0] > 26 || numbers[1] > 99 || numbers[2] > 50 || numbers[3] > 10)
                return usage();
            const std::string folder = SessionFolder();
            dz::fs::makeFolders(folder);
            // The letter tells apart sessions of one date. Repeating both gives the same path, and
            // Create then replaces that database along with its stored results.
            const std::string file = join(folder, date + letter + ".bws");
            // Every section gets a copy of the same movement, so pair numbers start again from 1
            // in each.
            std::vector<std::vector<std::vector<StoredRound>>> movement(
                numbers[0], plainMovement(numbers[1], numbers[2], numbers[3]));
            SessionStore::Create(file, movement);
            std::cout << file << "\n";
            return 0;
        }
        if (command == "list") {
            const std::string file = args.empty() ? todaysFile(SessionFolder()) : args[0];
            if (file.empty()) {
                std::cerr << "no session database for today in " << SessionFolder() << "\n";
                return 1;
            }
            SessionStore store(file);
            std::cout << file << "\n";
            for (const StoredPlayer& p : store.AllPlayers())
                std::cout << "player section " << p.Section << " table " << p.Table << " " << p.Seat << " "
                          << p.Player << "\n";
            for (const StoredResult& r : store.AllResults())
                std::cout << "result section " << r.Section << " table " << r.Table << " round " << r.Round
                          << " board " << r.Board << " NS " << r.NSPair << " EW " << r.EWPair << ": "
                          << r.ContractText() << (r.LeadCard.empty() ? "" : " lead " + r.LeadCard) << "\n";
            return 0;
        }
        return usage();
    } catch (const dz::com::Error& e) {
        std::cerr << e.description() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Reached for example when std::stoi is given a count that is not a number, hence the
        // usage text and status 2.
        std::cerr << e.what() << "\n";
        return usage();
    }
}

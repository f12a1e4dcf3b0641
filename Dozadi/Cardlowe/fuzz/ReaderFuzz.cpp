// libFuzzer target for one hand-record reader, chosen at build time by
// CARDLOWE_FUZZ_READER: 1 native, 2 XML board set, 3 PBN, 4 Duplimate,
// 5 DealMaster, 6 clipboard board and hand texts.
//
// Every input must either read or raise the suite's error; any other
// exception, a crash, or a set left out of order is a finding.
#include "Cardlowe/model/cHandSet.h"
#include "platform/base/Error.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace cardlowe;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkSet(const cHandSet& set) {
    const auto boards = set.Boards();
    require(!boards.empty());
    bool current = false;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        require(boards[i]->BoardNo >= 1);
        require(set.GetHand(boards[i]->BoardNo, boards[i]->BoxNo, boards[i]->SessionNo) == boards[i]);
        require(boards[i]->CalculateWest() == set.CalculateWest());
        if (i) require(boards[i - 1]->ComesBefore(*boards[i]));
        if (boards[i] == &set.CurrentBoard()) current = true;
    }
    require(current);
}

void seed(cHandSet& set, bool west) {
    set.SetCalculateWest(west);
    bool updated = false;
    cHand& one = set.SelectBoard(1, 0, 1);
    one.SetHand("N", "Q953", "85", "J532", "T42", updated);
    one.SetHand("S", "AKJ4", "KT9", "K76", "J98", updated);
    one.SetHand("L", west ? "2" : "T876", west ? "Q7642" : "AJ3", west ? "A8" : "QT94", west ? "AK763" : "Q5", updated);
    set.SelectBoard(2, 0, 1).SetHand("N", "A", "", "", "", updated);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    cHandSet set;
    seed(set, control & 1);
    int answers = 0;
    set.SetOverwritePrompt([&](const cHand&, int, int) {
        ++answers;
        return OverwriteAnswer{(answers & 1) != 0, static_cast<int>((control >> 4) % 3)};
    });
    int mode = static_cast<int>((control >> 1) % 3);
    try {
        switch (CARDLOWE_FUZZ_READER) {
        case 1: set.Restore(bytes, "fuzz.hands", mode); break;
        case 2: set.RestoreFromXML(bytes, mode); break;
        case 3: set.RestoreFromPBN(bytes, static_cast<int>(control % 5), static_cast<int>(1 + control % 3), mode); break;
        case 4: set.RestoreFromDUP(bytes, 0, 1, mode); break;
        case 5: set.RestoreFromDLM(bytes, 0, 1, mode); break;
        case 6:
            if (control & 2) set.CurrentBoard().SetAsXML(bytes);
            else set.CurrentBoard().SetHoldingFromXML(static_cast<int>((control >> 2) % 4), bytes);
            break;
        }
    } catch (const dz::com::Error&) {
    }
    checkSet(set);
    // What was read must write again without trouble.
    try {
        (void)set.ArchiveBytes();
        (void)set.SaveAsXMLBytes();
        std::string errors;
        (void)set.SaveAsDLMBytes(errors);
        (void)set.SessionPBNBytes(1);
    } catch (const dz::com::Error&) {
    }
    return 0;
}

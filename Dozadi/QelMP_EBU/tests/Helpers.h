// Test helpers: a calculator reached only through its late-bound interface.
#pragma once

#include "QelMP_EBU/Calculator.h"
#include "platform/com/Automation.h"
#include "platform/testing/ErrorOf.h"

#include <functional>
#include <string>

namespace qelmp_ebu::testing {

using dz::com::Error;
using dz::com::Object;
using dz::com::Variant;

// Wraps a calculator in an Object and drives it by member name, with numbers passed as 16-bit
// Variants. A test calls setEvent for the event's figures, then initialise, then award, which
// gives the result as text.
inline Object newCalculator() { return Object(dz::com::makeObject<Calculator>()); }

inline Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }

using dz::testing::errorOf;

struct Event {
    int fullTables = 0;
    int minBoards = 0;
    int maxBoards = 0;
    int duration = 0;
    int pairsPerTeam = 0;
};

inline void setEvent(const Object& c, const Event& e) {
    c.let("FullTables", i16(e.fullTables));
    c.let("MinBoardCount", i16(e.minBoards));
    // Zero stands for not given: maximum and duration then fall back to the minimum, so {5, 36}
    // puts 36 in all three.
    c.let("MaxBoardCount", i16(e.maxBoards ? e.maxBoards : e.minBoards));
    c.let("TotalDuration", i16(e.duration ? e.duration : e.minBoards));
    c.let("PairsPerTeam", i16(e.pairsPerTeam));
}

inline Variant initialise(const Object& c, int type, int level, int colour = 0, int session = 0) {
    // The session goes second in the call although it is the last parameter here.
    return c.call("Initialise", {i16(type), i16(session), i16(1), i16(level), i16(colour)});
}

inline std::string award(const Object& c, int position, int ties) {
    return c.call("GetAward", {i16(position), i16(ties), i16(0)}).toString();
}

} // namespace qelmp_ebu::testing

// cMPCalculators: the master-point calculator plug-ins found on the machine,
// one object of each, and which of them serves a governing body.
//
// Creating the collection walks HKEY_CLASSES_ROOT\CLSID in the registry's
// order, takes every in-process class (a non-empty plain-string
// InprocServer32) whose ProgID begins with "QelMP_" in any case, creates it
// by its ProgID and keeps it when it answers `Acronym`; a class that cannot be
// created or does not answer is passed over silently. The default calculator
// is then chosen from "Governing Body" under HKEY_CURRENT_USER
// "Software\Hobbleton\Dozadi\Rostery" (default "EBU"). Creation never
// fails: a plug-in failing while the default is chosen leaves no default.
//
// Plug-ins are reached only late-bound, by member name; acronyms are compared
// without regard to case.
#pragma once

#include "platform/com/Dispatch.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class cMPCalculators {
public:
    cMPCalculators();

    // One object per plug-in class created, in discovery order.
    std::vector<dz::com::Object> All;
    // The plug-in of the default governing body; Nothing when none was found.
    dz::com::Object DefaultCalculator;

    // Chooses DefaultCalculator: the plug-in answering newGov, else the EBU
    // plug-in, else the first found; it stays Nothing when there is none.
    // Stores no setting.
    void SetDefaultGovAcronym(std::string_view newGov);
    // The Acronym of DefaultCalculator, or "EBU" when there is none.
    std::string DefaultGovAcronym() const;

    std::int16_t count() const;
    // The plug-in at a 1-based position; 9 (subscript out of range) outside 1..count.
    dz::com::Object Item(std::int16_t index) const;
    // The first plug-in whose Acronym equals the given one; when none, Nothing
    // if nothingIfNotFound, else error 0x80040000 from "cMPCalculators":
    // "Cannot find calculator for <acronym> Master Points".
    dz::com::Object Find(std::string_view acronym, bool nothingIfNotFound) const;
    // The first plug-in whose GetTypes list holds the master-point type; else
    // error 0x80040000 "Cannot find a Master Point calculator for this type of competition.".
    dz::com::Object FindCalculatorFor(std::int16_t mpType) const;
    // The 1-based position of the first plug-in answering the acronym; -1 when none.
    std::int16_t IndexOf(std::string_view acronym) const;

    // The ProgID prefix that marks a calculator plug-in.
    static constexpr std::string_view kProgIdPrefix = "QelMP_";
    // Where the default governing body is kept.
    static constexpr const char* kRosteryKey = "Software\\Hobbleton\\Dozadi\\Rostery";

private:
    void Discover();
};

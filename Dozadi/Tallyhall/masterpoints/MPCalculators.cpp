/*
 * Finds the calculator plug-ins registered on the machine and answers which one serves a governing
 * body or a master-point type. The constructor fills All by one walk of the registry and then
 * picks the default from the user's settings, so the default can only be a plug-in that walk kept.
 * Look-ups afterwards are linear searches that put their question to the live plug-ins again,
 * because no acronym or type list is stored here.
 */
#include "Tallyhall/masterpoints/MPCalculators.h"

#include "platform/base/Error.h"
#include "platform/com/Creation.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/IntegerList.h"
#include "shared/Registry.h"

namespace {

std::string acronymOf(const dz::com::Object& calc) { return calc.get("Acronym").toString(); }

} // namespace

cMPCalculators::cMPCalculators() {
    Discover();
    // Creating the collection never fails: a plug-in that answered during the
    // walk and fails while the default is chosen leaves no default (the
    // manager still starts; look-ups report the plug-in's failure).
    try {
        SetDefaultGovAcronym(
            Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU"));
    } catch (...) {
        DefaultCalculator = dz::com::Object();
    }
}

void cMPCalculators::Discover() {
    All.clear();
    const std::vector<std::string> classes = Registry::EnumRegSubkeys(Registry::HKEY_CLASSES_ROOT, "clsid", "");
    for (std::size_t i = 1; i < classes.size(); ++i) {
        const std::string& name = classes[i];
        if (dz::rt::textEqual(name, "clsid") || dz::rt::textEqual(name, "TypeLib")) continue;
        const std::string server =
            Registry::GetRegString(Registry::HKEY_CLASSES_ROOT, "clsid\\" + name + "\\InProcServer32", "", "");
        if (server.empty()) continue; // only in-process servers
        const std::string progId =
            Registry::GetRegString(Registry::HKEY_CLASSES_ROOT, "clsid\\" + name + "\\ProgID", "", "");
        // The length test drops ProgIDs shorter than the six-character prefix before the
        // comparison; what follows the prefix is not examined.
        if (progId.size() < kProgIdPrefix.size() ||
            !dz::rt::textEqual(std::string_view(progId).substr(0, kProgIdPrefix.size()), kProgIdPrefix))
            continue;
        // The try block covers one class at a time, so a broken plug-in costs only itself and the
        // walk goes on. The push comes after the Acronym test, so an object that fails it never
        // enters All.
        try {
            dz::com::Object calc = dz::com::CreateObject(progId);
            acronymOf(calc); // only a test that the object answers
            All.push_back(std::move(calc));
        } catch (...) {
            // A plug-in that cannot be created or does not answer is left out.
        }
    }
}

// Passing true to Find turns a missing body into Nothing, which lets the next choice be tried.
// DefaultCalculator is assigned only at the end, so a plug-in that raises during the search leaves
// the previous default in place.
void cMPCalculators::SetDefaultGovAcronym(std::string_view newGov) {
    dz::com::Object chosen = Find(newGov, true);
    if (chosen.isNothing()) chosen = Find("EBU", true);
    if (chosen.isNothing() && !All.empty()) chosen = All.front();
    DefaultCalculator = chosen;
}

std::string cMPCalculators::DefaultGovAcronym() const {
    if (DefaultCalculator.isNothing()) return "EBU";
    return acronymOf(DefaultCalculator);
}

std::int16_t cMPCalculators::count() const { return static_cast<std::int16_t>(All.size()); }

// Positions run from 1, so Item(1) is All[0]; with an empty collection every index is refused.
dz::com::Object cMPCalculators::Item(std::int16_t index) const {
    if (index < 1 || index > count()) dz::rt::raiseRuntime(dz::rt::errSubscriptOutOfRange);
    return All[static_cast<std::size_t>(index - 1)];
}

// Plug-ins are asked in discovery order and the first match wins. nothingIfNotFound covers only a
// search without a match: an error from a plug-in asked before the match still reaches the caller.
dz::com::Object cMPCalculators::Find(std::string_view acronym, bool nothingIfNotFound) const {
    for (const dz::com::Object& calc : All)
        if (dz::rt::textEqual(acronymOf(calc), acronym)) return calc;
    if (nothingIfNotFound) return {};
    dz::com::raise("cMPCalculators", "Cannot find calculator for " + std::string(acronym) + " Master Points");
}

dz::com::Object cMPCalculators::FindCalculatorFor(std::int16_t mpType) const {
    for (const dz::com::Object& calc : All) {
        cIntegerList types;
        types.SetTo(calc.call("GetTypes").toString());
        if (types.Contains(mpType)) return calc;
    }
    dz::com::raise("cMPCalculators", "Cannot find a Master Point calculator for this type of competition.");
}

// The answer suits Item, but -1 must be tested first, since Item raises on it.
std::int16_t cMPCalculators::IndexOf(std::string_view acronym) const {
    for (std::int16_t i = 1; i <= count(); ++i)
        if (dz::rt::textEqual(acronymOf(All[static_cast<std::size_t>(i - 1)]), acronym)) return i;
    return -1;
}

// Small calculator plug-ins for the discovery tests, all in one library.
#include "platform/com/Com.h"

#include <stdexcept>

using namespace dz::com;

namespace {

// Stands in for a working plug-in: one class serves several test cases, the acronym, the type list
// and the failure mode being chosen at construction.
class Calc : public Automation<Calc> {
public:
    Calc(std::string acronym, std::string types, bool raising = false)
        : acronym_(std::move(acronym)), types_(std::move(types)), raising_(raising) {}

    // Published as a writable field, so a test can make an object that was created normally start
    // failing later; raising_ is fixed at construction instead.
    bool Broken = false;

    std::string Acronym() {
        // Either switch is enough to fail. GetTypes and Description do not look at them, so an
        // object whose acronym fails still answers those two.
        if (raising_ || Broken) raise("TestPlugins", "Acronym unavailable");
        return acronym_;
    }
    std::string GetTypes() { return types_; }
    std::string Description() { return "Test body " + acronym_; }

    static const ClassMembers<Calc>& members() {
        static const auto m = ClassMembers<Calc>("Calculator", "TestPlugins")
            .field("Broken", 1, &Calc::Broken)
            .getter("Acronym", 2, &Calc::Acronym)
            .method("GetTypes", 3, &Calc::GetTypes)
            .getter("Description", 4, &Calc::Description);
        return m;
    }

private:
    std::string acronym_, types_;
    bool raising_;
};

// Answers nothing but a description.
class Mute : public Automation<Mute> {
public:
    std::string Description() { return "mute"; }
    // With no Acronym or GetTypes in this table, the object can be created but offers neither.
    static const ClassMembers<Mute>& members() {
        static const auto m = ClassMembers<Mute>("Mute", "TestPlugins").getter("Description", 1, &Mute::Description);
        return m;
    }
};

DispatchRef createGood() { return makeObject<Calc>("TST", "7&8"); }
DispatchRef createFailing() { throw std::runtime_error("this plug-in cannot be created"); }
DispatchRef createLower() { return makeObject<Calc>("low", "9"); }
DispatchRef createMute() { return makeObject<Mute>(); }
DispatchRef createWrong() { return makeObject<Calc>("WRONG", "1"); }
// The acronym is "ebu", not a form of the class name Twin, so the two must not be assumed to
// match.
DispatchRef createTwin() { return makeObject<Calc>("ebu", "1"); }
DispatchRef createRaiser() { return makeObject<Calc>("RAISE", "1", true); }

// Builds a distinct, repeatable id per class: n fills the last two digits, so id(7) ends in 07.
// Keep n between 0 and 99, or the last group no longer has twelve digits.
Guid id(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "{0A000000-0000-4000-8000-0000000000%02d}", n);
    return Guid::fromString(text);
}

ServerModule& module() {
    // Filled by the lambda on the first call; later calls return the same instance with its seven
    // classes.
    static ServerModule m = [] {
        ServerModule s("TestPlugins", reinterpret_cast<const void*>(&createGood));
        s.addClass({id(1), "QelMP_Test.Good", "Good", &createGood});
        s.addClass({id(2), "QelMP_Test.Failing", "Failing", &createFailing});
        // The lower-case prefix here and the "x" in place of the underscore two entries below
        // differ from the other names on purpose of spelling alone; tidying them would change what
        // is registered.
        s.addClass({id(3), "qelmp_test.Lower", "Lower", &createLower});
        s.addClass({id(4), "QelMP_Test.Mute", "Mute", &createMute});
        s.addClass({id(5), "QelMPxTest.Wrong", "Wrong", &createWrong});
        s.addClass({id(6), "QelMP_Test.Twin", "Twin", &createTwin});
        s.addClass({id(7), "QelMP_Test.Raiser", "Raiser", &createRaiser});
        return s;
    }();
    return m;
}

} // namespace

DZ_COM_EXPORT_SERVER(module())

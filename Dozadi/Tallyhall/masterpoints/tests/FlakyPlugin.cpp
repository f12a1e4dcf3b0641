// A calculator plug-in that answers Acronym once and fails every later call,
// for the test that creating the collection never fails.
#include "platform/com/Com.h"

using namespace dz::com;

namespace {

class Flaky : public Automation<Flaky> {
public:
    std::string Acronym() {
        if (calls_++ > 0) raise("FlakyPlugin", "No longer answering");
        return "FLK";
    }
    static const ClassMembers<Flaky>& members() {
        static const auto m = ClassMembers<Flaky>("Calculator", "FlakyPlugin").getter("Acronym", 1, &Flaky::Acronym);
        return m;
    }

private:
    int calls_ = 0;
};

DispatchRef createFlaky() { return makeObject<Flaky>(); }

ServerModule& module() {
    static ServerModule m = [] {
        ServerModule s("FlakyPlugin", reinterpret_cast<const void*>(&createFlaky));
        s.addClass({Guid::fromString("{0A000000-0000-4000-8000-0000000000F1}"), "QelMP_Test.Flaky", "Flaky",
                    &createFlaky});
        return s;
    }();
    return m;
}

} // namespace

DZ_COM_EXPORT_SERVER(module())

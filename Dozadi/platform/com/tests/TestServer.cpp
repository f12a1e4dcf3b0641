// An in-process library for the tests of the object layer: "DzTest.Widget"
// answers a little of everything, "DzTest.Broken" fails on creation.
#include "platform/com/Com.h"
#include "platform/com/LoadedLibraries.h"
#include "platform/runtime/RuntimeError.h"

#include <stdexcept>

using namespace dz::com;

namespace {

ServerModule& module();

class Widget : public Automation<Widget> {
public:
    // Where this library sees the process's table of loaded libraries.
    std::string LibraryTable() { return std::to_string(reinterpret_cast<std::uintptr_t>(&detail::serverLibraries())); }
    // Defined below the class, after module(), because it needs the module's counter of live
    // objects.
    Widget();

    std::string Name = "widget";
    std::int16_t Count = 0;
    bool Flag = false;
    Date When{0};

    // The sum is formed in 32 bits, where two 16-bit values cannot overflow, and narrowed
    // afterwards: 32767 + 1 becomes 32768, which toInt16 refuses with error 6 instead of wrapping
    // to -32768.
    std::int16_t Add(std::int16_t a, std::int16_t b) { return Variant(std::int32_t(a) + b).toInt16(); }
    void Fail(std::string description) { raise("DzTest", description); }
    void RuntimeFail() { dz::rt::raiseRuntime(dz::rt::errSubscriptOutOfRange); }
    void CppFail() { throw std::runtime_error("boom"); }
    // Assigning writes through a by-reference argument, so the caller sees the exchange. The old
    // value of a must be copied first, since a.assign overwrites it: with 1 and 2, t keeps 1, a
    // becomes 2 and b gets 1.
    void Swap(Variant& a, Variant& b) {
        Variant t = a.deref();
        a.assign(b.deref());
        b.assign(t);
    }
    // Two-dimensional elements are weighted by their indexes, so swapped subscripts change the
    // result: element (1, 2) counts 12 times, element (2, 1) 21 times. Any other number of
    // dimensions gives 0.
    double SumArray(Variant& arr) {
        const SafeArray& a = arr.array();
        double sum = 0;
        if (a.dimensions() == 1) {
            for (std::int32_t i = a.lbound(); i <= a.ubound(); ++i) sum += a.at(i).toDouble();
        } else if (a.dimensions() == 2) {
            for (std::int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
                for (std::int32_t j = a.lbound(2); j <= a.ubound(2); ++j) sum += a.at(i, j).toDouble() * (i * 10 + j);
        }
        return sum;
    }
    Variant MakeArray(std::int16_t lower, std::int16_t upper) {
        SafeArray a = SafeArray::vector(VT_I2, lower, upper);
        // The counter is 32 bits wide so that the loop also ends for an upper bound of 32767,
        // which a 16-bit counter could never exceed. Bounds -2 to 2 store 4, 1, 0, 1, 4.
        for (std::int32_t i = lower; i <= upper; ++i) a.set(i, Variant(std::int32_t(i * i)));
        return Variant(std::move(a));
    }
    Date NextDay(Date d) { return Date(d.value + 1); }
    bool Negate(bool b) { return !b; }
    std::int32_t ThreadCounter() { return ++apartmentState<std::int32_t>(); }
    DispatchRef Self() { return DispatchRef(this); }
    std::string Describe(Variant v) { return typeName(v); }
    std::int32_t LiveObjects();

    static const ClassMembers<Widget>& members() {
        // Built once, on the first call, and shared by all widgets. Each number belongs to one
        // name. The last entries registered with getter are C++ functions offered as properties.
        static const auto m = ClassMembers<Widget>("Widget", "DzTestServer")
            .field("Name", 1, &Widget::Name)
            .field("Count", 2, &Widget::Count)
            .field("Flag", 3, &Widget::Flag)
            .field("When", 4, &Widget::When)
            .method("Add", 10, &Widget::Add)
            .method("Fail", 11, &Widget::Fail)
            .method("RuntimeFail", 12, &Widget::RuntimeFail)
            .method("CppFail", 13, &Widget::CppFail)
            .method("Swap", 14, &Widget::Swap)
            .method("SumArray", 15, &Widget::SumArray)
            .method("MakeArray", 16, &Widget::MakeArray)
            .method("NextDay", 17, &Widget::NextDay)
            .method("Negate", 18, &Widget::Negate)
            .method("ThreadCounter", 19, &Widget::ThreadCounter)
            .getter("Self", 20, &Widget::Self)
            .method("Describe", 21, &Widget::Describe)
            .getter("LiveObjects", 22, &Widget::LiveObjects)
            .getter("LibraryTable", 23, &Widget::LibraryTable);
        return m;
    }
};

DispatchRef createWidget() { return makeObject<Widget>(); }
// Throws before any object exists; the class itself is registered like the other one, so the
// failure comes from the creation call.
DispatchRef createBroken() { throw std::runtime_error("cannot make this one"); }

ServerModule& module() {
    // The lambda runs once, on the first call. It registers only the addresses of the create
    // functions; making a Widget in here would enter module() again while m is still being
    // initialised.
    static ServerModule m = [] {
        ServerModule s("DzTestServer", reinterpret_cast<const void*>(&createWidget));
        s.addClass({Guid::fromString("{6F1C2A10-0000-4000-8000-00000000A001}"), "DzTest.Widget", "Widget",
                    &createWidget});
        s.addClass({Guid::fromString("{6F1C2A10-0000-4000-8000-00000000A002}"), "DzTest.Broken", "Broken",
                    &createBroken});
        s.setTypeLib({Guid::fromString("{6F1C2A10-0000-4000-8000-00000000A0FF}"), "DzTestServer", 1, 0, 0,
                      {{Guid::fromString("{6F1C2A10-0000-4000-8000-00000000A0F1}"), "_Widget"}}});
        return s;
    }();
    return m;
}

// The base gets the address of the counter inside the static module, the same one that LiveObjects
// reads.
Widget::Widget() : Automation(&module().liveObjects()) {}
std::int32_t Widget::LiveObjects() { return static_cast<std::int32_t>(module().liveObjects().load()); }

} // namespace

DZ_COM_EXPORT_SERVER(module())

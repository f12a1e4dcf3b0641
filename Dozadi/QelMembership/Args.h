// The arguments of one late-bound call, read with the runtime's conversions:
// a required argument that is missing raises 449, too many arguments 450, a
// value of the wrong kind 13 and one out of range 6. An optional argument
// left out (or passed as the missing value) takes its default. A by-reference
// argument is read through its reference and written back with `out`.
#pragma once

#include "platform/com/Automation.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelmembership {

using dz::com::Variant;

class Args {
public:
    Args(std::vector<Variant>& args, std::size_t required, std::size_t total) : a_(args) {
        if (args.size() > total) dz::com::detail::raiseWrongArgumentCount();
        for (std::size_t i = 0; i < required; ++i)
            if (!given(i)) dz::com::detail::raiseArgumentNotOptional();
    }

    bool given(std::size_t i) const { return i < a_.size() && !a_[i].deref().isMissing(); }

    std::int16_t i16(std::size_t i, std::int16_t def = 0) const { return given(i) ? v(i).toInt16() : def; }
    std::int32_t i32(std::size_t i, std::int32_t def = 0) const { return given(i) ? v(i).toInt32() : def; }
    double dbl(std::size_t i, double def = 0) const { return given(i) ? v(i).toDouble() : def; }
    bool boolean(std::size_t i, bool def = false) const { return given(i) ? v(i).toBool() : def; }
    std::string str(std::size_t i, const std::string& def = "") const { return given(i) ? v(i).toString() : def; }
    double date(std::size_t i, double def = 0) const { return given(i) ? v(i).toDate().value : def; }
    const Variant& value(std::size_t i) const { return v(i); }

    // Writes a by-reference argument back to the caller.
    void out(std::size_t i, const Variant& value) {
        if (i < a_.size()) a_[i].assign(value);
    }

private:
    const Variant& v(std::size_t i) const { return a_[i].deref(); }
    std::vector<Variant>& a_;
};

} // namespace qelmembership

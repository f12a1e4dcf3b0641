// The texts and decisions of the two certificate-serial dialogs: asking for
// the last certificate kept after a failed print run, and setting the serial
// number the next print run starts at.
#pragma once

#include <cstdint>
#include <string>

// The serial numbers a failed print run took, Min to Max (Max = Min - 1
// when it took none).
struct CertificateNoRange {
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::string Prefix;

    bool Accepts(std::int32_t number) const { return number >= Min && number <= Max; }
    // The range problem is shown for a number out of range, not for an empty box.
    bool ShowsProblem(std::int32_t number) const { return !Accepts(number) && number != 0; }
    std::string ExampleText() const;
    std::string RangeText() const;
};

// The question asked before the next serial number is changed from the one
// offered to n (n > 0, n different from offered).
std::string ResetSerialQuestion(std::int32_t n, std::int32_t offered);

/*
 * Puts together the wording for the certificate serial dialogs: an example and the permitted range
 * after a failed print run, and the warning before the next serial number is changed.
 */
#include "Tallyhall/masterpoints/Serials.h"

#include <cstdio>

namespace {
// Pads with zeros to at least five digits: 123 becomes 00123, while 123456 keeps its six. Sixteen
// bytes hold any 32-bit value with its sign.
std::string fiveDigits(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(n));
    return buf;
}
constexpr const char* kCrLf = "\r\n";
} // namespace

std::string CertificateNoRange::ExampleText() const {
    // Shows the full number beside the short form: with prefix MP and Max 123, MP00123 and 123.
    return "For example, if the last successfully printed certificate was numbered " + Prefix + fiveDigits(Max) +
           " you only need to type " + std::to_string(Max);
}

std::string CertificateNoRange::RangeText() const {
    return "The last print run attempted to print certificates " + std::to_string(Min) + " to " + std::to_string(Max) +
           " so the number you type must be within this range";
}

std::string ResetSerialQuestion(std::int32_t n, std::int32_t offered) {
    // Going from 120 to 100 warns of reuse, going to 150 of skipped numbers. Equal values would
    // get the second text, so the caller must rule them out.
    std::string text = n < offered ? "You have chosen to decrease the next serial number value.  This could result in "
                                     "some serial numbers being reused, which is against (e.g.) EBU rules."
                                   : "You have chosen to increase the next serial number value.  This could result in "
                                     "some serial numbers not being used but, generally speaking, this should not "
                                     "cause any problems.  Under EBU rules, for example, skipped serial numbers are "
                                     "permitted.";
    text += std::string(kCrLf) + kCrLf +
            "It is your responsibility to ensure that the rules of your national governing body are observed." + kCrLf +
            kCrLf + "If you sure you wish to start your next Master Points print run at certificate serial number " +
            std::to_string(n) + " then click OK, otherwise click Cancel.";
    return text;
}

// The name-fuzzing component: the sound-alike form of a first name or a
// surname, so that names that sound alike (Smith and Smyth, Jon and John)
// compare equal. The form is stable from run to run and from build to build,
// since the suite stores it with each member and compares it with forms
// computed later.
//
// Use as the component is used: set the mode (surnameMode() or
// firstNameMode()), give the text, read the result.
#pragma once

#include <string>
#include <string_view>

namespace dz::outside {

// The component's class and interface identities.
inline constexpr const char* NameFuzzerClassId = "{B3DF7090-84F2-4697-B8D1-AC159C3D84B7}";
inline constexpr const char* NameFuzzerInterfaceId = "{20921BA2-C4BE-4039-A92B-1AAFD231A584}";

class NameFuzzer {
public:
    // The text to fuzz.
    void setText(std::string_view text);
    // The mode: surnameMode() or firstNameMode(); any other value fuzzes as
    // a surname.
    void setMode(int mode);
    // The sound-alike form of the text in the current mode.
    std::string result() const;
    int surnameMode() const { return 1; }
    int firstNameMode() const { return 2; }

private:
    std::string text_;
    int mode_ = 1;
};

// The sound-alike form of one name (the coding behind NameFuzzer): letters
// only, upper case; silent and look-alike spellings folded (PH as F, CK as K,
// a C before E, I or Y as S, Z as S, V as F, KN/GN/PN/WR at the start as N/N/N/R,
// H sounded only first, GH silent after the first letter); vowels after the first letter dropped; doubled sounds kept
// once. In first-name mode a final "IE", "EY" or "Y" after a consonant is
// taken as "I" (Sandy, Sandie and Sandi alike). Empty for a text without
// letters.
std::string soundAlike(std::string_view name, bool firstName);

} // namespace dz::outside

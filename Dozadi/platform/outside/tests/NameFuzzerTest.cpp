/*
 * Checks that names which sound alike are reduced to the same form and that different names are
 * not. The pair tests run through a NameFuzzer object, while the exact forms are mostly checked
 * through the free function soundAlike.
 */
#include "platform/outside/NameFuzzer.h"

#include <gtest/gtest.h>

using dz::outside::NameFuzzer;
using dz::outside::soundAlike;

namespace {
std::string fuzz(const std::string& text, bool firstName) {
    NameFuzzer f;
    // The mode value comes from the object itself; mode and text are both set before the result is
    // read.
    f.setMode(firstName ? f.firstNameMode() : f.surnameMode());
    f.setText(text);
    return f.result();
}
} // namespace

TEST(NameFuzzer, NamesThatSoundAlikeShareAForm) {
    const std::pair<const char*, const char*> surnames[] = {
        {"Smith", "Smyth"},   {"Philips", "Fillips"}, {"Knight", "Night"},   {"Clark", "Clarke"},
        {"Thomson", "Thompson"}, {"Reid", "Read"},    {"Macdonald", "MacDonald"}, {"Cohen", "Coen"},
        {"Wright", "Right"},  {"Stevens", "Stephens"},
    };
    // Comparing two results leaves the form itself open, so the rules may change as long as both
    // spellings still agree.
    for (auto [a, b] : surnames) EXPECT_EQ(fuzz(a, false), fuzz(b, false)) << a << " / " << b;
    const std::pair<const char*, const char*> firsts[] = {
        {"Jon", "John"}, {"Sandy", "Sandie"}, {"Sandi", "Sandy"}, {"Catherine", "Katherine"},
        {"Steven", "Stephen"}, {"Geoff", "Geof"},
    };
    for (auto [a, b] : firsts) EXPECT_EQ(fuzz(a, true), fuzz(b, true)) << a << " / " << b;
}

TEST(NameFuzzer, DifferentNamesStayApart) {
    const std::pair<const char*, const char*> pairs[] = {
        {"Smith", "Jones"}, {"Mary", "John"}, {"Adams", "Adler"}, {"Baker", "Barker"}, {"Brown", "Green"},
    };
    // All these pairs, given names included, run in surname mode.
    for (auto [a, b] : pairs) EXPECT_NE(fuzz(a, false), fuzz(b, false)) << a << " / " << b;
}

TEST(NameFuzzer, FormsAreStableAndIgnoreCaseAndNonLetters) {
    EXPECT_EQ(soundAlike("Smith", false), "SM0");
    EXPECT_EQ(soundAlike("O'Hara", false), soundAlike("OHARA", false));
    EXPECT_EQ(soundAlike("  smith ", false), soundAlike("SMITH", false));
    EXPECT_EQ(soundAlike("", false), "");
    EXPECT_EQ(soundAlike("123", true), "");
    // Pins the first-name form through the object: the doubled n and the final e leave no trace.
    EXPECT_EQ(fuzz("Anne", true), "AN");
}

// Certificate text in the certificate mark-up and points in words.
#include "QelMP_EBU/Certificate.h"
#include "QelMP_EBU/Export.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"
#include "platform/runtime/DateTime.h"
#include "shared/LegacySettingsStore.h"
#include "QelMP_EBU/tests/Helpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;

namespace {

// Splits at each CRLF and drops the CRLF itself. The piece after the last CRLF is kept even when
// empty, so "a\r\nb" gives "a" and "b", "a\r\n" gives "a" and "", and an empty text gives one
// empty entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = text.find("\r\n", start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 2;
    }
    return out;
}

// Calls GetCertificate by name with its eight arguments, which go by position. The tests vary the
// points, colour, player and club; the rest stays fixed, so the first line of the mark-up is the
// same for each caller.
std::string certificate(const Object& c, double points, int colour, const std::string& player = "Jane Smith",
                        const std::string& club = "Oakdene BC") {
    return c.call("GetCertificate", {Variant("OAK00042"), Variant(Date(dz::rt::DateSerial(2009, 3, 5))),
                                     Variant(points), i16(colour), Variant("123456"), Variant(player),
                                     Variant(club), Variant("77")})
        .toString();
}

} // namespace

TEST(PointsInWords, Table) {
    struct Case { double points; const char* words; };
    // Halves round to the even neighbour: 2.5 gives "Two" but 3.5 gives "Four". "and" joins
    // hundreds to what follows them, as in 105, yet 1005 has none because it has no hundreds. Zero
    // gives an empty text, and an exact thousand keeps the space after "Thousand", so these
    // strings must not be trimmed.
    const Case cases[] = {
        {0, ""}, {1, "One"}, {2.5, "Two"}, {3.5, "Four"}, {9, "Nine"}, {10, "Ten"}, {11, "Eleven"},
        {12, "Twelve"}, {13, "Thirteen"}, {14, "Fourteen"}, {15, "Fifteen"}, {16, "Sixteen"},
        {17, "Seventeen"}, {18, "Eighteen"}, {19, "Nineteen"}, {20, "Twenty"}, {21, "Twenty One"},
        {70, "Seventy"}, {75, "Seventy Five"}, {99, "Ninety Nine"}, {100, "One Hundred"},
        {105, "One Hundred and Five"}, {250, "Two Hundred and Fifty"}, {999, "Nine Hundred and Ninety Nine"},
        {1000, "One Thousand "}, {1005, "One Thousand Five"}, {1250, "One Thousand Two Hundred and Fifty"},
        {12000, "Twelve Thousand "}, {32999, "Thirty Two Thousand Nine Hundred and Ninety Nine"},
        {32999.4, "Thirty Two Thousand Nine Hundred and Ninety Nine"},
    };
    for (const Case& k : cases) {
        std::string words;
        // The error is checked apart from the text: after a failed conversion words would still be
        // empty, which is just what the row for 0 expects.
        EXPECT_EQ(errorOf([&] { words = Certificate::PointsInWords(k.points); }), 0) << k.points;
        EXPECT_EQ(words, k.words) << k.points;
    }
}

// Error 6 is the overflow. The limit applies to the rounded value: 32999.4 in the table above
// still has words, while 32999.5 becomes 33000 and fails.
TEST(PointsInWords, OverflowFrom33000) {
    EXPECT_EQ(errorOf([] { Certificate::PointsInWords(33000); }), 6);
    EXPECT_EQ(errorOf([] { Certificate::PointsInWords(32999.5); }), 6); // rounds to 33000
    EXPECT_EQ(errorOf([] { Certificate::PointsInWords(1e9); }), 6);
}

TEST(Certificate, ElevenLinesOfMarkup) {
    Object c = newCalculator();
    std::string text = certificate(c, 75, 0);
    // The last line has no line end after it. A text shorter than two characters makes substr
    // throw here, which also fails the test.
    EXPECT_EQ(text.substr(text.size() - 2) == "\r\n", false);
    std::vector<std::string> l = lines(text);
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter vector.
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[0], "#14##BOAK00042#R5 March 2009");
    EXPECT_EQ(l[1], "#^#18##BEBU Master Points");
    EXPECT_EQ(l[2], "#^#IThis is to certify that");
    EXPECT_EQ(l[3], "#^#18##BJane Smith");
    EXPECT_EQ(l[4], "#^#Ihas this day scored");
    // The same points appear twice, in words here and in figures on the next line, where colour 0
    // gives "Local".
    EXPECT_EQ(l[5], "#^#18##BSeventy Five");
    EXPECT_EQ(l[6], "#R#14##B75#b#I Local Points");
    EXPECT_EQ(l[7], "#^Issued by #BOakdene BC");
    EXPECT_EQ(l[8], "#^#8#This certificate is valid for THREE YEARS from the date of issue");
    EXPECT_EQ(l[9], "#^#8#Members can submit points for registration to the Master Points Office,");
    EXPECT_EQ(l[10], std::string("#^#8#") + Certificate::kPostalAddress);
}

TEST(Certificate, PostalAddressFromTheSettingBesideTheMailbox) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    // One calculator serves all three settings in this test, so the address has to be read for
    // each certificate and not kept from the first.
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address",
                       "EBU, 1 New Street, Aylesbury HP20 1AA");
    EXPECT_EQ(lines(certificate(c, 75, 0)).at(10), "#^#8#EBU, 1 New Street, Aylesbury HP20 1AA");
    // A value that is not text falls back to the printed address, as the mailbox does.
    dz::reg::setDword(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address", 3);
    EXPECT_EQ(lines(certificate(c, 75, 0)).at(10), std::string("#^#8#") + Certificate::kPostalAddress);
    // An empty text is a stored value, not a missing one: the line is then just its mark-up,
    // without the printed address.
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address", "");
    EXPECT_EQ(lines(certificate(c, 75, 0)).at(10), "#^#8#");
}

// The address is read from the key the plug-in keeps open: for every form
// the stored value can take, the text the settings store itself reads.
TEST(Certificate, PostalAddressReadsAsTheSettingsStoreReadsIt) {
    dz::testing::TempPrefix prefix;
    using dz::reg::HKEY_LOCAL_MACHINE;
    const char* const name = "EBU Postal Address";
    struct Case {
        const char* what;
        dz::reg::DWORD type;
        std::string data; // as stored; none: the value is deleted
        bool present;
    };
    // Data with a NUL inside is built with an explicit length, since a string made from a plain
    // literal would stop at the first NUL. "cut at NUL" thus stores all 11 bytes, and "no NUL"
    // stores a text without its terminator. The two long rows lie on either side of 255
    // characters: 255 without a NUL, and 300 with one.
    const Case cases[] = {
        {"missing", dz::reg::REG_SZ, "", false},
        {"text", dz::reg::REG_SZ, std::string("EBU, 1 New Street\0", 18), true},
        {"empty", dz::reg::REG_SZ, std::string("\0", 1), true},
        {"no NUL", dz::reg::REG_SZ, "EBU, 2 Old Street", true},
        {"cut at NUL", dz::reg::REG_SZ, std::string("EBU\0Hidden\0", 11), true},
        {"Windows-1252", dz::reg::REG_SZ, std::string("Caf\xE9 \x80 Street\0", 15), true},
        {"longer than 255", dz::reg::REG_SZ, std::string(300, 'x') + std::string("\0", 1), true},
        {"exactly 255", dz::reg::REG_SZ, std::string(255, 'y'), true},
        {"expandable", dz::reg::REG_EXPAND_SZ, std::string("%HOME%\0", 7), true},
        {"number", dz::reg::REG_DWORD, std::string("\x03\0\0\0", 4), true},
        {"bytes", dz::reg::REG_BINARY, "abc", true},
    };
    for (const Case& c : cases) {
        // Written with its raw type and bytes, as setString and setDword could not store forms
        // such as an unterminated text. Each row replaces the value left by the row before it.
        if (c.present) ASSERT_TRUE(dz::reg::setValue(HKEY_LOCAL_MACHINE, Export::kSettingsKey, name, c.type, c.data));
        else dz::reg::deleteValue(HKEY_LOCAL_MACHINE, Export::kSettingsKey, name);
        // The expected side is the settings store's own answer with the same default, not a
        // literal. The rows therefore hold the two readers to each other, and a change in how one
        // of them treats a form shows up here.
        EXPECT_EQ(Certificate::PostalAddress(),
                  LegacySettingsStore::GetRegString(LegacySettingsStore::HKEY_LOCAL_MACHINE, Export::kSettingsKey,
                                                    name, Certificate::kPostalAddress))
            << c.what;
    }
}

// A key deleted between certificates, or a registry in another place, is
// opened again: the next certificate has what is stored now, and a missing
// key is made again as every read of the plug-in's settings makes it.
TEST(Certificate, PostalAddressFollowsADeletedKeyAndAnotherRegistry) {
    // A new calculator for each certificate, so nothing kept inside an earlier object can supply
    // the address.
    const auto address = [] {
        return lines(certificate(newCalculator(), 75, 0)).at(10);
    };
    {
        dz::testing::TempPrefix prefix;
        dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address", "First");
        EXPECT_EQ(address(), "#^#8#First");
        ASSERT_TRUE(dz::reg::deleteKeyTree(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey));
        EXPECT_EQ(address(), std::string("#^#8#") + Certificate::kPostalAddress);
        // The certificate just made must have created the key again. The next assertion depends on
        // it too, since it deletes that key a second time.
        EXPECT_TRUE(dz::reg::keyExists(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey));
        ASSERT_TRUE(dz::reg::deleteKeyTree(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey));
        // The key now exists again under the same name but is not the one read before, so an old
        // open key would not show "Second".
        dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address", "Second");
        EXPECT_EQ(address(), "#^#8#Second");
    }
    // The first prefix ended with the block above, so this one brings a different registry, and
    // "Third" must come from it.
    dz::testing::TempPrefix other;
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Postal Address", "Third");
    EXPECT_EQ(address(), "#^#8#Third");
}

TEST(Certificate, UnitColourAndFigures) {
    Object c = newCalculator();
    // The unit is singular for exactly 1; 0 further down takes the plural. Colour 2 is Gold and
    // colour 1 is Green.
    std::vector<std::string> one = lines(certificate(c, 1, 2));
    EXPECT_EQ(one[5], "#^#18##BOne");
    EXPECT_EQ(one[6], "#R#14##B1#b#I Gold Point");
    std::vector<std::string> zero = lines(certificate(c, 0, 1));
    EXPECT_EQ(zero[5], "#^#18##B");
    EXPECT_EQ(zero[6], "#R#14##B0#b#I Green Points");
    // Words are rounded but figures are not: 2.5 reads "Two" above "2.5". A colour with no name,
    // here 9, prints "?" instead of failing.
    std::vector<std::string> half = lines(certificate(c, 2.5, 9));
    EXPECT_EQ(half[5], "#^#18##BTwo");
    EXPECT_EQ(half[6], "#R#14##B2.5#b#I ? Points");
    // Names go in with their "#" doubled, so that they print as written.
    std::vector<std::string> marked = lines(certificate(c, 6, 0, "Ann #BSmith", ""));
    EXPECT_EQ(marked[3], "#^#18##BAnn ##BSmith");
    EXPECT_EQ(marked[7], "#^Issued by #B");
    // Doubling applies to each "#" in both names, so "Club #1 #14#" becomes "Club ##1 ##14##". The
    // "#B" before the name is the certificate's own mark-up and stays single.
    std::vector<std::string> club = lines(certificate(c, 6, 0, "Visitor #2", "Club #1 #14#"));
    EXPECT_EQ(club[3], "#^#18##BVisitor ##2");
    EXPECT_EQ(club[7], "#^Issued by #BClub ##1 ##14##");
    // The overflow from putting the points into words reaches the caller of GetCertificate
    // unchanged. A date that cannot be read gives a different error, 13.
    EXPECT_EQ(errorOf([&] { certificate(c, 40000, 0); }), 6);
    EXPECT_EQ(errorOf([&] { c.call("GetCertificate", {Variant("1"), Variant("not a date"), Variant(1.0), i16(0),
                                                       Variant(""), Variant(""), Variant(""), Variant("")}); }),
              13);
}

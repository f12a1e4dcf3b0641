// Leading zeros of stored EBU numbers, on a real club file.
#include "Tallyhall/ebu/EBUNumbers.h"

#include "Tallyhall/testing/TallyhallTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(EBUNumbers, TrimmedTextOfAStoredNumber) {
    // Only a text made wholly of digits loses its leading zeros, and its last digit stays: "000"
    // gives "0". A letter, dot, blank or sign anywhere leaves the text as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"007", "7"}, {"0", "0"}, {"000", "0"}, {"0123456", "123456"}, {"12", "12"},
        {"0A12", "0A12"}, {"01.5", "01.5"}, {"", ""}, {"0 7", "0 7"}, {"-07", "-07"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimmedEBUNumber(in), out) << in;
}

class TrimZeros : public tallyhalltest::ClubFixture {};

TEST_F(TrimZeros, RewritesOnlyWholeNumbersWithLeadingZerosAndClosesTheDatabase) {
    // The last value passes the 32-bit range, so the zeros must go without squeezing the number
    // into an int.
    const char* stored[] = {"007", "0", "0A12", "12", "00", "0099999999999"};
    for (int i = 0; i < 6; ++i)
        addMember("First" + std::to_string(i), "Last", ", EBUNumber", ", " + cDatabase::SQLString(stored[i]));
    // Added without an EBU number, so the column is NULL and must still be NULL afterwards, not ""
    // or "0".
    addMember("NoNumber", "Last");
    TrimEBUNumberZeros(*g_cDatabase);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    const char* expected[] = {"7", "0", "0A12", "12", "0", "99999999999"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scalar("Select EBUNumber from Members Where FirstName = 'First" + std::to_string(i) + "'"),
                  expected[i]);
    EXPECT_EQ(scalar("Select EBUNumber from Members Where FirstName = 'NoNumber'"), "NULL");
}

} // namespace

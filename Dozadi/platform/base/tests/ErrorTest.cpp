/*
 * Raises one failure and checks that the caught error keeps its number, source and description,
 * and that what() gives the description too.
 */
#include "platform/base/Error.h"

#include <gtest/gtest.h>

TEST(ComError, RaiseCarriesTheUserErrorBase) {
    try {
        dz::com::raise("cDatabase", "Member name not unique");
        FAIL() << "raise returned";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000u));
        EXPECT_EQ(e.source(), "cDatabase");
        EXPECT_EQ(e.description(), "Member name not unique");
        EXPECT_STREQ(e.what(), "Member name not unique");
    }
}

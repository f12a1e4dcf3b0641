// The font object of a control's Font: late-bound members, clones, change
// notices and its saved bytes.
#include "platform/forms/Font.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace dz::forms;
using dz::com::Variant;

// Drives one font object from two sides: members set and read by name through Object, and the
// IFont that fontOf gets from the same reference. The steps build on each other: the count of
// notices after the first two changes is checked again once the clone has changed and once the
// subscriber has left, and the saved bytes include the Italic set just before.
TEST(FontObject, MembersClonesNoticesAndSavedBytes) {
    FontDesc d;
    d.name = "Arial";
    d.size = 9.75;
    dz::com::Object font(createFont(d));
    IFont* f = fontOf(font.ref());
    ASSERT_NE(f, nullptr);
    int notices = 0;
    const int cookie = f->Advise([&] { ++notices; });
    font.let("Bold", Variant(true));
    // Member names ignore case: this is read back below as "Size".
    font.let("size", Variant(12.5));
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(font.get("Weight").toInt32(), 700);
    EXPECT_DOUBLE_EQ(font.get("Size").toDouble(), 12.5);
    EXPECT_NE(font.get("Size").vt(), 0);

    dz::com::Object copy(f->Clone());
    EXPECT_NE(copy.get(), font.get());
    EXPECT_EQ(fontOf(copy.ref())->Description(), f->Description());
    copy.let("Name", Variant("Courier New"));
    EXPECT_EQ(notices, 2); // the clone has subscribers of its own
    f->Unadvise(cookie);
    font.let("Italic", Variant(true));
    EXPECT_EQ(notices, 2);

    const std::vector<std::uint8_t> bytes = f->Save();
    std::size_t used = 0;
    auto back = loadFont(bytes, 0, &used);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, f->Description());
    EXPECT_EQ(used, bytes.size());
    // Cut short, or not a saved font: nothing.
    EXPECT_FALSE(loadFont(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1), 0, &used));
    EXPECT_FALSE(loadFont({2, 0, 0}, 0, &used));
    EXPECT_FALSE(loadFont(bytes, bytes.size() + 5, &used));
    EXPECT_EQ(fontOf(dz::com::DispatchRef()), nullptr);
    // Caught by hand so that the error number can be checked; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        font.let("Size", Variant(-1.0));
        ADD_FAILURE() << "a negative size was taken";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 380);
    }
    EXPECT_EQ(toQFont(*back).family(), "Arial");
    EXPECT_TRUE(toQFont(*back).italic());
}

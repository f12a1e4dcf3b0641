/*
 * Checks what createDialer hands out: first the machine's own dialer, which reports no locations
 * and fails to dial, then one that a test supplies through setDialerFactory.
 */
#include "platform/outside/dialer/Dialer.h"

#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

using dz::outside::Dialer;

TEST(Dialer, TheMachinesDialerHasNoEntriesNoLocationsAndCannotDial) {
    auto dialer = dz::outside::createDialer();
    EXPECT_EQ(dialer->EntryNames(), std::vector<std::string>{""});
    int locations = 0;
    // ListLocations reports through this callback, so a counter still at 0 shows that nothing was
    // reported.
    dialer->NoteLocation = [&](const std::string&, std::int32_t, bool) { ++locations; };
    dialer->ListLocations();
    EXPECT_EQ(locations, 0);
    dialer->setEntry("Home");
    EXPECT_EQ(dialer->Entry(), "Home");
    EXPECT_EQ(dialer->UserName(), "");
    dialer->setCurrentLocation(7);
    EXPECT_EQ(dialer->CurrentLocation(), 7);
    dz::com::Error e(0, "", "");
    EXPECT_EQ(dz::testing::errorOf([&] { dialer->Dial(); }, &e), dz::com::vbObjectError);
    // The error text has to name the entry chosen with setEntry.
    EXPECT_NE(e.description().find("Home"), std::string::npos);
    dialer->HangUp();
}

TEST(Dialer, ATestsFactoryReplacesTheMachinesDialerUntilCleared) {
    struct Scripted : Dialer {
        std::vector<std::string> EntryNames() override { return {"", "Office"}; }
        void ListLocations() override { NoteLocation("Home", 3, true); }
    };
    dz::outside::setDialerFactory([] { return std::make_unique<Scripted>(); });
    auto scripted = dz::outside::createDialer();
    EXPECT_EQ(scripted->EntryNames().size(), 2u);
    std::string noted;
    scripted->NoteLocation = [&](const std::string& name, std::int32_t id, bool) { noted = name + std::to_string(id); };
    scripted->ListLocations();
    EXPECT_EQ(noted, "Home3");
    // The factory outlives this test unless cleared. The next dialer lists one name where Scripted
    // listed two, which shows that the machine's dialer is back.
    dz::outside::setDialerFactory(nullptr);
    EXPECT_EQ(dz::outside::createDialer()->EntryNames().size(), 1u);
}

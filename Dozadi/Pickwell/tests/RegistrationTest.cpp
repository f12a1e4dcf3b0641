// The library registered into a fresh prefix by the registration program:
// the keys containers of controls read, and unregistration.
#include "Pickwell/tests/Helpers.h"

#include "platform/registry/Registry.h"

using namespace pickwell::testing;
using dz::reg::HKEY_CLASSES_ROOT;

// Runs the registration program as a separate process against a temporary prefix, reads back the
// keys a container looks up for each control, then unregisters and checks that they are gone. The
// order matters: the prefix must exist before the program runs, and the keys are read between the
// two runs.
TEST(PickwellRegistration, ControlsAreRegisteredWithTheirKeys) {
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(regsvr32("Pickwell.so"), 0);
    const struct {
        const char* progId;
        const char* clsid;
        const char* bitmap;
    } classes[] = {
        {"Pickwell.TextSelector", "{C5E63D80-7869-4D83-8A65-9A7230CEF148}", ", 30000"},
        {"Pickwell.DateSelector", "{16AC4EDB-A4A2-48E4-8745-FECF945DC85E}", ", 30001"},
        {"Pickwell.TimeSelector", "{FD3BC3C6-E97A-458D-AE31-1CACFE8D9089}", ", 30002"},
    };
    for (const auto& c : classes) {
        // The ProgID leads to the class id and the class id back to the ProgID; both directions
        // are checked, and the other values hang below this key.
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", ""), c.clsid);
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), c.progId);
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, key + "\\Control"));
        EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\MiscStatus", ""), "0");
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", ""), "131473");
        auto bitmap = dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\ToolboxBitmap32", "");
        // A missing value comes back empty, so this stops before it is dereferenced.
        ASSERT_TRUE(bitmap);
        // The path in front depends on where the library was built, so just the file name and the
        // resource number are compared.
        EXPECT_TRUE(bitmap->ends_with(std::string("Pickwell.so") + c.bitmap)) << *bitmap;
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), "{10AB5B29-741A-4349-8645-FD898D2B34E4}");
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\VERSION", ""), "2.2");
    }
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "TypeLib\\{10AB5B29-741A-4349-8645-FD898D2B34E4}\\2.2", ""),
              "Pickwell");
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "Interface\\{850DEE1B-53D1-47C3-A73C-C4239759F172}", ""),
              "_DateSelector");

    ASSERT_EQ(regsvr32("Pickwell.so", true), 0);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Pickwell.DateSelector"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "CLSID\\{16AC4EDB-A4A2-48E4-8745-FECF945DC85E}"));
    // Unregistering may take away the library's own entries, but not the parent key that other
    // classes share.
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

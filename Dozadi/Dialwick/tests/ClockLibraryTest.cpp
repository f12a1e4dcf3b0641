// The library registered by the registration program into a fresh prefix,
// the clock created by ProgID, hosted on a form with its saved stream, and
// its Appearance page opened through the host.
#include "platform/com/Com.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/registry/Registry.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using dz::com::Variant;
using dz::reg::HKEY_CLASSES_ROOT;

namespace {

// Checks the built library from the outside, the way a host would meet it. Both tests first run
// the registration program against a temporary prefix; one then compares the registry keys and
// unregisters again, while the other puts clocks on a form, passes a saved stream from one to the
// next and drives the property page by script. The build directory comes from the environment, or
// else is the parent of the working directory, and must hold bin/regsvr32 and lib/Dialwick.so.
std::filesystem::path buildDir() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}

// Runs the program through the shell, with the paths in single quotes so that spaces survive, and
// returns the status of std::system, where 0 means success.
int regsvr32(bool unregister = false) {
    std::string cmd = "'" + (buildDir() / "bin" / "regsvr32").string() + "' /s " + (unregister ? "/u " : "") + "'" +
                      (buildDir() / "lib" / "Dialwick.so").string() + "'";
    return std::system(cmd.c_str());
}

// A missing value comes back as an empty optional, which compares unequal to any string, so a lost
// key shows up as an ordinary failed expectation.
std::optional<std::string> text(const std::string& key, const std::string& name = "") {
    return dz::reg::getString(HKEY_CLASSES_ROOT, key, name);
}

} // namespace

TEST(ClockLibrary, RegisteredWithTheKeysOfItsScripts) {
    // The prefix has to exist before regsvr32 runs, and it stays in place until the test ends.
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(regsvr32(), 0);
    const std::string cls = "CLSID\\{6B80F641-189C-4453-8EBB-4CA1F1A607CC}";
    EXPECT_EQ(text("Dialwick.Clockface.1"), "Dialwickface");
    EXPECT_EQ(text("Dialwick.Clockface.1\\CLSID"), "{6B80F641-189C-4453-8EBB-4CA1F1A607CC}");
    EXPECT_EQ(text("Dialwick.Clockface"), "Dialwickface");
    EXPECT_EQ(text("Dialwick.Clockface\\CurVer"), "Dialwick.Clockface.1");
    EXPECT_EQ(text(cls), "Dialwickface");
    EXPECT_EQ(text(cls + "\\ProgID"), "Dialwick.Clockface.1");
    EXPECT_EQ(text(cls + "\\VersionIndependentProgID"), "Dialwick.Clockface");
    EXPECT_EQ(text(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    for (const char* k : {"\\Programmable", "\\Control", "\\Insertable"})
        EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, cls + k)) << k;
    EXPECT_EQ(text(cls + "\\MiscStatus"), "0");
    EXPECT_EQ(text(cls + "\\MiscStatus\\1"), "131473");
    auto bitmap = text(cls + "\\ToolboxBitmap32");
    // This has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(bitmap->ends_with("Dialwick.so, 1")) << *bitmap;
    EXPECT_EQ(text(cls + "\\TypeLib"), "{645E3680-C9A7-4A53-B6E8-A5BBC04D2C62}");
    EXPECT_EQ(text(cls + "\\Version"), "1.0");
    const std::string page = "CLSID\\{EED9AAC4-EADB-4902-8D97-22B0716ADBCD}";
    EXPECT_EQ(text(page), "ClockPPAppear Class");
    EXPECT_EQ(text("ClockPPAppear.ClockPPAppear\\CurVer"), "ClockPPAppear.ClockPPAppear.1");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, page + "\\Programmable"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, page + "\\TypeLib"));

    // Registered again, a stale key under the class is gone: the class key is written whole.
    dz::reg::createKey(HKEY_CLASSES_ROOT, cls + "\\Stale");
    ASSERT_EQ(regsvr32(), 0);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, cls + "\\Stale"));

    // The version-independent ProgID creates the clock.
    dz::com::Object clock = dz::com::CreateObject("Dialwick.Clockface");
    EXPECT_EQ(clock.get("AmString").toString(), "AM");
    // Lets go of the clock before the library is unregistered.
    clock = {};

    ASSERT_EQ(regsvr32(true), 0);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, cls));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Dialwick.Clockface"));
    // Unregistering may remove the class's own key but must leave the shared CLSID parent
    // standing.
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "CLSID"));
    // The type library stays registered.
    EXPECT_EQ(text("TypeLib\\{645E3680-C9A7-4A53-B6E8-A5BBC04D2C62}\\1.0"), "DialwickLib");
}

TEST(ClockLibrary, HostedByProgIdWithItsStreamAndItsPage) {
    dz::testing::TempPrefix prefix;
    ASSERT_EQ(regsvr32(), 0);
    dz::forms::testing::ScriptedResponder script;
    dz::forms::Form form("frmHost");
    auto* first = dz::forms::HostedControl::create(form, "ctlClock", "Dialwick.Clockface");
    first->let("BorderWidth", Variant(std::int32_t(5)));
    first->let("AmString", Variant("morning"));
    const std::vector<std::uint8_t> saved = first->saveStream();
    // Stops here on an empty stream, since later[0] below needs at least one byte.
    ASSERT_FALSE(saved.empty());
    auto* second = dz::forms::HostedControl::create(form, "ctlClock2", "Dialwick.Clockface", nullptr, nullptr, &saved);
    EXPECT_EQ(second->get("BorderWidth").toInt32(), 5);
    EXPECT_EQ(second->get("AmString").toString(), "morning");
    // The host's ambient font was cloned, then the saved font replaced it.
    EXPECT_FALSE(second->get("Font").toObject() == nullptr);

    std::vector<std::uint8_t> later = saved;
    // Only the first byte differs from a stream that has just loaded well, so the error 380
    // expected below comes from that byte alone.
    later[0] = 0x01;
    EXPECT_EQ(dz::testing::errorOf([&] {
                  dz::forms::HostedControl::create(form, "ctlClock3", "Dialwick.Clockface", nullptr, nullptr, &later);
              }),
              380);

    // The handler is set up before showPropertyPage because it runs while the page is being shown.
    // Apply must write 3 to the clock with the page still open, and OK must write the second value
    // as it closes.
    script.onShowModal("frmPropertyPage", [&](dz::forms::Form& page) {
        EXPECT_EQ(page.Caption(), "Appearance");
        auto* edit = page.control<dz::forms::TextBox>("201");
        EXPECT_EQ(edit->Text(), ""); // empty even though the clock's border is 5
        edit->setText("3");
        page.control<dz::forms::CommandButton>("cmdApply")->click();
        EXPECT_EQ(first->get("BorderWidth").toInt32(), 3);
        edit->setText("70000");
        page.resize(420, 220);
        dz::forms::testing::saveScreenshot(&page, "Dialwick/Appearance");
        page.control<dz::forms::CommandButton>("cmdOK")->click();
    });
    first->showPropertyPage("ClockPPAppear.ClockPPAppear");
    // 70000 does not fit in 16 bits, so the border becomes 70000 - 65536 = 4464.
    EXPECT_EQ(first->get("BorderWidth").toInt32(), 4464);
}

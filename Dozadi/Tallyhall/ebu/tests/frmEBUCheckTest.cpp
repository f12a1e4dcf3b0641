/*
 * Drives the frmEBUCheck window by clicking its controls and then checks the window, the database,
 * the registry and the keyring. A scripted web server supplies the county list and the membership
 * archive, which the real unzip functions unpack. Initialise(false) starts a check, in which OK
 * leads from the connection (step 0) to the counties (1) and the mismatches (2); Initialise(true)
 * goes from step 0 straight to the download (3). Message boxes and menus are answered by `script`,
 * so an expectation must be queued before the click that brings it up.
 */
#include "Tallyhall/ebu/frmEBUCheck.h"

#include "EBUCheckFixture.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/net/testing/HttpTestServer.h"
#include "platform/runtime/DateTime.h"
#include "platform/secrets/testing/KeyringForTests.h"
#include "shared/QelEncryption.h"
#include "platform/zip/testing/ZipMaker.h"
#include "shared/Registry.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dz::forms;
using dz::net::testing::Reply;
using dz::net::testing::ScriptedHttpServer;
using dz::zip::testing::Item;
using dz::zip::testing::Layout;

extern "C" std::int32_t Wiz_SingleEntryUnzip(std::int32_t, char**, std::int32_t, char**, dz::unzip32::Options*,
                                             dz::unzip32::Callbacks*);
extern "C" std::uint32_t UzpVersion2(dz::unzip32::VersionRecord*);

// "Remember My Password" keeps the password in a keyring of this program's own.
static auto* const keyringForTests =
    ::testing::AddGlobalTestEnvironment(new dz::secrets::testing::KeyringEnvironment);

namespace {

Reply bytes(std::string body, std::string type = "application/octet-stream") {
    Reply r;
    r.body = std::move(body);
    r.contentType = std::move(type);
    return r;
}

// A dialer with one phone-book entry and two dialling locations; dialling
// fails while `failing` is set.
struct ScriptedDialer : dz::outside::Dialer {
    // Static because the window gets its dialers from a factory and the test never holds the
    // object. SetUp resets the values, as they would otherwise carry over from one test to the
    // next.
    static inline int dials = 0, hangUps = 0;
    static inline bool failing = false;
    std::vector<std::string> EntryNames() override { return {"", "Office"}; }
    std::string UserName() override { return "office user"; }
    void ListLocations() override {
        NoteLocation("Home", 3, true);
        NoteLocation("Away", 4, false);
    }
    void Dial() override {
        // Counted before the failure is thrown, so a failed attempt counts as a dial too.
        ++dials;
        // The handler may not be set, and calling an empty std::function would throw.
        if (StatusChange) StatusChange("Connecting");
        if (failing) throw dz::com::Error(dz::com::vbObjectError, "Dialer", "The line is busy.");
    }
    void HangUp() override { ++hangUps; }
};

// The application comes before any window of the fixture.
struct ApplicationFirst {
    ApplicationFirst() { dz::forms::testing::ensureApplication(); }
};

// Base classes are constructed from left to right and before the members. ApplicationFirst must
// therefore stay in front: Qt needs its application object before `form`, or any other widget, is
// created.
class frmEBUCheckTest : private ApplicationFirst, public EBUClubTest {
protected:
    void SetUp() override {
        EBUClubTest::SetUp();
        mUnzip::setLibraryForTesting(mUnzip::Library{Wiz_SingleEntryUnzip, UzpVersion2});
        // The window takes the server's address from the registry, so this must be in place before
        // a test clicks OK.
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, ebucheck::kMachineKey, "EBU URL",
                               server.url("/mpsysfiles/"));
        // One county per line, code first and then name, without a heading line.
        server.reply("/mpsysfiles/ebucountynames.csv",
                     bytes("DIU,Direct\r\nAB,Ashby\r\nCD,Cee County\r\nEF,Eff\r\n", "text/csv"));
        // The first line holds the headings, so a complete import gives 4 rows. Two entries share
        // the surname Lee and two share Smith, which the name matching in the tests relies on.
        csv = "EBU No,First,Last,County,Location\r\n"
              "1001,Ann,Lee,AB,Ashby\r\n"
              "1002,Bob,Lee,AB,Bath\r\n"
              "1003,J,Smith,AB,Sheen\r\n"
              "1004,Jonathan,Smith,CD,Staines\r\n";
        serveArchive();
        ScriptedDialer::dials = ScriptedDialer::hangUps = 0;
        ScriptedDialer::failing = false;
        // Noon of the day. The tests compare the recorded date with the bare day, so the time must
        // not be stored with it.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 17) + 0.5);
    }
    void TearDown() override {
        // Dialer factory, unzip library and clock are all set outside the fixture object and would
        // otherwise affect the tests that follow.
        dz::outside::setDialerFactory(nullptr);
        mUnzip::setLibraryForTesting(std::nullopt);
        dz::rt::setClockForTesting(std::nullopt);
    }
    void serveArchive() {
        // The list is served as a self-extracting program with the zip archive inside it. Calling
        // this again after a test has set another reply for the address brings the good archive
        // back.
        server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                     bytes(dz::zip::testing::selfExtracting(dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", csv)}),
                                                           Layout::OffsetsFromZipStart)));
    }
    // Looks in `form` only; the dial-up tests have a window of their own and ask that one
    // directly.
    template <class T> T* c(const char* name) { return form.control<T>(name); }
    CommandButton* ok() { return c<CommandButton>("OK"); }
    CommandButton* cancel() { return c<CommandButton>("Cancel"); }
    std::string status() { return form.findChild<StatusBar*>("StatusBar")->SimpleText(); }
    // A right click on a cell of the mismatch grid.
    void rightClick(int row, int col) {
        auto* grid = c<FlexGrid>("MisMatches");
        // visualRect answers in the coordinates of the viewport, so the click has to go to the
        // viewport and not to the grid itself.
        QRect cell = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    }

    ScriptedHttpServer server;
    std::string csv;
    // Built together with the fixture, before a test body can set a dialer factory. Tests that
    // dial create another window after setting theirs.
    frmEBUCheck form{db};
};

} // namespace

TEST_F(frmEBUCheckTest, FirstUseOffersTheLanWithNothingRemembered) {
    form.Initialise(false);
    form.Show();
    EXPECT_EQ(form.CurrentStep(), 0);
    EXPECT_TRUE(c<Frame>("StepFrame(0)")->isVisible());
    EXPECT_FALSE(c<Frame>("StepFrame(1)")->isVisible());
    auto* connections = c<ComboBox>("PhoneConnections");
    EXPECT_EQ(connections->ListCount(), 1);
    EXPECT_EQ(connections->Text(), "LAN");
    EXPECT_EQ(c<TextBox>("UserName")->Text(), "");
    EXPECT_EQ(c<TextBox>("Password")->Text(), "");
    EXPECT_EQ(c<CheckBox>("RememberPassword")->Value(), vbUnchecked);
    auto* locations = c<ComboBox>("Locations");
    // A LAN connection has nothing to dial: the list holds the single entry "Don't Dial" and is
    // disabled.
    EXPECT_EQ(locations->ListCount(), 1);
    EXPECT_EQ(locations->Text(), "Don't Dial");
    EXPECT_FALSE(locations->isEnabled());
    EXPECT_TRUE(c<TextBox>("Proxy")->isVisible());
    EXPECT_EQ(ok()->Caption(), "Next");
    EXPECT_EQ(cancel()->Caption(), "Cancel");
    EXPECT_EQ(form.Caption(), "Check EBU Database");
    // An empty answer from saveScreenshot counts as failure.
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU check 0 connection").empty());
}

TEST_F(frmEBUCheckTest, WithoutTheEBUsAddressOKWarnsAndStays) {
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, ebucheck::kMachineKey, "EBU URL", "");
    form.Initialise(false);
    script.expectBox("EBU address not set",
                     "The address of the EBU's web folder is not set.  Set the value \"EBU URL\" under "
                     "HKEY_LOCAL_MACHINE\\Software\\Hobbleton\\Dozadi\\Tallyhall and try again.",
                     vbOK);
    ok()->click();
    script.verify();
    EXPECT_EQ(form.CurrentStep(), 0);
    // The address is checked before anything is sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(frmEBUCheckTest, TheCheckRunsFromCountiesToAcceptedSuggestions) {
    // The stored code CD must come back as the chosen county "Cee County" on step 1.
    db.setCountyList("CD");
    std::int32_t ann = member("Ann", "Lee");
    std::int32_t john = member("John", "Smith", "", "Q");
    // Bob's number and name agree with the published list, so he must not appear among the
    // mismatches.
    member("Bob", "Lee", "1002");
    form.Initialise(false);
    form.Show();
    c<TextBox>("UserName")->setText("club");
    c<TextBox>("Password")->setText("s3cret");
    c<CheckBox>("RememberPassword")->setValue(vbChecked);
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 1);
    // The name and password typed on step 0 must already go out, as HTTP Basic authentication,
    // with the first request.
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Basic Y2x1YjpzM2NyZXQ=");
    auto* counties = c<ListBox>("Counties");
    auto* selected = c<ListBox>("Selected");
    // Four counties are served but three are offered, and the first is Ashby, not Direct.
    EXPECT_EQ(counties->ListCount(), 3);
    EXPECT_EQ(counties->List(0), "Ashby");
    ASSERT_EQ(selected->ListCount(), 1);
    EXPECT_EQ(selected->List(0), "Cee County");
    EXPECT_EQ(ok()->Caption(), "Next");
    EXPECT_EQ(cancel()->Caption(), "Back");
    counties->setListIndex(0);
    c<CommandButton>("Include")->click();
    c<CommandButton>("Include")->click();   // already chosen: not twice
    EXPECT_EQ(selected->ListCount(), 2);
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU check 1 counties").empty());

    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 2);
    // The codes are stored in order: CD was chosen first, yet AB stands before it.
    EXPECT_EQ(db.CountyList(), "AB,CD");
    auto* grid = c<FlexGrid>("MisMatches");
    // Row 0 is the heading; Ann and John have a row each.
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 0), "Ann Lee");
    EXPECT_EQ(grid->TextMatrix(1, 2), "1001: Ann Lee");
    // Ann has a single candidate with exactly her name, so "Accept" is filled in without a click.
    EXPECT_EQ(grid->TextMatrix(1, 4), "Accept");
    EXPECT_EQ(grid->TextMatrix(2, 0), "John Q Smith");
    EXPECT_EQ(grid->TextMatrix(2, 1), "Non member");
    // J Smith and Jonathan Smith could both be John. The dots show that there is more than one
    // candidate, and the action stays empty until the user decides.
    EXPECT_EQ(grid->TextMatrix(2, 2), "1003: J Smith...");
    EXPECT_EQ(grid->TextMatrix(2, 3), "Sheen");
    EXPECT_EQ(grid->TextMatrix(2, 4), "");
    EXPECT_EQ(ok()->Caption(), "Next");
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU check 2 mismatches").empty());

    // The action menu of a member without a number: no "Keep as is".
    script.expectPopup("mnuActions", "mnuKeepAsIs");
    // The script picks "Keep as is", which is hidden for a member without a number, so the pick
    // must have no effect and the action cell stays empty.
    rightClick(2, 4);
    script.verify();
    EXPECT_TRUE(menuItem(form, "mnuAccept")->Visible());
    EXPECT_TRUE(menuItem(form, "mnuSeeOthers")->Visible());
    EXPECT_FALSE(menuItem(form, "mnuKeepAsIs")->Visible());
    EXPECT_EQ(grid->TextMatrix(2, 4), "");
    // The other suggestion, from the suggestion menu.
    script.expectPopup("mnuSuggestions", "mnuSuggestion(2)");
    rightClick(2, 2);
    script.verify();
    EXPECT_EQ(menuItem(form, "mnuSuggestion", 1)->Caption(), "1003: J Smith (Sheen)");
    EXPECT_EQ(menuItem(form, "mnuSuggestion", 2)->Caption(), "1004: Jonathan Smith (Staines)");
    // Choosing a suggestion replaces the name and the location in the row and also sets the action
    // to "Accept".
    EXPECT_EQ(grid->TextMatrix(2, 2), "1004: Jonathan Smith...");
    EXPECT_EQ(grid->TextMatrix(2, 3), "Staines");
    EXPECT_EQ(grid->TextMatrix(2, 4), "Accept");
    // Left clicks and the name columns show nothing.
    rightClick(1, 0);
    EXPECT_EQ(script.pending(), 0u);

    // On this step OK carries out the actions in the grid. John takes both the number and the
    // first name of entry 1004; Ann takes 1001 from the action that was filled in for her.
    ok()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(memberField(ann, "EBUNumber"), "1001");
    EXPECT_EQ(memberField(john, "EBUNumber || ':' || FirstName"), "1004:Jonathan");
    EXPECT_EQ(db.LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
    // The settings are stored under the connection's name, here "LAN".
    EXPECT_EQ(ebucheck::LoadConnectionSettings("LAN", "").password, "s3cret");
}

TEST_F(frmEBUCheckTest, NoMismatchesClosesAtOnceAndRecordsTheDay) {
    db.setCountyList("AB");
    member("Ann", "Lee", "1001");
    form.Initialise(false);
    // Leads from the connection to the counties; the second click below downloads and compares.
    ok()->click();
    script.expectBox("No mismatches",
                     "There are no mismatches between your club's records and the EBU membership list.", vbOK);
    ok()->click();
    script.verify();
    EXPECT_FALSE(form.isVisible());
    // The day is recorded although no member had to be changed.
    EXPECT_EQ(db.LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
}

TEST_F(frmEBUCheckTest, DownloadModeGoesStraightToTheDownload) {
    form.Initialise(true);
    form.Show();
    ok()->click();
    EXPECT_EQ(form.CurrentStep(), 3);
    EXPECT_EQ(c<Label>("DownloadCaption")->Caption(), "EBU membership numbers installed in local database");
    EXPECT_TRUE(ok()->isEnabled());
    // The download is over, so there is nothing left to cancel and OK is the way out.
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(ok()->Caption(), "OK");
    EXPECT_EQ(q("SELECT count(*) FROM EBUMembershipList"), "4");
    // The one request is for the archive.
    EXPECT_EQ(server.requests().size(), 1u);   // no county list
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU download 3 done").empty());
    ok()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(db.LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
}

TEST_F(frmEBUCheckTest, CancelDuringTheDownloadStopsItAndRecordsNothing) {
    // A row from an earlier download, which a cancelled one must leave in place.
    listed(77, "Earlier", "List");
    Reply slow = bytes(std::string(200000, 'x'));
    // The first 1,000 bytes arrive at once and the rest slowly, which leaves time to press Cancel
    // in the middle.
    slow.trickleAfter = 1000;
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", slow);
    form.Initialise(true);
    form.Show();
    // Cancel is pressed once the progress bar shows the transfer under way.
    QTimer watch;
    bool pictured = false;
    // This runs while the click on OK below is still waiting for the download, so it is the one
    // place where the test can act during the transfer.
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        auto* bar = form.findChild<ProgressBar*>("TransferProgress");
        if (!bar->isVisible() || bar->Value() == 0) return;
        // Stopped first, because the calls below may process events and a repeating timer would
        // enter here again.
        watch.stop();
        EXPECT_EQ(bar->Value(), 5);   // 1,000 of 200,000 bytes, in thousandths
        EXPECT_EQ(status(), "Downloading EBU Membership List");
        pictured = !dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU download 3 in progress").empty();
        cancel()->click();
    });
    // Must be started before the click, which returns only after the download has ended. An
    // interval of 0 fires whenever the event loop is idle.
    watch.start(0);
    script.expectBox("Cannot read EBU membership information", "Cancelled by user", vbOK);
    ok()->click();
    script.verify();
    // In this mode there is no earlier list to return to: the window stays on step 3 with the
    // failure shown, and OK closes it.
    EXPECT_EQ(form.CurrentStep(), 3);
    EXPECT_EQ(c<Label>("DownloadCaption")->Caption(), "EBU database download failed");
    EXPECT_TRUE(ok()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_TRUE(pictured);
    EXPECT_FALSE(form.findChild<ProgressBar*>("TransferProgress")->isVisible());
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU download 3 failed").empty());
    ok()->click();
    EXPECT_FALSE(form.isVisible());
    // A failed attempt must not count as a fetch on that day.
    EXPECT_NE(db.LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
    EXPECT_EQ(q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"), "77");
}

TEST_F(frmEBUCheckTest, ARefusedArchiveIsReportedWithItsReasonAndLeavesNothingBehind) {
    // The membership file unpacks to more than the archive says it holds,
    // and the archive carries another file besides.
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                 bytes(dz::zip::testing::selfExtracting(
                     dz::zip::testing::withDeclaredSize(
                         dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", csv), Item("readme.txt", "Read me")}), 10),
                     Layout::OffsetsFromZipStart)));
    // The archive declares 10 bytes for a file that is longer, and the message has to give that
    // reason after the general sentence.
    const std::string text = "Failed to locate the membership information which should be included in the file "
                             "downloaded from the EBU web site.\r\n\r\nMore information: The membership file is "
                             "larger than its archive says it is: the download is damaged.";
    form.Initialise(true);
    form.Show();
    script.expectBox("Cannot read EBU membership information", text, vbOK);
    ok()->click();
    script.verify();
    // Calling back() on an empty list would be undefined, so the test stops here if no box came
    // up.
    ASSERT_FALSE(script.boxes().empty());
    EXPECT_EQ(script.boxes().back().text, text);
    EXPECT_EQ(c<Label>("DownloadCaption")->Caption(), "EBU database download failed");
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU download 3 refused").empty());
    EXPECT_TRUE(std::filesystem::is_empty(prefix.driveC() / "Temp")) << "nothing of the archive stays behind";
}

TEST_F(frmEBUCheckTest, AnUnreadableCountyListOffersRetryOrCancel) {
    // The request itself succeeds; it is the content that is no county list.
    server.reply("/mpsysfiles/ebucountynames.csv", bytes("<html><body>Gone</body></html>", "text/html"));
    form.Initialise(false);
    script.expectBox("Failed to read county list", "There was a problem reading the county list from the EBU web site.",
                     vbRetry);
    ok()->click();
    // Retry does not send the request again by itself: the window waits on step 0 for another
    // click.
    EXPECT_EQ(form.CurrentStep(), 0);
    script.expectBox("Failed to read county list", "", vbCancel);
    // Shown only now, so that the final check that it is invisible proves that Cancel closed it.
    form.Show();
    ok()->click();
    script.verify();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(frmEBUCheckTest, AFailedDownloadInCheckModeReturnsToTheCounties) {
    // Replaces the good archive set up by the fixture; the county list still works, so step 1 is
    // reached first.
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", Reply{404, "no", "text/plain", {}, -1});
    listed(77, "Earlier", "List");
    form.Initialise(false);
    form.Show();
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 1);
    script.expectBox("Cannot read EBU membership information", "Download failed: HTTP 404", vbOK);
    ok()->click();
    script.verify();
    // Unlike download mode, which ends on step 3, a check falls back to the counties so that the
    // user can try again.
    EXPECT_EQ(form.CurrentStep(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"), "77");
    // Back goes to the connection step, Cancel there closes.
    cancel()->click();
    EXPECT_EQ(form.CurrentStep(), 0);
    cancel()->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(frmEBUCheckTest, TooManyCountiesAreRefusedAndUnknownStoredOnesReported) {
    // AB is in the served list and ZZ is not, so one stored county survives and the other sets off
    // the warning.
    db.setCountyList("AB,ZZ");
    form.Initialise(false);
    form.Show();
    script.expectBox("Some counties not found",
                     "Warning: Not all the counties specified in your club's selected counties list were found in the "
                     "latest EBU county list.",
                     vbOK);
    ok()->click();
    script.verify();
    ASSERT_EQ(form.CurrentStep(), 1);
    // ZZ is gone and DIU has been added without being chosen. The inner query sorts the codes so
    // that the joined text does not depend on the order of the rows.
    EXPECT_EQ(q("SELECT group_concat(CountyCode) FROM (SELECT CountyCode FROM WantedCounties ORDER BY CountyCode)"),
              "AB,DIU");

    std::string many = "DIU,Direct\r\n";
    // Makes C10 to C39: thirty counties against a limit of 20.
    for (int i = 0; i < 30; ++i)
        many += "C" + std::to_string(10 + i) + ",County " + std::to_string(i) + "\r\n";
    server.reply("/mpsysfiles/ebucountynames.csv", bytes(many, "text/csv"));
    db.setCountyList("");
    // Back to step 0, so that the next OK fetches the new county list.
    cancel()->click();
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 1);
    auto* counties = c<ListBox>("Counties");
    for (int i = 0; i < counties->ListCount(); ++i)
        counties->setSelected(i, true);
    c<CommandButton>("Include")->click();
    script.expectBox("Too many counties selected",
                     "Please reduce the number of counties selected to no more than 20.  Four or five should normally "
                     "be sufficient.",
                     vbOK);
    ok()->click();
    script.verify();
    EXPECT_EQ(form.CurrentStep(), 1);
    // The refused selection must not have been stored.
    EXPECT_EQ(db.CountyList(), "");
}

TEST_F(frmEBUCheckTest, ClearingRememberMyPasswordForgetsIt) {
    form.Initialise(true);
    c<TextBox>("Password")->setText("s3cret");
    c<CheckBox>("RememberPassword")->setValue(vbChecked);
    // The first click downloads and the second, on step 3, closes the window. Opening it again
    // then shows what was remembered.
    ok()->click();
    ok()->click();
    form.Initialise(true);
    EXPECT_EQ(c<TextBox>("Password")->Text(), "s3cret");
    EXPECT_EQ(c<CheckBox>("RememberPassword")->Value(), vbChecked);
    // Clearing the box must forget the stored password even though the text is still in the field
    // when OK is clicked.
    c<CheckBox>("RememberPassword")->setValue(vbUnchecked);
    ok()->click();
    ok()->click();
    form.Initialise(true);
    EXPECT_EQ(c<TextBox>("Password")->Text(), "");
    EXPECT_EQ(c<CheckBox>("RememberPassword")->Value(), vbUnchecked);
}

// The registry's copy of the LAN's password; "(none)" when there is none.
static std::string registryPassword() {
    // The last argument is the value returned when there is no entry, which keeps a missing
    // password apart from an empty one.
    return Registry::GetRegString(Registry::HKEY_CURRENT_USER, ebucheck::ConnectionKeyPath("LAN"), "FTP Password",
                                  "(none)");
}

TEST_F(frmEBUCheckTest, ARememberedPasswordIsKeptInTheKeyringAndNeverInTheRegistry) {
    form.Initialise(true);
    EXPECT_TRUE(c<CheckBox>("RememberPassword")->isEnabled());
    // The box has a tooltip when it is disabled for want of a keyring; here it must have none.
    EXPECT_EQ(c<CheckBox>("RememberPassword")->toolTip().toStdString(), "");
    c<TextBox>("Password")->setText("s3cret");
    c<CheckBox>("RememberPassword")->setValue(vbChecked);
    ok()->click();
    ok()->click();
    EXPECT_EQ(registryPassword(), "(none)");
    // Looked up in the keyring directly, so the check does not depend on the window's own way of
    // loading it.
    EXPECT_EQ(dz::secrets::lookup(ebucheck::ConnectionPasswordKey("LAN")).secret, "s3cret");
    form.Initialise(true);
    EXPECT_EQ(c<TextBox>("Password")->Text(), "s3cret");
    c<CheckBox>("RememberPassword")->setValue(vbUnchecked);
    ok()->click();
    ok()->click();
    EXPECT_EQ(registryPassword(), "(none)");
    // NotFound shows that the entry was removed and not merely overwritten with an empty password.
    EXPECT_EQ(dz::secrets::lookup(ebucheck::ConnectionPasswordKey("LAN")).outcome, dz::secrets::Outcome::NotFound);
}

TEST_F(frmEBUCheckTest, AnOldScrambledPasswordIsMovedIntoTheKeyringOnOpening) {
    // Puts a password where earlier versions kept it, in the registry and scrambled by
    // QelEncryption.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ebucheck::ConnectionKeyPath("LAN"), "FTP Password",
                           QelEncryption::EncryptText("old s3cret"));
    form.Initialise(false);
    EXPECT_EQ(c<TextBox>("Password")->Text(), "old s3cret");
    EXPECT_EQ(c<CheckBox>("RememberPassword")->Value(), vbChecked);
    // Initialise alone completes the move, with no click on OK: the registry entry goes and the
    // keyring has the password.
    EXPECT_EQ(registryPassword(), "(none)");
    EXPECT_EQ(dz::secrets::lookup(ebucheck::ConnectionPasswordKey("LAN")).secret, "old s3cret");
}

TEST_F(frmEBUCheckTest, ADamagedOldPasswordIsReportedAndTheBoxLeftEmpty) {
    // Text that QelEncryption did not produce, so it cannot be turned back into a password.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ebucheck::ConnectionKeyPath("LAN"), "FTP Password",
                           "!!not scrambled!!");
    script.expectBox("Remembered password",
                     "The password remembered for the connection \"LAN\" by an earlier version could not be read, "
                     "so it has been forgotten.  Please type it again.",
                     vbOK);
    form.Initialise(false);
    script.verify();
    EXPECT_EQ(c<TextBox>("Password")->Text(), "");
    EXPECT_EQ(c<CheckBox>("RememberPassword")->Value(), vbUnchecked);
    // The unreadable entry is removed as well, not just ignored.
    EXPECT_EQ(registryPassword(), "(none)");
}

TEST_F(frmEBUCheckTest, ALockedKeyringIsReportedOnOpeningAndOnOK) {
    // An empty answer means that the settings were saved; any text is the reason why not. The
    // password must be in the keyring before it is locked, or there would be nothing to fail to
    // read.
    ASSERT_EQ(ebucheck::SaveConnectionSettings("LAN", "club", "s3cret", true, true, ""), "");
    auto& keyring = dz::secrets::testing::sharedKeyring();
    ASSERT_TRUE(keyring.lock());
    script.expectBox("Remembered password",
                     "The remembered password could not be read from the keyring.  The keyring is locked.", vbOK);
    form.Initialise(false);
    script.verify();
    EXPECT_EQ(c<TextBox>("Password")->Text(), "");
    // A locked keyring still exists, so the box stays enabled, unlike the case without any
    // keyring.
    EXPECT_TRUE(c<CheckBox>("RememberPassword")->isEnabled());
    c<TextBox>("Password")->setText("s3cret");
    c<CheckBox>("RememberPassword")->setValue(vbChecked);
    script.expectBox("Password not remembered",
                     "Your password could not be remembered, so it will be asked again next time.  The keyring is "
                     "locked.",
                     vbOK);
    ok()->click();
    script.verify();
    EXPECT_EQ(form.CurrentStep(), 1);   // the check goes on with the typed password
    // When the keyring refuses the password, the registry must not be used in its place.
    EXPECT_EQ(registryPassword(), "(none)");
    // The keyring is shared by the tests of this program, so leaving it locked would make later
    // ones fail.
    keyring.stopKeyring();   // the keyring program starts anew and opens it
    ASSERT_TRUE(keyring.restartKeyring()) << keyring.problem();
}

TEST_F(frmEBUCheckTest, WithoutAKeyringTheBoxIsOffAndTheTypedPasswordIsUsed) {
    // Holds for the rest of the test, until the object goes out of scope.
    dz::secrets::testing::NoKeyring none;
    form.Initialise(false);
    form.Show();
    auto* remember = c<CheckBox>("RememberPassword");
    EXPECT_FALSE(remember->isEnabled());
    EXPECT_EQ(remember->Value(), vbUnchecked);
    // rfind with position 0 finds the text only at the very start, so this is a "starts with" test
    // and the tooltip may go on after the sentence.
    EXPECT_EQ(remember->toolTip().toStdString().rfind(
                  "No keyring is available to remember the password, so it is asked each time.", 0),
              0u)
        << remember->toolTip().toStdString();
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/EBU check 0 no keyring").empty());
    c<TextBox>("UserName")->setText("club");
    c<TextBox>("Password")->setText("s3cret");
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 1);
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Basic Y2x1YjpzM2NyZXQ=");
    EXPECT_EQ(registryPassword(), "(none)");
    form.HangUpAndClose();
    form.Initialise(false);
    // The user name is remembered without a keyring; the password is not.
    EXPECT_EQ(c<TextBox>("UserName")->Text(), "club");
    EXPECT_EQ(c<TextBox>("Password")->Text(), "");   // asked again
}

TEST_F(frmEBUCheckTest, AVanishedLastConnectionSelectsNoneAndStoresNothing) {
    // Names a connection that is no longer among those offered.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ebucheck::kUserKey, "Last Connection", "Gone");
    form.Initialise(true);
    // No connection is selected in its place: -1 means none, and the locations are disabled with
    // it.
    EXPECT_EQ(c<ComboBox>("PhoneConnections")->ListIndex(), -1);
    EXPECT_FALSE(c<ComboBox>("Locations")->isEnabled());
    c<TextBox>("UserName")->setText("someone");
    ok()->click();
    // With "x" as the fallback, an empty answer proves that the entry exists and was emptied, not
    // that it is missing.
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, ebucheck::kUserKey, "Last Connection", "x"), "");
    EXPECT_TRUE(Registry::EnumRegSubkeys(Registry::HKEY_CURRENT_USER,
                                         std::string(ebucheck::kUserKey) + "\\Connections").size() <= 1);
}

TEST_F(frmEBUCheckTest, DialUpEntriesDialFromTheirLocation) {
    // The factory must be set before dialForm is created, which is why this test does not use the
    // fixture's window.
    dz::outside::setDialerFactory([] { return std::make_unique<ScriptedDialer>(); });
    frmEBUCheck dialForm(db);
    // Written in small letters on purpose: it must still select "Office".
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ebucheck::kUserKey, "Last Connection", "office");
    dialForm.Initialise(true);
    dialForm.Show();
    auto* connections = dialForm.control<ComboBox>("PhoneConnections");
    auto* locations = dialForm.control<ComboBox>("Locations");
    EXPECT_EQ(connections->ListCount(), 2);
    EXPECT_EQ(connections->Text(), "Office");
    EXPECT_FALSE(dialForm.control<TextBox>("Proxy")->isVisible());
    // For a dial-up entry without stored settings the user name comes from the dialer.
    EXPECT_EQ(dialForm.control<TextBox>("UserName")->Text(), "office user");
    EXPECT_TRUE(locations->isEnabled());
    // "Don't Dial" comes first, followed by the dialer's two locations, Home and Away.
    EXPECT_EQ(locations->ListCount(), 3);
    EXPECT_EQ(locations->Text(), "Don't Dial");   // the dialer's location 0 is none of them
    // Any index above 0 makes OK dial before it downloads.
    locations->setListIndex(1);
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&dialForm, "Tallyhall/EBU check 0 dial-up").empty());

    ScriptedDialer::failing = true;
    script.expectBox("Dial failed", "The line is busy.", vbRetry);
    dialForm.control<CommandButton>("OK")->click();
    script.verify();
    EXPECT_EQ(ScriptedDialer::dials, 1);
    // After a failed dial the window must be usable again: step 0 with its buttons and frame
    // enabled, ready for the second attempt below.
    EXPECT_EQ(dialForm.CurrentStep(), 0);
    EXPECT_TRUE(dialForm.control<CommandButton>("OK")->isEnabled());
    EXPECT_TRUE(dialForm.control<CommandButton>("Cancel")->isEnabled());
    EXPECT_TRUE(dialForm.control<Frame>("StepFrame(0)")->isEnabled());

    ScriptedDialer::failing = false;
    dialForm.control<CommandButton>("OK")->click();
    EXPECT_EQ(ScriptedDialer::dials, 2);
    EXPECT_EQ(dialForm.CurrentStep(), 3);
    dialForm.control<CommandButton>("OK")->click();
    // Closing after a dialled download hangs up once. The earlier failed attempt, answered with
    // Retry, added nothing.
    EXPECT_EQ(ScriptedDialer::hangUps, 1);
    EXPECT_FALSE(dialForm.isVisible());

    // "Dial before posting" 0: the location shows "Don't Dial" and OK does not dial.
    Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, ebucheck::ConnectionKeyPath("Office"), "Dial before posting", 0);
    dialForm.Initialise(true);
    EXPECT_EQ(locations->ListIndex(), 0);
    dialForm.control<CommandButton>("OK")->click();
    // Still 2, so this download ran without dialling.
    EXPECT_EQ(ScriptedDialer::dials, 2);

    // Cancel on a failed dial closes and hangs up.
    dialForm.Initialise(true);
    dialForm.Show();
    locations->setListIndex(2);
    ScriptedDialer::failing = true;
    script.expectBox("Dial failed", "", vbCancel);
    dialForm.control<CommandButton>("OK")->click();
    script.verify();
    EXPECT_FALSE(dialForm.isVisible());
    // One from closing after the dialled download and one from this cancelled attempt; the run
    // without dialling added none.
    EXPECT_EQ(ScriptedDialer::hangUps, 2);
}

TEST_F(frmEBUCheckTest, AnUnknownNumberOffersOnlyNonMemberAndKeepAsIs) {
    db.setCountyList("AB");
    // Neither the number 600 nor the name Flo Fox is in the served list, so there is no candidate
    // to offer.
    std::int32_t flo = member("Flo", "Fox", "600");
    form.Initialise(false);
    form.Show();
    ok()->click();
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 2);
    auto* grid = c<FlexGrid>("MisMatches");
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, 1), "600");
    // With no candidate the suggestion column says "Non member", but the action stays empty until
    // the user picks one.
    EXPECT_EQ(grid->TextMatrix(1, 2), "Non member");
    EXPECT_EQ(grid->TextMatrix(1, 3), "");
    EXPECT_EQ(grid->TextMatrix(1, 4), "");
    // No suggestion menu for fewer than two candidates.
    rightClick(1, 2);
    EXPECT_EQ(script.pending(), 0u);
    script.expectPopup("mnuActions", "mnuNonMember");
    rightClick(1, 4);
    script.verify();
    EXPECT_TRUE(menuItem(form, "mnuNonMember")->Visible());
    EXPECT_TRUE(menuItem(form, "mnuKeepAsIs")->Visible());
    EXPECT_FALSE(menuItem(form, "mnuAccept")->Visible());
    EXPECT_FALSE(menuItem(form, "mnuSeeOthers")->Visible());
    // The picked action is shown in the cell and is carried out by the next OK.
    EXPECT_EQ(grid->TextMatrix(1, 4), "Non member");
    ok()->click();
    EXPECT_FALSE(form.isVisible());
    // "Non member" clears the number the member had.
    EXPECT_EQ(memberField(flo, "EBUNumber"), "");
}

TEST_F(frmEBUCheckTest, CancelOnTheFirstStepClosesWithoutDialling) {
    dz::outside::setDialerFactory([] { return std::make_unique<ScriptedDialer>(); });
    frmEBUCheck dialForm(db);
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ebucheck::kUserKey, "Last Connection", "Office");
    dialForm.Initialise(true);
    dialForm.Show();
    // A location is chosen, so OK would have dialled; this shows that Cancel does not.
    dialForm.control<ComboBox>("Locations")->setListIndex(1);
    dialForm.control<CommandButton>("Cancel")->click();
    EXPECT_FALSE(dialForm.isVisible());
    EXPECT_EQ(ScriptedDialer::dials, 0);
    // No connection was opened, so there is none to hang up.
    EXPECT_EQ(ScriptedDialer::hangUps, 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(frmEBUCheckTest, AFailedUpdateIsShownAndTheGridStays) {
    db.setCountyList("AB");
    // Ann has no number and matches entry 1001, so her row is set to "Accept" and the last OK has
    // an update to attempt.
    member("Ann", "Lee");
    form.Initialise(false);
    form.Show();
    ok()->click();
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 2);
    // SQLite runs this trigger before an update of Members and aborts the statement with the given
    // text, which the message box must then show.
    datatest::sqlExec(clubHost(), "CREATE TRIGGER refuse BEFORE UPDATE ON Members BEGIN SELECT RAISE(ABORT, "
                                  "'the file is read-only'); END");
    script.expectBox("Failed to update members", "the file is read-only", vbOK);
    ok()->click();
    script.verify();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CurrentStep(), 2);
    // The heading and Ann's row are still there, so her decision is not lost and OK can be tried
    // again.
    EXPECT_EQ(c<FlexGrid>("MisMatches")->Rows(), 2);
    EXPECT_NE(db.LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
}

TEST_F(frmEBUCheckTest, BackDuringTheChecksDownloadStopsItAndReturnsToTheCounties) {
    listed(77, "Earlier", "List");
    Reply slow = bytes(std::string(200000, 'x'));
    slow.trickleAfter = 1000;
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", slow);
    form.Initialise(false);
    form.Show();
    ok()->click();
    ASSERT_EQ(form.CurrentStep(), 1);
    QTimer watch;
    int okClicksIgnored = 0;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        // The bar becomes visible when the transfer starts. Until then this returns and the timer
        // fires again.
        if (!form.findChild<ProgressBar*>("TransferProgress")->isVisible()) return;
        watch.stop();
        ok()->click();   // waits: nothing happens
        // Still being on step 2 shows that the extra click on OK neither moved on nor closed the
        // window. The result is kept in a variable and checked after the download has ended.
        okClicksIgnored = form.CurrentStep() == 2 ? 1 : 0;
        // On this step the button goes back, and doing so stops the transfer.
        cancel()->click();
    });
    watch.start(0);
    script.expectBox("Cannot read EBU membership information", "Cancelled by user", vbOK);
    ok()->click();
    script.verify();
    EXPECT_EQ(okClicksIgnored, 1);
    EXPECT_EQ(form.CurrentStep(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"), "77");
    // A second try is not cancelled by the first one's request.
    serveArchive();
    // The club has no members in this test, so a complete download ends with nothing to compare.
    script.expectTitle("No mismatches", vbOK);
    ok()->click();
    script.verify();
    // The four served entries have replaced number 77, which had survived the cancelled attempt.
    EXPECT_EQ(q("SELECT count(*) FROM EBUMembershipList"), "4");
    EXPECT_FALSE(form.isVisible());
}

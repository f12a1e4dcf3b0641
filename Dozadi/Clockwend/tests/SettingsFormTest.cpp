/*
 * Drives the sound settings dialog through the main window and checks the three places where its
 * state shows: the dialog's controls, the main form's sound fields and the registry. A test seeds
 * registry values and files first, because start() loads the form and with it the stored settings.
 * openSounds() then runs the dialog modally, with a callback acting as the user, and the checks
 * after it see what OK or Cancel left behind. The script object answers message boxes and file
 * dialogs and keeps them for later checks.
 */
#include "ClockFixture.h"

#include "Clockwend/core/Globals.h"
#include "Clockwend/core/Sounds.h"
#include "platform/forms/Units.h"
#include "platform/registry/Registry.h"

using namespace clocktest;
using namespace dz::forms;
using dz::reg::HKEY_CURRENT_USER;

namespace {

const std::string Key(clockwend::TimerSettings);
const std::string Schemas(clockwend::SchemasKey);
// The order matters: box(i) takes an index into this list, so box(0) is the start sound, box(1)
// the one between boards and box(2) the one for moving.
const char* const Boxes[] = {"StartOfRound", "BetweenBoards", "TimeToMove", "TimeForArrow", "TimeForSkip",
                             "FinalWarning"};

class SettingsTest : public ClockTest {
protected:
    // The main form owns its settings dialog from construction on, so tests can read and type into
    // its controls without opening it.
    frmSettings& dialog() { return form->Settings(); }
    ComboBox* combo() { return dialog().control<ComboBox>("SoundSchema"); }
    TextBox* box(int i) { return dialog().control<TextBox>(Boxes[i]); }
    bool deleteEnabled() { return dialog().control<CommandButton>("DeleteSchema")->isEnabled(); }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int i = 0; i < combo()->ListCount(); ++i) out.push_back(combo()->List(i));
        return out;
    }
    // File > Sounds with the dialog driven by the callback.
    void openSounds(std::function<void(frmSettings&)> drive) {
        // The callback has to be registered before the click, since the click handler stays in the
        // modal Show until the dialog closes. What the callback captures by reference is therefore
        // still alive when it runs.
        script.onShowModal("frmSettings", [drive](Form& f) { drive(static_cast<frmSettings&>(f)); });
        menu("mnuFileSounds")->click();
    }
};

TEST_F(SettingsTest, NormalIsFilledAndEmptiedValuesComeBack) {
    // An empty stored value counts as lost for "Normal" and gets its default back, while the
    // user's own path in "Move" must survive.
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\Normal", "Hand", "");
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\Normal", "Move", "C:\\Mine\\gong.wav");
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\Club", "Round", "C:\\Club\\r.wav");
    start(at(19, 0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Normal", "Club"}));
    EXPECT_EQ(combo()->Text(), "Normal");
    EXPECT_FALSE(deleteEnabled());
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Schemas + "\\Normal", "Hand"), "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(box(1)->Text(), "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(box(2)->Text(), "C:\\Mine\\gong.wav");
    EXPECT_EQ(form->NextBoardSound, "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(form->TimeToMoveSound, "C:\\Mine\\gong.wav");
    EXPECT_EQ(form->FinalWarningSound, "C:\\windows\\Media\\ringin.wav");
}

TEST_F(SettingsTest, TypedNamesAreCleanedAndKnownSchemasLoad) {
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\ClubNight", "Round", "C:\\Club\\r.wav");
    start(at(19, 0));
    // Cleaning comes before the lookup: "Club/Night" loses its slash and only then matches the
    // stored "ClubNight".
    combo()->setText("Club/Night");
    EXPECT_EQ(combo()->Text(), "ClubNight");
    EXPECT_EQ(box(0)->Text(), "C:\\Club\\r.wav");  // loaded at once
    EXPECT_EQ(box(1)->Text(), "C:\\windows\\Media\\Ding.wav");  // missing values keep what was shown
    EXPECT_TRUE(deleteEnabled());
    combo()->setText("Two  blanks\there");
    EXPECT_EQ(combo()->Text(), "Two blanks here");
    EXPECT_FALSE(deleteEnabled());
    combo()->setText("a\\b*c?d");
    EXPECT_EQ(combo()->Text(), "abcd");
}

TEST_F(SettingsTest, DeleteRemovesASchemaButNeverNormal) {
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\Club", "Round", "C:\\Club\\r.wav");
    // The nested key makes the deletion remove a whole tree, not just a key with values.
    dz::reg::setString(HKEY_CURRENT_USER, Schemas + "\\Club\\Old", "x", "y");
    start(at(19, 0));
    combo()->setText("club");
    ASSERT_TRUE(deleteEnabled());
    dialog().control<CommandButton>("DeleteSchema")->click();
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, Schemas + "\\Club"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Normal"}));
    EXPECT_EQ(combo()->Text(), "Normal");
    EXPECT_EQ(box(0)->Text(), "C:\\windows\\Media\\Chimes.wav");
    EXPECT_FALSE(deleteEnabled());
    dialog().DeleteSchema_Click();  // even called directly, "Normal" stays
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, Schemas + "\\Normal"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Normal"}));
}

TEST_F(SettingsTest, OkSavesTheSchemaAndLeavesPlayListMode) {
    dz::fs::makeFolders("C:\\Lists");
    dz::fs::writeFile("C:\\Lists\\a.wav", "RIFF");
    dz::fs::writeFile("C:\\Lists\\l.txt", "a\r\n");
    start(at(19, 0));
    // Play-list mode has to be on before the dialog opens, or the later check that OK ends it
    // would prove nothing.
    ASSERT_TRUE(form->LoadPlayList("C:\\Lists\\l.txt"));
    bool idleWhileOpen = false;
    openSounds([&](frmSettings& d) {
        // Read inside the callback, because mnuFileSounds_Click clears the flag as soon as the
        // modal Show returns.
        idleWhileOpen = form->SettingsOpen;
        d.control<ComboBox>("SoundSchema")->setText("Club Night");
        d.control<TextBox>("StartOfRound")->setText("C:\\Lists\\a.wav");
        d.control<TextBox>("FinalWarning")->setText("");
        d.control<CommandButton>("OK")->click();
    });
    EXPECT_TRUE(idleWhileOpen);
    EXPECT_FALSE(form->SettingsOpen);
    EXPECT_FALSE(form->PlayListMode);
    EXPECT_EQ(form->Caption(), "Clockwend.  Sound Schema: Club Night");
    EXPECT_EQ(form->StartOfRoundSound, "C:\\Lists\\a.wav");
    EXPECT_EQ(form->FinalWarningSound, "");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Schema"), "Club Night");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Schemas + "\\Club Night", "Round"), "C:\\Lists\\a.wav");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Schemas + "\\Club Night", "Final Warning"), "");
    // Six values, one for each sound: the blanked final warning is stored as an empty string and
    // not left out, since a missing value would let a later load keep the sound shown before.
    EXPECT_EQ(dz::reg::valueNames(HKEY_CURRENT_USER, Schemas + "\\Club Night").size(), 6u);
    // Leaving play-list mode also clears its stored option bit, so the next start reads the
    // schema's sounds.
    EXPECT_EQ(clockwend::GetOptions() & clockwend::OptionPlayList, 0);
}

TEST_F(SettingsTest, MissingFilesAreAskedAbout) {
    start(at(19, 0));
    // the Normal sounds exist in this prefix; one missing and one numbered
    const std::string question =
        "One or more of your selected sound files does not exist.  Non existent files are highlighted in pink."
        "\r\n\r\nNote: where you have used ?r? or ?b? to represent round or board number, I have only checked for "
        "round=1, board=1.\r\n\r\nIf you would like to continue anyway, press OK.  To fix the missing files, click "
        "Cancel";
    script.expectBox("Not all files found", question, vbCancel);
    openSounds([&](frmSettings& d) {
        d.control<TextBox>("BetweenBoards")->setText("C:\\Sounds\\gone.wav");
        // The placeholder is tried as round 1 only, giving "round1.wav", which is not there; its
        // presence also adds the note to the question.
        d.control<TextBox>("TimeToMove")->setText("C:\\Sounds\\round?r?");
        d.control<CommandButton>("OK")->click();
        // Cancel leaves the dialog open, the missing boxes pink
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(backColor(d.control<TextBox>("BetweenBoards")), RGB(255, 192, 192));
        EXPECT_EQ(backColor(d.control<TextBox>("StartOfRound")), vbWhite);
        d.control<CommandButton>("Cancel")->click();
    });
    EXPECT_TRUE(dialog().Cancelled);
    // Cancel keeps the main form's sounds as they were, although the boxes hold on to the typed
    // text for the next opening.
    EXPECT_EQ(form->NextBoardSound, "C:\\windows\\Media\\Ding.wav");
    // opened again, the boxes show what was typed; OK keeps the missing file
    script.expectTitle("Not all files found", vbOK);
    openSounds([&](frmSettings& d) {
        EXPECT_EQ(d.control<TextBox>("BetweenBoards")->Text(), "C:\\Sounds\\gone.wav");
        d.control<CommandButton>("OK")->click();
    });
    EXPECT_EQ(form->NextBoardSound, "C:\\Sounds\\gone.wav");
    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[1].text, question);
}

TEST_F(SettingsTest, BrowseAndPlay) {
    start(at(19, 0));
    dz::fs::makeFolders("C:\\Sounds");
    dz::fs::writeFile("C:\\Sounds\\bell.wav", "RIFF");
    // The answers are used up in order: the first browse picks the bell, the second is cancelled,
    // and the one message box belongs to the missing skip sound.
    script.expectOpen("C:\\Sounds\\bell.wav", "Select sound file");
    script.expectCancel(DialogKind::Open, "Select sound file");
    script.expectBox("Sound file not found", "Sound file C:\\Sounds\\gone.wav not found.", vbOK);
    openSounds([&](frmSettings& d) {
        d.control<CommandButton>("BoardBrowse")->click();
        EXPECT_EQ(d.control<TextBox>("BetweenBoards")->Text(), "C:\\Sounds\\bell.wav");
        d.control<CommandButton>("MoveBrowse")->click();  // cancelled: nothing changes
        d.control<CommandButton>("PlayBoard")->click();
        d.control<TextBox>("TimeToMove")->setText("C:\\Sounds\\round?r?");
        d.control<CommandButton>("PlayMove")->click();  // no numbered file: nothing, and no word
        d.control<TextBox>("TimeForSkip")->setText("C:\\Sounds\\gone.wav");
        d.control<CommandButton>("PlaySkip")->click();
        d.control<TextBox>("FinalWarning")->setText("");
        d.control<CommandButton>("PlayFinalWarning")->click();  // blank: nothing
        d.control<CommandButton>("Cancel")->click();
    });
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[0].filter, "Audio Files (*.wav;*.mid)|*.wav;*.mid|All Files (*.*)|*.*");
    EXPECT_EQ(script.dialogs()[0].initDir, "C:\\windows\\Media");
    // The second browse starts in the folder of the first pick, trailing backslash included. That
    // folder is stored at once, so it outlives the Cancel that ends the dialog.
    EXPECT_EQ(script.dialogs()[1].initDir, "C:\\Sounds\\");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Sounds"), "C:\\Sounds\\");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, "C:\\Sounds\\bell.wav");
    EXPECT_TRUE(form->PlayListMode == false);
}

TEST_F(SettingsTest, StoredSchemaNamesNeverLeaveTheSchemasKey) {
    // Followed as path steps from the schemas key, this name would climb two levels and come back
    // down into a key named Clockwend; the "Round" value set next would show if that happened.
    // Instead the default start sound is loaded and, on OK, the name loses its backslashes and is
    // saved as "....Clockwend" under the schemas key.
    dz::reg::setString(HKEY_CURRENT_USER, Key, "Schema", "..\\..\\Clockwend");
    dz::reg::setString(HKEY_CURRENT_USER, Key, "Round", "C:\\Elsewhere\\x.wav");
    start(at(19, 0));
    EXPECT_EQ(form->StartOfRoundSound, "C:\\windows\\Media\\Chimes.wav");
    openSounds([&](frmSettings& d) { d.control<CommandButton>("OK")->click(); });
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Round"), "C:\\Elsewhere\\x.wav");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, Schemas + "\\....Clockwend"));
    // a blank name keeps its sounds under "Normal"
    openSounds([&](frmSettings& d) {
        d.control<ComboBox>("SoundSchema")->setText("  ");
        d.control<TextBox>("StartOfRound")->setText("");
        d.control<CommandButton>("OK")->click();
    });
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Schema"), "Normal");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Schemas + "\\Normal", "Round"), "");
    // A blank name joined to the schemas key would give that key itself, so values found here
    // would mean the blank had not been replaced by "Normal".
    EXPECT_EQ(dz::reg::valueNames(HKEY_CURRENT_USER, Schemas).size(), 0u);
}

TEST_F(SettingsTest, Screenshot) {
    start(at(19, 0));
    dialog().Show();
    ASSERT_FALSE(dz::forms::testing::saveScreenshot(&dialog(), "Clockwend/frmSettings").empty());
    dialog().Hide();
}

} // namespace

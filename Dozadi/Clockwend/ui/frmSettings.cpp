/*
 * Lets the user edit the six sound file names of a named schema and keeps each schema in the
 * registry. Form_Load fills the schema list, loads the stored schema into the boxes and hands the
 * sounds to the main window, so they are set before OK is ever pressed. Picking or typing a listed
 * name reloads the boxes; OK_Click checks them, passes them on and saves them, while Cancel_Click
 * only hides the dialog. The changing_ flag keeps the code's own edits of the combo box from being
 * handled as typing.
 */
#include "Clockwend/ui/frmSettings.h"

#include "Clockwend/core/Globals.h"
#include "Clockwend/ui/frmMain.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"
#include "shared/LegacySettingsStore.h"

using namespace dz::forms;
using namespace clockwend;
namespace LS = LegacySettingsStore;

namespace {

// Marks a box whose sound file was not found.
constexpr std::int32_t Pink = RGB(255, 192, 192);

Label* label(Form& f, const char* name, const char* caption, QWidget* parent, int left, int top, int width,
             int height = 255) {
    auto* l = f.addControl<Label>(name, parent);
    // Shows an ampersand in a caption as it stands instead of underlining the next letter.
    l->setUseMnemonic(false);
    l->setCaption(caption);
    Move(l, left, top, width, height);
    return l;
}

// Entry i belongs to SoundSlots()[i] and boxes_[i], here and in PlayNames, so all of these must
// keep the same order.
const char* const BrowseNames[] = {"StartBrowse", "BoardBrowse", "MoveBrowse",
                                   "BrowseArrow", "BrowseSkip",  "BrowseFinalWarning"};
const char* const PlayNames[] = {"PlayRound", "PlayBoard", "PlayMove", "PlayArrow", "PlaySkip", "PlayFinalWarning"};

// Until BrowseForSound has stored a folder, the Media folder below the Windows folder is the
// starting point.
std::string soundsFolder() {
    return LS::GetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Sounds", JoinPath(WindowsFolder(), "Media", "\\"));
}

} // namespace

frmSettings::frmSettings(frmMain& main) : Form("frmSettings"), main_(main) {
    setCaption("Settings");
    // CustomizeWindowHint drops the default title bar buttons, leaving just the title and the
    // close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    label(*this, "lSchema", "Sound schema:", nullptr, 120, 165, 1500);
    SoundSchema = addControl<ComboBox>("SoundSchema", nullptr, vbComboDropdown);
    Move(SoundSchema, 1680, 120, 3600, 330);
    DeleteSchema = addControl<CommandButton>("DeleteSchema");
    DeleteSchema->setCaption("Delete");
    Move(DeleteSchema, 5400, 105, 1000, 360);

    auto* frame = addControl<Frame>("Frame1");
    frame->setCaption("Sounds to Play (leave blank any boxes if you don't want to play a sound in that situation).");
    Move(frame, 120, 600, 9000, 4500);
    for (int i = 0; i < 6; ++i) {
        const SoundSlot& slot = SoundSlots()[static_cast<std::size_t>(i)];
        // Rows are 690 apart. The last, i = 5, starts at 3810, so its box runs from 4080 to 4410
        // and still fits the frame's height of 4500.
        const int top = 360 + i * 690;
        label(*this, (std::string("lbl") + slot.box).c_str(), slot.label, frame, 120, top, 6000);
        auto* box = addControl<TextBox>(slot.box, frame);
        Move(box, 120, top + 270, 6600, 330);
        boxes_[static_cast<std::size_t>(i)] = box;
        auto* browse = addControl<CommandButton>(BrowseNames[i], frame);
        browse->setCaption("Browse");
        Move(browse, 6840, top + 255, 960, 360);
        auto* play = addControl<CommandButton>(PlayNames[i], frame);
        play->setCaption("Play");
        Move(play, 7920, top + 255, 960, 360);
        // The pointer is captured by value because the variable box ends with each pass of the
        // loop.
        connect(browse, &CommandButton::Click, this, [this, box] { BrowseForSound(*box); });
        // Tries out what the box holds now, saved or not, as round 1 and board 1.
        connect(play, &CommandButton::Click, this, [this, box] { main_.PlaySound(box->Text(), 1, 1, true); });
    }
    label(*this, "lNotes", "Notes:", nullptr, 120, 5220, 1000);
    label(*this, "lNote1", "Include ?r? in file name for round number (1 to n) or ?b? for board number (1 to n).",
          nullptr, 240, 5490, 8800);
    label(*this, "lNote2", "Start of round sound, board number = 1", nullptr, 240, 5760, 8800);
    label(*this, "lNote3", "End of round sound, round number = round ending, board no = boards/round + 1", nullptr,
          240, 6030, 8800);

    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    Move(ok, 6840, 6480, 1080, 390);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    Move(cancel, 8040, 6480, 1080, 390);
    setClientSize(9300, 7020);

    connect(SoundSchema, &ComboBox::Change, this, [this] { SoundSchema_Change(); });
    connect(SoundSchema, &ComboBox::Click, this, [this] { SoundSchema_Click(); });
    connect(DeleteSchema, &CommandButton::Click, this, [this] { DeleteSchema_Click(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(boxes_[0], &TextBox::Change, this, [this] { StartOfRound_Change(); });
}

// Array index i is box i; FromArray and ToArray must agree on that order or sounds would change
// places.
SoundSet frmSettings::BoxSounds() const {
    std::array<std::string, 6> v;
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = boxes_[i]->Text();
    return FromArray(v);
}

void frmSettings::setBoxSounds(const SoundSet& sounds) {
    const std::array<std::string, 6> v = ToArray(sounds);
    for (std::size_t i = 0; i < v.size(); ++i) boxes_[i]->setText(v[i]);
}

void frmSettings::PassSoundsToMain() {
    const SoundSet s = BoxSounds();
    main_.StartOfRoundSound = s.StartOfRound;
    main_.NextBoardSound = s.NextBoard;
    main_.TimeToMoveSound = s.TimeToMove;
    main_.TimeForArrowSound = s.TimeForArrow;
    main_.TimeForSkipSound = s.TimeForSkip;
    main_.FinalWarningSound = s.FinalWarning;
}

void frmSettings::Form_Load() {
    changing_ = true;
    SoundSchema->Clear();
    SoundSchema->AddItem("Normal");
    const std::vector<std::string> schemas = LS::EnumRegSubkeys(LS::HKEY_CURRENT_USER, SchemasKey, "");
    // Entry 0 of the result is passed over, and an empty result is harmless. Names that yield no
    // key are left out of the list.
    for (std::size_t i = 1; i < schemas.size(); ++i)
        if (SchemaKeyOf(schemas[i])) AddSchemaName(schemas[i]);
    changing_ = false;
    // The boxes must be filled before LoadSchemaSounds runs, because it hands their present
    // contents to the core loader.
    setBoxSounds(NormalDefaults());
    EnsureNormalDefaults();
    // A stored name is cleaned as a typed one is, so that it names a key
    // below the schemas' key.
    SchemaName = CleanSchemaName(LS::GetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Schema", "Normal"));
    // From here on the name has a key, so LoadSchemaSounds does not return early.
    if (!SchemaKeyOf(SchemaName)) SchemaName = "Normal";
    LoadSchemaSounds(SchemaName);
    SelectSchemaName(SchemaName);
    UpdateDeleteButton();
    PassSoundsToMain();
}

void frmSettings::Form_QueryUnload(int& cancel, int unloadMode) {
    // Closing the window is Cancel: the dialog stays loaded for the run.
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}

// Returns the first match, or -1 when the name is not listed.
int frmSettings::FindSchemaIndex(const std::string& name) const {
    for (int i = 0; i < SoundSchema->ListCount(); ++i)
        if (dz::rt::textEqual(SoundSchema->List(i), name)) return i;
    return -1;
}

void frmSettings::AddSchemaName(const std::string& name) {
    if (FindSchemaIndex(name) < 0) SoundSchema->AddItem(name);
}

// Adds the name first, so the index looked up next exists. If that entry is already selected, the
// click handler is called directly, so the sounds are reloaded even though the index does not
// change.
void frmSettings::SelectSchemaName(const std::string& name) {
    AddSchemaName(name);
    const int index = FindSchemaIndex(name);
    if (SoundSchema->ListIndex() == index) {
        SoundSchema_Click();
        return;
    }
    SoundSchema->setListIndex(index);
}

// A name without a key leaves both the boxes and SchemaKey as they were.
void frmSettings::LoadSchemaSounds(const std::string& name) {
    const std::optional<std::string> key = SchemaKeyOf(name);
    if (!key) return;
    SchemaKey = *key;
    // The clockwend:: prefix is needed: inside the class the plain name finds this member, not the
    // core function.
    setBoxSounds(clockwend::LoadSchemaSounds(name, BoxSounds()));
}

void frmSettings::SoundSchema_Click() {
    const int index = SoundSchema->ListIndex();
    // The index is negative while the text matches no selected entry; the boxes then keep their
    // contents, so they can be saved under a new name.
    if (index >= 0) LoadSchemaSounds(SoundSchema->List(index));
    UpdateDeleteButton();
}

void frmSettings::UpdateDeleteButton() {
    const std::string text = SoundSchema->Text();
    DeleteSchema->setEnabled(FindSchemaIndex(text) >= 0 && !dz::rt::textEqual(text, "Normal"));
}

void frmSettings::SoundSchema_Change() {
    if (changing_) return;
    // setText and the selection below can raise Change again; the flag makes that nested call
    // return at once.
    changing_ = true;
    const std::string text = SoundSchema->Text();
    const std::string cleaned = CleanSchemaName(text);
    if (cleaned != text) SoundSchema->setText(cleaned);
    if (FindSchemaIndex(cleaned) >= 0) SelectSchemaName(cleaned);
    UpdateDeleteButton();
    changing_ = false;
}

// Deletes the list entry and the registry key at once, without waiting for OK, then falls back to
// "Normal".
void frmSettings::DeleteSchema_Click() {
    const std::string name = SoundSchema->Text();
    if (dz::rt::textEqual(dz::rt::Trim(name), "Normal")) return;  // "Normal" always stays
    changing_ = true;
    const int index = FindSchemaIndex(name);
    if (index >= 0) SoundSchema->RemoveItem(index);
    changing_ = false;
    // A name that yields no key deletes nothing in the registry.
    if (const std::optional<std::string> key = SchemaKeyOf(name))
        DeleteRegKeyTree(LS::HKEY_CURRENT_USER, *key);
    SchemaName = "Normal";
    LoadSchemaSounds("Normal");
    changing_ = true;
    SelectSchemaName("Normal");
    changing_ = false;
    UpdateDeleteButton();
}

// Only ever clears allFound and sets numbered, so one pair of flags gathers the result over all
// six boxes. A blank box counts as found. A numbered name is tested for round 1 and board 1 only:
// with "end?r?.wav", a missing file for round 2 goes unnoticed here.
void frmSettings::CheckSoundBox(TextBox& box, bool& allFound, bool& numbered) {
    const std::string text = box.Text();
    if (dz::rt::InStr(text, "?r?", true) > 0 || dz::rt::InStr(text, "?b?", true) > 0) numbered = true;
    std::string resolved;
    if (text.empty() || NumberedSoundFileExists(text, 1, 1, resolved)) {
        setBackColor(&box, vbWhite);
    } else {
        setBackColor(&box, Pink);
        allFound = false;
    }
}

void frmSettings::OK_Click() {
    bool allFound = true;
    bool numbered = false;
    // All boxes are checked before the question is asked, so every missing file is already pink.
    // Choosing Cancel there leaves the dialog open with nothing passed on or saved.
    for (TextBox* box : boxes_) CheckSoundBox(*box, allFound, numbered);
    if (!allFound && MsgBox(NotAllFoundMessage(numbered), vbOKCancel + vbExclamation, "Not all files found") == vbCancel)
        return;
    PassSoundsToMain();
    // A blank name cannot be a key of its own: the sounds go to "Normal".
    SchemaName = SchemaKeyOf(SoundSchema->Text()) ? SoundSchema->Text() : "Normal";
    LS::SetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Schema", SchemaName);
    changing_ = true;
    AddSchemaName(SchemaName);
    changing_ = false;
    UpdateDeleteButton();
    // The dereference relies on the choice above: SchemaName is either a text that has a key or
    // "Normal".
    SchemaKey = *SchemaKeyOf(SchemaName);
    SaveSchemaSounds(SchemaName, BoxSounds());
    Hide();
}

// The main window keeps its sounds, as they are copied to it only by Form_Load and OK_Click.
void frmSettings::Cancel_Click() {
    Cancelled = true;
    Hide();
}

void frmSettings::StartOfRound_Change() { setBackColor(boxes_[0], vbWhite); }

void frmSettings::BrowseForSound(TextBox& box) {
    // With CancelError off, a cancelled dialog is reported through Cancelled() and not as an
    // error.
    cDlg.CancelError = false;
    cDlg.InitDir = soundsFolder();
    cDlg.DialogTitle = "Select sound file";
    cDlg.Filter = "Audio Files (*.wav;*.mid)|*.wav;*.mid|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    // Cleared so that a name left from an earlier pick cannot pass for a new one.
    cDlg.FileName = "";
    cDlg.ShowOpen();
    if (cDlg.Cancelled() || cDlg.FileName.empty()) return;
    box.setText(cDlg.FileName);
    // Remembers the folder for the next browse, whichever box that is for; soundsFolder reads it
    // back.
    LS::SetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Sounds", FolderPart(cDlg.FileName));
}

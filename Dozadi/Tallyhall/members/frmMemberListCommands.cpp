// The main window's commands: the dialogs it opens (made on first use), the
// reports, EBU and master-point tools, archive, restore and synchronise, the
// member pop-up's commands and help.
#include "Tallyhall/members/frmMemberList.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/ebu/EBUNumbers.h"
#include "Tallyhall/ebu/frmImportCsv.h"
#include "Tallyhall/ebu/frmEBUCheck.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/ArchiveLogic.h"
#include "Tallyhall/members/MemberCommands.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"
#include "Tallyhall/masterpoints/frmRetrieveMP.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/members/frmCalendar.h"
#include "Tallyhall/members/frmChangeDatabase.h"
#include "Tallyhall/members/frmClubName.h"
#include "Tallyhall/members/frmOptions.h"
#include "Tallyhall/members/frmMember.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/members/frmPolicies.h"
#include "Tallyhall/members/frmSynchOptions.h"
#include "platform/forms/CommonDialog.h"
#include "Tallyhall/reports/BBOList.h"
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/frmReportFooter.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "shared/forms/OpenPage.h"
#include "shared/BridgeShares.h"
#include "shared/forms/frmAbout.h"

using namespace dz::forms;
using BridgeShares::AppendToPath;

namespace {
constexpr const char* kCrLf = "\r\n";
}

// ---- commands -------------------------------------------------------------------------

frmChangeDatabase& frmMemberList::changeDatabase() {
    // The dialogs are made on first use and then kept as long as the window lives. A kept dialog
    // still holds what its last use left in it, which is why the commands prepare it again before
    // showing it.
    if (!changeDatabase_) changeDatabase_ = std::make_unique<frmChangeDatabase>();
    return *changeDatabase_;
}

frmClubName& frmMemberList::clubName() {
    if (!clubName_) clubName_ = std::make_unique<frmClubName>();
    return *clubName_;
}

frmOptions& frmMemberList::options() {
    if (!options_) {
        options_ = std::make_unique<frmOptions>();
        // Lets the options dialog change the colour in this window without knowing its class. The
        // callback is set together with the creation, so each options dialog has it before anyone
        // can show it. It holds a plain this, which is good because the window owns the dialog.
        options_->SetRetiredColour = [this](std::int32_t colour, const std::string& name) {
            SetRetiredColour(colour, name);
        };
    }
    return *options_;
}

frmPolicies& frmMemberList::policies() {
    if (!policies_) policies_ = std::make_unique<frmPolicies>();
    return *policies_;
}

frmReportFooter& frmMemberList::reportFooter() {
    if (!reportFooter_) reportFooter_ = std::make_unique<frmReportFooter>();
    return *reportFooter_;
}

frmReport& frmMemberList::report() {
    if (!report_) {
        report_ = std::make_unique<frmReport>();
        // The report gets a calendar of its own, apart from the one pickDateFor uses, and it is
        // shown modal over the report window instead of the main one.
        report_->ShowCalendar = [this](Label* target, std::string_view caption) {
            if (!reportCalendar_) reportCalendar_ = std::make_unique<frmCalendar>();
            reportCalendar_->Initialise(target, caption, false, kNoDate);
            reportCalendar_->Show(vbModal, report_.get());
        };
    }
    return *report_;
}

// The five report commands differ in these arguments alone. The two master-point reports ask for a
// date range; the others hand over a null pointer.
void frmMemberList::openReport(const char* fileName, const char* reportType, bool withDateRange) {
    frmReport& dialog = report();
    dialog.Load();
    // The range is a local whose address goes to the dialog. That holds because Show is modal: the
    // range lives until the dialog has closed.
    cDateRange range;
    dialog.Initialise(fileName, reportType, "", withDateRange ? &range : nullptr, -1);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuChooseDatabase_Click() {
    frmChangeDatabase& dialog = changeDatabase();
    dialog.Load();
    dialog.Initialise();
    dialog.Show(vbModal, this);
    // Cancel leaves policies, caption and list as they were.
    if (dialog.Cancelled) return;
    // Another club's database: its own policies and name from now on, so that
    // nothing of the previous club is written into it.
    g_cPolicies = std::make_unique<cPolicies>(g_cDatabase.get());
    try {
        g_cPolicies->Read();
    } catch (const dz::com::Error&) {
        // reported when the list is filled
    }
    UpdateCaption();
    RefreshMemberList();
}

void frmMemberList::mnuViewDBFile_Click() {
    MsgBox(g_cDatabase->DatabaseFilePath(), vbInformation, "Database File Name");
}

// The club dialog and the policies dialog take turns. When the club dialog closes with
// ShowPolicies set, the policies are shown and the club dialog comes back; when it closes without
// it, the loop ends.
void frmMemberList::mnuViewClubname_Click() {
    frmClubName& dialog = clubName();
    dialog.Load();
    // Initialise stands outside the loop, so coming back from the policies does not prepare the
    // club dialog afresh.
    dialog.Initialise();
    for (;;) {
        // Cleared on each round. Left set from the round before, it would open the policies again
        // however the club dialog was closed.
        dialog.ShowPolicies = false;
        dialog.Show(vbModal, this);
        if (!dialog.ShowPolicies) break;
        frmPolicies& payment = policies();
        payment.Load();
        payment.Initialise();
        payment.Show(vbModal, this);
    }
    UpdateCaption();
}

// The calendar and the member chooser the competition windows open, modal
// over the window that asks.
void frmMemberList::pickDateFor(Label* target, std::string_view caption, Form& owner) {
    // One calendar serves the competitions and the master-points windows, so target and caption
    // are set anew for each call. The owner is the asking window, which keeps the calendar modal
    // over that window and not over this one.
    if (!calendar_) calendar_ = std::make_unique<frmCalendar>();
    calendar_->Load();
    calendar_->Initialise(target, caption, false, kNoDate);
    calendar_->Show(vbModal, &owner);
}

// Returns the choice after the modal Show has come back. target may be null, as masterPoints()
// passes it when it wants just the returned number.
std::int32_t frmMemberList::chooseMemberFor(Label* target, std::string_view caption, Form& owner) {
    if (!memberChooser_) memberChooser_ = std::make_unique<frmChooseMember>();
    memberChooser_->Load();
    memberChooser_->Initialise(target, caption);
    memberChooser_->Show(vbModal, &owner);
    return memberChooser_->SelectedMember;
}

frmCompetitions& frmMemberList::competitions() {
    if (!competitions_) {
        competitions_ = std::make_unique<frmCompetitions>();
        // The window asks for dates and members through these callbacks, so the two helper dialogs
        // stay owned here and are shared with the awards browser.
        competitions_->PickDate = [this](Label* target, Form& owner) {
            pickDateFor(target, "Competition Date", owner);
        };
        competitions_->ChooseMemberInto = [this](Label* target, Form& owner) {
            return chooseMemberFor(target, "Select member for Master Points", owner);
        };
    }
    return *competitions_;
}

frmMasterPoints& frmMemberList::masterPoints() {
    if (!masterPoints_) {
        masterPoints_ = std::make_unique<frmMasterPoints>();
        masterPoints_->PickDate = [this](Label* target, std::string_view caption, Form& owner) {
            pickDateFor(target, caption, owner);
        };
        // Here no label is to be filled, hence the null target; the caller works with the returned
        // member number. The caption comes from the browser too, unlike in competitions(), where
        // it is fixed.
        masterPoints_->ChooseMember = [this](std::string_view caption, Form& owner) {
            return chooseMemberFor(nullptr, caption, owner);
        };
    }
    return *masterPoints_;
}

// The awards browser is modal and owned by this window.
void frmMemberList::ShowMasterPoints(std::int32_t member, bool onlyUncredited) {
    frmMasterPoints& dialog = masterPoints();
    // Run at each opening, since the browser is kept and may last have been set up for another
    // member or for uncredited awards alone.
    dialog.Initialise(member, onlyUncredited);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuPlayerMP_Click() {
    // The member is the row under the last right click, not the selected one. An index below zero
    // means there is no such row, and the command does nothing.
    const int context = list_->ContextIndex();
    if (context >= 0) ShowMasterPoints(list_->ItemData(context), false);
}

// The list is modeless and has no owner: it stays open beside the members.
void frmMemberList::mnuViewCompetitions_Click() {
    frmCompetitions& list = competitions();
    list.Load();
    // The window is kept between openings, so its rows are read again each time. The modeless Show
    // returns at once and the main window stays usable.
    list.Populate();
    list.Show(vbModeless);
}

void frmMemberList::mnuRepBBO_Click() { WriteBBOList(AppendToPath(ReportFolder, "BBO.txt")); }

void frmMemberList::mnuStandardFooter_Click() {
    frmReportFooter& dialog = reportFooter();
    dialog.Load();
    dialog.Initialise();
    dialog.Show(vbModal, this);
}

// The wizard is tied to one database object by reference. Comparing addresses shows whether that
// object is still the current one; a wizard kept beyond it would refer to a destroyed object.
frmEBUCheck& frmMemberList::ebuCheck() {
    // Made again should the program's database object have been replaced.
    if (!ebuCheck_ || &ebuCheck_->database() != g_cDatabase.get())
        ebuCheck_ = std::make_unique<frmEBUCheck>(*g_cDatabase);
    return *ebuCheck_;
}

frmImportCsv& frmMemberList::importCsv() {
    if (!importCsv_) importCsv_ = std::make_unique<frmImportCsv>();
    return *importCsv_;
}

// Uses the same wizard as the membership check; the true passed to Initialise is what makes it the
// download.
void frmMemberList::mnuDownloadEBU_Click() {
    frmEBUCheck& wizard = ebuCheck();
    wizard.Load();
    wizard.Initialise(true);
    wizard.Show(vbModal, this);
}

void frmMemberList::mnuCheckEBUMembership_Click() {
    // Leading zeros go first, so that the wizard starts from numbers in their short form: 00123
    // has become 123 by then.
    TrimEBUNumberZeros(*g_cDatabase);
    frmEBUCheck& wizard = ebuCheck();
    wizard.Load();
    wizard.Initialise(false);
    wizard.Show(vbModal, this);
    // Refilled however the wizard ended, as the trimming above has already touched the members.
    RefreshMemberList();
}

void frmMemberList::mnu_ToolsResetSn_Click() {
    if (!resetMpNo_) resetMpNo_ = std::make_unique<frmResetMpNo>();
    resetMpNo_->Initialise();
    resetMpNo_->Show(vbModal, this);
}

void frmMemberList::mnuIssueMPs_Click() {
    if (!issueMPs_) issueMPs_ = std::make_unique<frmIssueMasterPoints>();
    // The issue command is handed the whole membership check as a callback, so running it from
    // there also trims the zeros and refills the list, just as the menu item does.
    IssueMasterPointsCommand(*issueMPs_, this, [this] { mnuCheckEBUMembership_Click(); });
}

void frmMemberList::mnuRetrieve_Click() {
    if (!retrieveMP_) retrieveMP_ = std::make_unique<frmRetrieveMP>();
    retrieveMP_->Initialise();
    retrieveMP_->Show(vbModal, this);
}

void frmMemberList::mnuTrimZerosOffEBU_Click() {
    TrimEBUNumberZeros(*g_cDatabase);
    MsgBox("Leading zeroes stripped OK", vbInformation, "Completed");
}

void frmMemberList::mnuToolsOptions_Click() {
    frmOptions& dialog = options();
    dialog.Load();
    // Starts the dialog from the colour now on the prompt and the name kept beside it, not from
    // the stored setting. A new choice comes back through the SetRetiredColour callback, so
    // nothing is read from the dialog after Show.
    dialog.Initialise(foreColor(control<Label>("RetiredPrompt")), retiredColourName_);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuSendEmail_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    // The address is read again by member number, since the menu keeps a caption and no address.
    OpenPage("mailto:" + MemberEmail(list_->ItemData(context)));
}

// ---- archive, restore and synchronise ------------------------------------------------

namespace {
// The archive file chosen in a file dialog, or "" on Cancel.
std::string chooseArchive(bool save, bool forArchive, const char* title) {
    // The two flags are separate: save picks the kind of dialog, forArchive the suggested folder,
    // name and filter.
    const ArchiveDialogSetup setup = ArchiveDialogFor(DefaultArchivePath(), forArchive);
    CommonDialog dialog;
    // Makes Cancel arrive as an error. FileName is filled with a suggestion before the dialog
    // opens, so without this a cancelled dialog would return that suggestion as if it had been
    // chosen.
    dialog.CancelError = true;
    dialog.InitDir = setup.initDir;
    dialog.FileName = setup.fileName;
    dialog.DialogTitle = title;
    dialog.Filter = kArchiveFilter;
    dialog.FilterIndex = setup.filterIndex;
    dialog.DefaultExt = setup.defaultExt;
    try {
        if (save) dialog.ShowSave();
        else dialog.ShowOpen();
    } catch (const dz::com::Error& e) {
        // Cancel alone becomes the empty path; other errors go on to the caller.
        if (e.number() == cdlCancel) return "";
        throw;
    }
    return dialog.FileName;
}
} // namespace

frmSynchOptions& frmMemberList::synchOptions() {
    if (!synchOptions_) synchOptions_ = std::make_unique<frmSynchOptions>();
    return *synchOptions_;
}

void frmMemberList::mnuFileArchive_Click() {
    const std::string path = chooseArchive(true, true, "Select Archive File");
    if (!path.empty()) ArchiveDatabase(path);
}

void frmMemberList::mnuFileRestore_Click() {
    const std::string path = chooseArchive(false, false, "Select database archive");
    // The order of the test matters: with an empty path RestoreDatabase is not called at all.
    // After a restore the club's name and its members may both be different, so caption and list
    // are renewed.
    if (path.empty() || !RestoreDatabase(path)) return;
    UpdateCaption();
    RefreshMemberList();
}

void frmMemberList::mnuFileSynchronise_Click() {
    const std::string path = chooseArchive(false, false, "Select Archive for Synchonising");
    if (path.empty()) return;
    // Tested before the options are asked for, so the user does not fill them in for a file that
    // cannot be used.
    if (IsTheDatabaseItself(path)) {
        MsgBox("You cannot synchronise the database with itself.", vbExclamation, "Illegal Archive Selected");
        return;
    }
    frmSynchOptions& options = synchOptions();
    options.Load();
    // Set before showing, so that the dialog has to clear it to go on; closing the window in any
    // other way counts as Cancel. Within this function the local hides the method options().
    options.Cancelled = true;
    options.Show(vbModal, this);
    if (options.Cancelled) return;
    // The path is remembered once the options are confirmed and before the work starts, so it is
    // kept even if synchronising fails. The list is refilled when SynchroniseDatabase returns
    // true.
    StoreLastArchive(path);
    if (SynchroniseDatabase(path, options.UpdateExisting(), options.RetireMissing())) RefreshMemberList();
}

// ---- member commands -------------------------------------------------------------

frmMember& frmMemberList::member() {
    if (!member_) member_ = std::make_unique<frmMember>();
    return *member_;
}

// Serves new and existing members alike. The sort and retired settings of the main window are
// copied in before Initialise, so that they are in place while it prepares the dialog. If that
// returns false or fails, nothing is shown.
void frmMemberList::ShowMember(std::int32_t number) {
    frmMember& dialog = member();
    dialog.Load();
    dialog.SortByFirstName = control<OptionButton>("SortByFirstName")->Value();
    dialog.IncludeRetired = control<CheckBox>("IncludeInactive")->Value() == vbChecked;
    bool ready = false;
    try {
        ready = dialog.Initialise(number);
    } catch (const dz::com::Error&) {
        ready = false; // the dialog could not be prepared: nothing is shown
    }
    if (!ready) return;
    dialog.Show(vbModal, this);
    if (!dialog.Cancelled) RefreshMemberList();
}

void frmMemberList::mnuViewMember_Click() {
    const int context = list_->ContextIndex();
    if (context >= 0) ShowMember(list_->ItemData(context));
}

void frmMemberList::mnuRetireMember_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    // The member number is taken from the row before the command runs; rows are rebuilt by the
    // refill, while the number stays the member's own.
    const std::int32_t number = list_->ItemData(context);
    if (RunMemberCommand([&] { RetireMember(*g_cDatabase, number); })) RefreshMemberList();
}

void frmMemberList::mnuRecover_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    const std::int32_t number = list_->ItemData(context);
    // The counterpart of retiring: the list is refilled here too when RunMemberCommand reports
    // true, so that the row's retired mark is worked out again.
    if (RunMemberCommand([&] { RecoverMember(*g_cDatabase, number); })) RefreshMemberList();
}

void frmMemberList::mnuFloatPermanentDelete_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    const std::int32_t number = list_->ItemData(context);
    const std::string name = list_->ItemText(context);
    // The list follows this flag and not the result of RunMemberCommand, because the command can
    // finish without having deleted anyone. It starts as false, so a deletion cut short by an
    // error does not refill the list either.
    bool deleted = false;
    RunMemberCommand([&] { deleted = PermanentlyDeleteMember(*g_cDatabase, number, name); });
    if (deleted) RefreshMemberList();
}

void frmMemberList::mnuMakePairing_Click() {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    // Pairing needs both rows: the selected member and the one under the mouse. If either is
    // missing, nothing happens.
    if (context < 0 || selected < 0) return;
    // The partnerships window is made if need be and its rows are read again, but it is not shown.
    // If it is already open, the new pair appears there at once.
    if (PartnerMembers(*g_cDatabase, list_->ItemData(selected), list_->ItemData(context))) partnerships().RefreshList();
}

frmPartnerships& frmMemberList::partnerships() {
    if (!partnerships_) partnerships_ = std::make_unique<frmPartnerships>();
    return *partnerships_;
}

void frmMemberList::mnuViewPartners_Click() {
    frmPartnerships& window = partnerships();
    window.RefreshList();
    // Modeless like the competitions window, but owned by this window, which that one is not.
    window.Show(vbModeless, this);
}

void frmMemberList::mnuCopyAttributes_Click() {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    if (context < 0 || selected < 0) return;
    // The direction is from the selected row to the one under the mouse: with Ann selected and a
    // right click on Bob, Ann's attributes are copied to Bob.
    const std::int32_t source = list_->ItemData(selected), target = list_->ItemData(context);
    RunMemberCommand([&] { CopyMemberAttributes(*g_cDatabase, source, target); });
}

void frmMemberList::mnuRecalcHandicaps_Click() {
    const std::string question = std::string("This will reset the default handicaps for all active ") +
                                 "members and regular pairs to a value based on their results " +
                                 "to date using your current Parwell settings." + kCrLf + kCrLf +
                                 "Note that Parwell settings can only be viewed or changed " +
                                 "using Brannock (click on Tools, Options, choose " +
                                 "scoring and click the Parwell options button).";
    // Cancel leaves before anything is calculated.
    if (MsgBox(question, vbInformation | vbOKCancel, "Recalculate Handicaps") == vbCancel) return;
    // The date is fetched once, so that all handicaps of one run are worked out for the same day.
    const double date = RecalculationDate();
    RecalculatedCounts counts;
    const bool done = RunMemberCommand([&] {
        // RecalculateHandicaps decides which players and pairs are due and calls back for each
        // figure. The callback asks the membership object and takes the single field
        // PartnershipHandicap from its result as a number, for individuals as well as for pairs.
        counts = RecalculateHandicaps(
            *g_cDatabase,
            [](std::int32_t player, std::int32_t partner, double day, bool individual) {
                return g_Membership->CalculateHandicaps(player, partner, "", day, individual)
                    .get("PartnershipHandicap")
                    .toDouble();
            },
            date);
    });
    // The counts are shown when the command reports success; after a failure they may be
    // incomplete, so no total appears.
    if (done) MsgBox(RecalculatedText(counts), vbInformation, "Updated handicaps");
}

// The help file is the one Form_Load set. Contents opens its contents page, while the index
// command below opens the help topics window.
void frmMemberList::mnuHelpContents_Click() { showHelp(appHelpFile(), cdlHelpContents); }

void frmMemberList::mnuHelpIndex_Click() { showHelp(appHelpFile(), cdlHelpFinder); }

void frmMemberList::mnuHelpAbout_Click() {
    // The texts are taken when the window is first made and stay the same for later openings.
    if (!about_) about_ = std::make_unique<frmAbout>(AboutTexts::Tallyhall());
    about_->Show(vbModal, this);
}

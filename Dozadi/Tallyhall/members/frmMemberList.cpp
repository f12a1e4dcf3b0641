/*
 * Builds the membership window, starts the program behind it and keeps its member list current.
 * The constructor makes menus and controls first and then joins them by name to a table of
 * commands, so a menu item and a button can share one action. Loading creates the global database
 * objects, settles which folder holds the data, offers recovery or a choice of database, and then
 * reads the policies and fills the list. Filling walks a first/next cursor on the membership
 * object, with the sort buttons and the retired box deciding format and filter. A right click
 * reshapes a pop-up menu for the member under the mouse before showing it.
 */
#include "Tallyhall/members/frmMemberList.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/ebu/ExchangeCommands.h"
#include "Tallyhall/ebu/frmImportCsv.h"
#include "Tallyhall/ebu/frmEBUCheck.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"
#include "Tallyhall/masterpoints/frmRetrieveMP.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/members/LetterTabs.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/members/frmCalendar.h"
#include "Tallyhall/members/frmChangeDatabase.h"
#include "Tallyhall/members/frmClubName.h"
#include "Tallyhall/members/frmOptions.h"
#include "Tallyhall/members/frmMember.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/members/frmPolicies.h"
#include "Tallyhall/members/frmSynchOptions.h"
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/frmReportFooter.h"
#include "platform/forms/App.h"
#include "platform/forms/Units.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"
#include "shared/forms/frmAbout.h"
#include "shared/forms/frmProgramFilesWarning.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;
using BridgeShares::AppendToPath;
using BridgeShares::LogDiagnostic;

namespace {
constexpr const char* kCrLf = "\r\n";
}

// The order is fixed: wireCommands looks up the menu items and buttons that the two build steps
// create. No database object exists yet at this point; Form_Load makes them, so nothing called
// from here may use the globals.
frmMemberList::frmMemberList(QWidget* parent) : Form("frmMemberList", parent) {
    setCaption("Club Membership");
    buildMenus();
    buildControls();
    wireCommands();
}

// Defaulted here and not in the header, because the header merely declares the classes its
// unique_ptr members hold, and destroying them needs the full definitions included above.
frmMemberList::~frmMemberList() = default;

// ---- layout -----------------------------------------------------------------------

void frmMemberList::buildMenus() {
    // The quoted names are keys: wireCommands looks for the same spelling in its table, and
    // Form_Load and the right-click code find items by them. An ampersand marks the access key in
    // the caption.
    auto* file = addMenu(*this, "mnuFile", "&File");
    file->add("mnuChooseDatabase", "Choose &Database Location");
    file->add("mnuFileArchive", "&Archive  database");
    file->add("mnuFileRestore", "&Restore database from archive");
    file->add("mnuFileSynchronise", "&Synchronise membership with archive");
    file->add("mnuImportPairNames", "&Import from Pair Names.txt and Individuals.txt");
    file->add("mnuImportCsv", "Import members from &csv");
    file->add("mnuFileExit", "E&xit");

    auto* view = addMenu(*this, "mnuView", "&View");
    view->add("mnuViewDBFile", "Database &File Name");
    view->add("mnuViewClubname", "C&lub &Name and Details");
    view->add("mnuViewCompetitions", "&Competitions");
    view->add("mnuViewMp", "All &Master Points");
    view->add("mnuViewUncredited", "&Uncredited Master Points");
    view->add("mnuViewPartners", "&Regular Partnerships");

    auto* report = addMenu(*this, "mnuReport", "&Report");
    report->add("mnuReportMembers", "&Members");
    report->add("mnuRepBBO", "&BBO members");
    report->add("mnuReportPartnerships", "&Partnerships");
    report->add("mnuReportSubs", "&Subscriptions Due");
    report->add("mnuReportUncredited", "&Uncredited Master Points");
    report->add("mnuReportPoints", "&All Master Points");
    report->add("mnuReportEBU", "&EBU Membership Report");
    report->addSeparator("mnuReportSep");
    report->add("mnuStandardFooter", "Standard &Footer");

    auto* tools = addMenu(*this, "mnuTools", "&Tools");
    tools->add("mnuRetrieve", "&Retrieve Master Points");
    tools->add("mnuDownloadEBU", "&Download latest EBU membership numbers");
    tools->add("mnuCheckEBUMembership", "&Check members' EBU membership numbers");
    tools->add("mnuIssueMPs", "&Issue Master Points");
    tools->add("mnuRecalcHandicaps", "Recalculate all &Handicaps");
    tools->add("mnu_ToolsResetSn", "Reset next Master Point Certificate &Serial no.");
    tools->add("mnuToolsSplit", "Automatically split house ID/&Postcode from addresses");
    tools->add("mnuTrimZerosOffEBU", "Trim &Zeroes from EBU nos");
    // This entry gets a child, so it is a submenu: wireCommands passes through it to the child and
    // gives the parent no command of its own.
    auto* exp = tools->add("mnuExport", "E&xport");
    exp->add("mnuExportDistList", "&Distribution List");
    tools->addSeparator("mnuToolsSep");
    tools->add("mnuToolsOptions", "&Options");

    auto* help = addMenu(*this, "mnuHelp", "&Help");
    help->add("mnuHelpContents", "&Contents");
    help->add("mnuHelpIndex", "&Index");
    help->addSeparator("mnuHelpSep");
    help->add("mnuHelpAbout", "&About");

    // The pop-up for a click on a member. It is made with addMenu like the menus of the bar, then
    // Form_Load hides it there and popupAt opens it at the mouse. Several captions are replaced in
    // onItemRightClick before it appears.
    auto* floater = addMenu(*this, "mnuFloater", "Floater");
    floater->add("mnuNewMember", "&New member");
    floater->add("mnuViewMember", "&View / Change");
    floater->add("mnuRetireMember", "&Retire (recoverable delete)");
    floater->add("mnuRecover", "&Recover retired member");
    floater->add("mnuFloatPermanentDelete", "Permanently &Delete");
    floater->add("mnuMakePairing", "&Partner");
    floater->add("mnuCopyAttributes", "&Copy");
    floater->add("mnuPlayerMP", "View &Master Points");
    floater->add("mnuSendEmail", "&Email");

    // The pop-up for a click where no member stands, so it offers nothing that needs one.
    auto* floater1 = addMenu(*this, "mnuNoMemberFloater", "Floater1");
    floater1->add("mnuf1New", "&New member");
}

// Each control is given a name under which control<T>() finds it again later; renaming one here
// means renaming it at those places too. The signal handlers are joined last, when list_ and the
// letter tabs both exist.
void frmMemberList::buildControls() {
    // Laid out as designed, in boxes: the list takes what the window gains,
    // Done keeps to the bottom right, and the window cannot be made smaller
    // than it first shows.
    auto* outer = new QVBoxLayout(client());
    auto* frame1 = addControl<Frame>("Frame1");
    frame1->setCaption("Options:");
    auto* options = new QHBoxLayout(frame1);
    auto* frame2 = addControl<Frame>("Frame2", frame1);
    frame2->setCaption("Sort list by:");
    auto* sort = new QHBoxLayout(frame2);
    auto* byFirst = addControl<OptionButton>("SortByFirstName", frame2);
    byFirst->setCaption("First name");
    auto* byLast = addControl<OptionButton>("SortByLastName", frame2);
    byLast->setCaption("Last name");
    sort->addWidget(byFirst);
    sort->addWidget(byLast);
    auto* inactive = addControl<CheckBox>("IncludeInactive", frame1);
    inactive->setCaption("Include retired members in list");
    inactive->setLayoutDirection(Qt::RightToLeft); // the text stands left of the box
    auto* prompt = addControl<Label>("RetiredPrompt", frame1);
    prompt->setWordWrap(true);
    // With mnemonics off, an ampersand in a colour's name is shown as it stands.
    prompt->setUseMnemonic(false);
    // Widths are kept in twips, 1440 to the inch. At 15 twips to the pixel, 1575 twips come to 105
    // pixels.
    prompt->setMinimumWidth(twipsToPixels(1575));
    // Hidden while retired members are left out, the prompt keeps its room,
    // so that ticking the box moves nothing beside it.
    QSizePolicy keepRoom = prompt->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    prompt->setSizePolicy(keepRoom);
    options->addWidget(frame2);
    options->addWidget(inactive);
    // The stretch of 1 gives the prompt the spare width of the row, while the sort frame and the
    // check box keep their own.
    options->addWidget(prompt, 1);
    outer->addWidget(frame1);

    auto* heading = new QHBoxLayout;
    auto* label1 = addControl<Label>("Label1");
    label1->setCaption("Club Members (double click to view or change details)");
    auto* addNew = addControl<CommandButton>("AddNew");
    addNew->setCaption("New Member");
    addNew->setMinimumWidth(twipsToPixels(1575));
    heading->addWidget(label1, 1);
    heading->addWidget(addNew);
    outer->addLayout(heading);

    auto* letters = addLetterTabs(*this);
    outer->addWidget(letters);
    list_ = addControl<NamePicker>("MemberList");
    list_->setMinimumSize(twipsToPixels(7575), twipsToPixels(3135));
    outer->addWidget(list_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* done = addControl<CommandButton>("Done");
    done->setCaption("Done");
    done->setMinimumWidth(twipsToPixels(1695));
    bottom->addWidget(done);
    outer->addLayout(bottom);

    // NameFormatSetting is a global that RefreshMemberList hands to the membership cursor: 7 for
    // this button, 10 for the other. The refill waits for loadDone_, because Form_Load turns this
    // button on itself and fills the list a little later; without the test the list would be
    // filled twice at start.
    connect(byFirst, &OptionButton::Click, this, [this] {
        NameFormatSetting = 7;
        if (loadDone_) RefreshMemberList();
    });
    connect(byLast, &OptionButton::Click, this, [this] {
        NameFormatSetting = 10;
        if (loadDone_) RefreshMemberList();
    });
    // The handler passes no state on, since RefreshMemberList reads the check box itself.
    connect(inactive, &CheckBox::Click, this, [this] {
        if (loadDone_) RefreshMemberList();
    });
    // Needs both the tabs and the list, hence its place after the layout, although the tabs are
    // created first.
    followLetterTabs(*letters, *list_);
    connect(list_, &NamePicker::BlankRightClick, this, [this](int x, int y) { onBlankRightClick(x, y); });
    connect(list_, &NamePicker::ItemRightClick, this,
            [this](int x, int y, const std::string& name, std::int32_t number, double handicap) {
                onItemRightClick(x, y, name, number, handicap);
            });
    // The arguments of the signal are ignored in favour of the selected row, whose item data is
    // the member number. A double click with nothing selected gives index -1 and does nothing.
    connect(list_, &NamePicker::ItemDoubleClick, this, [this](const std::string&, std::int32_t, double) {
        if (list_->SelectedIndex() >= 0) ShowMember(list_->ItemData(list_->SelectedIndex()));
    });
}

// The command table: every item and button of the window. Items without a
// command in this build are disabled.
void frmMemberList::wireCommands() {
    // Several names may share one action: AddNew, mnuNewMember and mnuf1New all open the member
    // dialog with -1, a new member. A key that matches no item raises no error, it merely leaves
    // the item it was meant for disabled, so check the spelling against buildMenus when adding a
    // row.
    commands_ = {
        {"mnuChooseDatabase", [this] { mnuChooseDatabase_Click(); }},
        {"mnuFileExit", [this] { Done_Click(); }},
        {"Done", [this] { Done_Click(); }},
        {"mnuViewDBFile", [this] { mnuViewDBFile_Click(); }},
        {"mnuViewClubname", [this] { mnuViewClubname_Click(); }},
        {"mnuViewCompetitions", [this] { mnuViewCompetitions_Click(); }},
        {"mnuViewMp", [this] { ShowMasterPoints(-1, false); }},
        {"mnuViewUncredited", [this] { ShowMasterPoints(-1, true); }},
        {"mnuPlayerMP", [this] { mnuPlayerMP_Click(); }},
        {"mnuRepBBO", [this] { mnuRepBBO_Click(); }},
        {"mnuReportMembers", [this] { openReport("Membership.htm", "Members", false); }},
        {"mnuReportPartnerships", [this] { openReport("Partnerships.htm", "Partnerships", false); }},
        {"mnuReportSubs", [this] { openReport("Subscriptions.htm", "subsdue", false); }},
        {"mnuReportPoints", [this] { openReport("MasterPoints.htm", "MasterPoints", true); }},
        {"mnuReportUncredited", [this] { openReport("MasterPoints.htm", "UncreditedMasterPoints", true); }},
        {"mnuStandardFooter", [this] { mnuStandardFooter_Click(); }},
        {"mnuTrimZerosOffEBU", [this] { mnuTrimZerosOffEBU_Click(); }},
        {"mnuDownloadEBU", [this] { mnuDownloadEBU_Click(); }},
        {"mnuCheckEBUMembership", [this] { mnuCheckEBUMembership_Click(); }},
        {"mnuImportCsv", [this] { ImportCsvCommand(*this, importCsv()); RefreshMemberList(); }},
        {"mnuImportPairNames", [this] { ImportPairNamesCommand(); RefreshMemberList(); }},
        {"mnuExportDistList", [] { ExportDistListCommand(); }},
        {"mnuReportEBU", [] { ReportEBUCommand(); }},
        {"mnuToolsOptions", [this] { mnuToolsOptions_Click(); }},
        {"mnu_ToolsResetSn", [this] { mnu_ToolsResetSn_Click(); }},
        {"mnuIssueMPs", [this] { mnuIssueMPs_Click(); }},
        {"mnuRetrieve", [this] { mnuRetrieve_Click(); }},
        {"mnuSendEmail", [this] { mnuSendEmail_Click(); }},
        {"mnuFileArchive", [this] { mnuFileArchive_Click(); }},
        {"mnuFileRestore", [this] { mnuFileRestore_Click(); }},
        {"mnuFileSynchronise", [this] { mnuFileSynchronise_Click(); }},
        {"AddNew", [this] { ShowMember(-1); }},
        {"mnuNewMember", [this] { ShowMember(-1); }},
        {"mnuf1New", [this] { ShowMember(-1); }},
        {"mnuViewMember", [this] { mnuViewMember_Click(); }},
        {"mnuViewPartners", [this] { mnuViewPartners_Click(); }},
        {"mnuRetireMember", [this] { mnuRetireMember_Click(); }},
        {"mnuRecover", [this] { mnuRecover_Click(); }},
        {"mnuFloatPermanentDelete", [this] { mnuFloatPermanentDelete_Click(); }},
        {"mnuMakePairing", [this] { mnuMakePairing_Click(); }},
        {"mnuCopyAttributes", [this] { mnuCopyAttributes_Click(); }},
        {"mnuRecalcHandicaps", [this] { mnuRecalcHandicaps_Click(); }},
        {"mnuHelpContents", [this] { mnuHelpContents_Click(); }},
        {"mnuHelpIndex", [this] { mnuHelpIndex_Click(); }},
        {"mnuHelpAbout", [this] { mnuHelpAbout_Click(); }},
    };
    // Walks a menu tree to its leaves. It is a std::function and not a plain auto lambda so that
    // it can call itself for submenus. An item with children is not connected, a separator is left
    // alone, and each other leaf is either connected or disabled.
    std::function<void(MenuItem*)> wire = [&](MenuItem* item) {
        const auto children = item->items();
        if (children.empty()) {
            if (item->isSeparator()) return;
            // The name is copied into the click handler, as this local is gone long before the
            // user clicks. The handler looks the command up by name at each click.
            const std::string name = item->Name();
            if (hasCommand(name)) connect(item, &MenuItem::Click, this, [this, name] { runCommand(name); });
            else item->setEnabled(false);
            return;
        }
        for (MenuItem* child : children) wire(child);
    };
    for (MenuItem* menu : menus(*this)) wire(menu);
    // Buttons are not reached by the menu walk, so they are listed by hand; a further button with
    // a command has to be added here as well as to the table.
    for (const char* button : {"AddNew", "Done"}) {
        auto* b = control<CommandButton>(button);
        const std::string name = button;
        if (hasCommand(name)) connect(b, &CommandButton::Click, this, [this, name] { runCommand(name); });
        else b->setEnabled(false);
    }
}

bool frmMemberList::hasCommand(const std::string& name) const { return commands_.count(name) > 0; }

// The result tells whether a command was found, not whether it succeeded or the user cancelled it.
// Form_Load uses this route too, to open the club details as the menu would.
bool frmMemberList::runCommand(const std::string& name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    it->second();
    return true;
}

// ---- start and end ----------------------------------------------------------------

bool frmMemberList::createLongLivedObjects() {
    // Creates the three globals that the rest of the window dereferences freely. The log lines
    // around the first one show, when a start fails, whether creating it was the step that did not
    // finish. A dz::com::Error is shown to the user and turned into false, on which Form_Load
    // closes the window.
    try {
        LogDiagnostic("Instantiating membership database object...");
        g_Membership = std::make_unique<QelMembership::MembershipDatabase>();
        LogDiagnostic("Object instantiated");
        g_cDatabase = std::make_unique<cDatabase>();
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        return true;
    } catch (const dz::com::Error& e) {
        MsgBox("Tallyhall cannot start: " + e.description(), vbCritical, "Tallyhall");
        return false;
    }
}

// Decides whether the data should live in another folder and, if so, records the new one. Three
// cases are tried in turn: a database exists, a recovery file exists, or there is neither and the
// folder lies within Program Files. When none applies, moved stays false and the folder is left as
// it was.
void frmMemberList::dataFolderChecks(const std::string& recoveryFile) {
    if (!relocation_) relocation_ = std::make_unique<frmProgramFilesWarning>();
    frmProgramFilesWarning& relocation = *relocation_;
    relocation.HelpContextID = HelpTopics::ProgramFilesData;
    relocation.Load();
    const std::string target = "Dozadi\\Database";
    bool moved = false;
    // The first two cases have a file to deal with, so CheckCopy is given its path and the target
    // below the documents folder, and its answer decides whether the new folder is stored.
    if (g_Membership->DatabaseExists()) {
        std::string path = g_cDatabase->DatabaseFilePath();
        moved = relocation.CheckCopy(this, path, target);
    } else if (BridgeShares::FileExists(recoveryFile)) {
        std::string path = recoveryFile;
        moved = relocation.CheckCopy(this, path, target);
    } else if (relocation.PathIsWithinProgramFiles(g_cDatabase->DatabaseFolder())) {
        // Takes the first folder that Windows can supply: the shared documents, which all accounts
        // of the machine see, then the user's own, then a fixed path. A base of
        // C:\Users\Public\Documents, for instance, leads to
        // C:\Users\Public\Documents\Dozadi\Database.
        std::string base = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
        if (base.empty()) base = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
        if (base.empty()) base = "C:\\My Documents";
        const std::string folder = AppendToPath(base, target);
        try {
            BridgeShares::CreateHierarchy(folder);
        } catch (const dz::com::Error&) {
            // The choose-database dialog then offers a folder that cannot be
            // made, and says so.
        }
        // There was no file to copy, so CheckCopy did not run and FinalPath is filled in by hand
        // for the block below. moved is set even when the folder could not be made; the new
        // location is then stored all the same.
        relocation.FinalPath = folder;
        moved = true;
    }
    // The membership object is told first and the folder is then read back from it, so that both
    // objects work with the same path. The registry keeps FinalPath for the current user and for
    // the whole machine.
    if (moved) {
        g_Membership->setDatabaseFolder(relocation.FinalPath);
        g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());
        Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", relocation.FinalPath);
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", relocation.FinalPath);
    }
    relocation.Unload();
}

// The steps build on one another: objects, folder, recovery, choice of a database, policies, list.
// Three of them can end the start: the objects cannot be made, a recovery fails, or the user
// cancels the choice. Each then unloads the window and returns at once, leaving loadDone_ false.
void frmMemberList::Form_Load() {
    LogStartBanner();
    setAppTitle("Tallyhall");
    setAppHelpFile(AppendToPath(ProgramFolder(), "Tallyhall.hlp", "\\"));
    // The return matters as much as the Unload: the next statement already dereferences
    // g_cDatabase and g_Membership.
    if (!createLongLivedObjects()) {
        Unload();
        return;
    }
    // The recovery file's path and the folder checks below are worked out from this folder, so it
    // has to be set before them.
    g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());

    // Applies the stored colour piece by piece instead of through SetRetiredColour, which would
    // write the same value back to where it was just read.
    const std::int32_t colour = StoredRetiredColour();
    setForeColor(control<Label>("RetiredPrompt"), colour);
    list_->setRetiredColour(colour);
    ShowRetiredPrompt(StoredRetiredColourName());

    const std::string recoveryFile = AppendToPath(g_cDatabase->DatabaseFolder(), kRecoveryFileName);
    dataFolderChecks(recoveryFile);

    // Asked after the folder checks, since they may have changed the folder. Answering No to the
    // recovery question leaves no database, and the test further down then opens the choice
    // dialog.
    if (!g_Membership->DatabaseExists()) {
        LogDiagnostic("database not found");
        if (BridgeShares::FileExists(recoveryFile)) {
            const std::string question = std::string("A database recovery file (") + kRecoveryFileName +
                                         ") has been detected in " + g_cDatabase->DatabaseFolder() + kCrLf + kCrLf +
                                         "Do you wish to attempt database upgrade recovery?";
            if (MsgBox(question, vbQuestion + vbYesNo, "Database Recovery Option") == vbYes) {
                LogDiagnostic("Performing db recover");
                // A failed recovery ends the program here instead of going on to the choice of a
                // database.
                if (!RecoverFromUpgradeFile(recoveryFile)) {
                    Unload();
                    return;
                }
                MsgBox(std::string("Database recovery has been completed OK.  ") + "Please retain recovery file " +
                           recoveryFile + " until you are satisfied that the recovered " +
                           "database is working correctly.",
                       vbInformation, "Database Recovery Complete");
            }
        }
    }
    // Asked again because a recovery may have produced a database in the meantime. Cancelling the
    // dialog closes the program, so no later step runs without a choice having been made.
    if (!g_Membership->DatabaseExists()) {
        frmChangeDatabase& dialog = changeDatabase();
        dialog.Load();
        dialog.Initialise();
        dialog.Show(vbModal, this);
        if (dialog.Cancelled) {
            Unload();
            return;
        }
    }

    // Made once the database is settled, because Read goes to it straight away. The pointer is a
    // plain one: g_cDatabase keeps the ownership.
    g_cPolicies = std::make_unique<cPolicies>(g_cDatabase.get());
    try {
        g_cPolicies->Read();
    } catch (const dz::com::Error& e) {
        // A database that cannot be read is reported when the list is filled.
        (void)e;
    }
    // Takes both pop-up menus off the menu bar; they open through popupAt alone.
    menuItem(*this, "mnuFloater")->setVisible(false);
    menuItem(*this, "mnuNoMemberFloater")->setVisible(false);

    LastFolder = g_cDatabase->DatabaseFolder();
    ReportFolder = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Report Folder", LastFolder);

    // adjustSize has to come first: the size it works out from the layouts is what becomes the
    // minimum.
    adjustSize();
    setMinimumSize(size());

    // Setting a button that is already on would be no change, so it is turned off first to make
    // sure that Click runs and puts 7 into NameFormatSetting. loadDone_ is still false, so this
    // does not fill the list.
    auto* byFirst = control<OptionButton>("SortByFirstName");
    if (byFirst->Value()) byFirst->setValue(false);
    byFirst->setValue(true); // format 7 at every start
    UpdateCaption();
    LogDiagnostic("Initialising member list display");
    RefreshMemberList();
    // From here on the sort buttons and the retired box refill the list themselves.
    loadDone_ = true;

    // Two outcomes must stay apart: an empty name means a club that has none yet and opens the
    // club details, while a failed read becomes "?", which is not empty and so opens nothing.
    std::string clubName;
    try {
        clubName = g_cDatabase->LatestClubName();
    } catch (const dz::com::Error&) {
        clubName = "?"; // unreadable: reported already, no club dialog on top
    }
    // The club dialog is modal, so the log line below is written after the user has closed it.
    if (clubName.empty()) runCommand("mnuViewClubname");
    LogDiagnostic("Completed form load");
}

// Closes the windows that are still open, among them the modeless competitions and partnerships
// windows. This window is skipped because it is already being unloaded. cancel is left as it came,
// so nothing here holds the closing up.
void frmMemberList::Form_Unload(int& cancel) {
    for (Form* f : forms()) {
        if (f != this) f->Unload();
    }
}

void frmMemberList::Done_Click() { Unload(); }

// ---- list ---------------------------------------------------------------------------

void frmMemberList::RefreshMemberList() {
    // Rebuilds the whole list from the current sort and retired settings. An error from the
    // membership object is shown here, and Form_Load relies on that when it passes over a failed
    // read of the policies.
    auto* inactive = control<CheckBox>("IncludeInactive");
    control<Label>("RetiredPrompt")->setVisible(inactive->Value() != vbUnchecked);
    // Cleared before the reading starts, so an error part way leaves the rows read so far and none
    // of the old ones.
    list_->Clear();
    try {
        // The filter has to be set before GetFirstMember starts the walk it applies to.
        g_Membership->setIncludeInactiveMembers(inactive->Value() == vbChecked);
        std::int32_t number = 0;
        std::string name;
        double handicap = 0;
        // Each call fills number, name and handicap and returns false when there are no more
        // members, so an empty club skips the loop. Both calls are given the same format, which
        // keeps the walk in one order.
        for (bool more = g_Membership->GetFirstMember(number, name, handicap, NameFormatSetting); more;
             more = g_Membership->GetNextMember(number, name, handicap, NameFormatSetting)) {
            list_->AddName(name, number, handicap);
            // Retired speaks of the member just fetched, so it is asked before the next step of
            // the cursor. The row is then looked up by member number, as AddName's place for it is
            // not known here.
            if (g_Membership->Retired()) {
                const int index = list_->IndexOfData(number);
                if (index >= 0) list_->setItemRetired(index, 1);
            }
        }
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
}

// A club named Riverside gives "Riverside Membership". An empty name and a failed read both fall
// back to "Club Membership", without a message.
void frmMemberList::UpdateCaption() {
    std::string name;
    try {
        name = g_cDatabase->LatestClubName();
    } catch (const dz::com::Error&) {
    }
    setCaption(name.empty() ? "Club Membership" : name + " Membership");
}

// The name is kept besides being shown, because the options dialog is started with it later.
void frmMemberList::ShowRetiredPrompt(std::string_view colourName) {
    retiredColourName_ = std::string(colourName);
    control<Label>("RetiredPrompt")->setCaption("Retired members shown in " + retiredColourName_);
}

// The options dialog calls this through the callback set in options(). Prompt, list and stored
// setting are changed together so that they agree now and at the next start. The rows stay as they
// are, with no refill.
void frmMemberList::SetRetiredColour(std::int32_t colour, std::string_view colourName) {
    ShowRetiredPrompt(colourName);
    setForeColor(control<Label>("RetiredPrompt"), colour);
    list_->setRetiredColour(colour);
    StoreRetiredColour(colour, colourName);
}

// x and y are pixels within the list, while PopupMenu is given twips within the window, so they
// are scaled and the list's own position is added. With 15 twips to the pixel, a list at 120 and a
// click at x = 20 give 120 + 300 = 420.
void frmMemberList::popupAt(MenuItem* menu, int x, int y) {
    PopupMenu(*this, menu, Left(list_) + x * TwipsPerPixel, Top(list_) + y * TwipsPerPixel);
}

void frmMemberList::onBlankRightClick(int x, int y) { popupAt(menuItem(*this, "mnuNoMemberFloater"), x, y); }

// Two rows matter here: the one under the mouse (context) and the one selected before (selected),
// which the partner and copy commands combine. The menu is fitted to both, then opened. The
// commands ask the list for these rows again when they run, so nothing is passed on to them.
void frmMemberList::onItemRightClick(int x, int y, const std::string& name, std::int32_t number, double) {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    std::string email;
    // An address that cannot be read counts as none, and the menu still opens with its other
    // commands.
    try {
        email = MemberEmail(number);
    } catch (const dz::com::Error&) {
    }
    // Nothing may be selected; the test for a negative index keeps ItemRetired from being asked
    // about such a row.
    const MemberMenuState m =
        MemberMenuFor(context, list_->ItemRetired(context) != 0, list_->ItemText(context), name, email, selected,
                      selected >= 0 && list_->ItemRetired(selected) != 0, list_->ItemText(selected));
    auto* mail = menuItem(*this, "mnuSendEmail");
    mail->setCaption(m.emailCaption);
    mail->setEnabled(m.emailEnabled);
    menuItem(*this, "mnuRetireMember")->setVisible(m.retireVisible);
    menuItem(*this, "mnuRecover")->setVisible(m.recoverVisible);
    auto* partner = menuItem(*this, "mnuMakePairing");
    // The caption is renewed when the item is shown; while hidden it may keep the text of an
    // earlier click.
    partner->setVisible(m.partnerVisible);
    if (m.partnerVisible) partner->setCaption(m.partnerCaption);
    auto* copy = menuItem(*this, "mnuCopyAttributes");
    copy->setVisible(m.copyVisible);
    if (m.copyVisible) copy->setCaption(m.copyCaption);
    // Comes last, so that the menu opens with the captions and items just set.
    popupAt(menuItem(*this, "mnuFloater"), x, y);
}

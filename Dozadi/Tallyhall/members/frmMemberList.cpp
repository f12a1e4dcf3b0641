#include "Tallyhall/members/frmMemberList.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/ebu/EBUNumbers.h"
#include "Tallyhall/ebu/ExchangeCommands.h"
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
#include "platform/forms/CommonDialog.h"
#include "Tallyhall/reports/BBOList.h"
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/frmReportFooter.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/Units.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "shared/forms/OpenPage.h"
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

frmMemberList::frmMemberList(QWidget* parent) : Form("frmMemberList", parent) {
    setCaption("Club Membership");
    buildMenus();
    buildControls();
    wireCommands();
}

frmMemberList::~frmMemberList() = default;

// ---- layout -----------------------------------------------------------------------

void frmMemberList::buildMenus() {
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
    auto* exp = tools->add("mnuExport", "E&xport");
    exp->add("mnuExportDistList", "&Distribution List");
    tools->addSeparator("mnuToolsSep");
    tools->add("mnuToolsOptions", "&Options");

    auto* help = addMenu(*this, "mnuHelp", "&Help");
    help->add("mnuHelpContents", "&Contents");
    help->add("mnuHelpIndex", "&Index");
    help->addSeparator("mnuHelpSep");
    help->add("mnuHelpAbout", "&About");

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

    auto* floater1 = addMenu(*this, "mnuNoMemberFloater", "Floater1");
    floater1->add("mnuf1New", "&New member");
}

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
    prompt->setUseMnemonic(false);
    prompt->setMinimumWidth(twipsToPixels(1575));
    // Hidden while retired members are left out, the prompt keeps its room,
    // so that ticking the box moves nothing beside it.
    QSizePolicy keepRoom = prompt->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    prompt->setSizePolicy(keepRoom);
    options->addWidget(frame2);
    options->addWidget(inactive);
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

    connect(byFirst, &OptionButton::Click, this, [this] {
        NameFormatSetting = 7;
        if (loadDone_) RefreshMemberList();
    });
    connect(byLast, &OptionButton::Click, this, [this] {
        NameFormatSetting = 10;
        if (loadDone_) RefreshMemberList();
    });
    connect(inactive, &CheckBox::Click, this, [this] {
        if (loadDone_) RefreshMemberList();
    });
    followLetterTabs(*letters, *list_);
    connect(list_, &NamePicker::BlankRightClick, this, [this](int x, int y) { onBlankRightClick(x, y); });
    connect(list_, &NamePicker::ItemRightClick, this,
            [this](int x, int y, const std::string& name, std::int32_t number, double handicap) {
                onItemRightClick(x, y, name, number, handicap);
            });
    connect(list_, &NamePicker::ItemDoubleClick, this, [this](const std::string&, std::int32_t, double) {
        if (list_->SelectedIndex() >= 0) ShowMember(list_->ItemData(list_->SelectedIndex()));
    });
}

// The command table: every item and button of the window. Items without a
// command in this build are disabled.
void frmMemberList::wireCommands() {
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
    std::function<void(MenuItem*)> wire = [&](MenuItem* item) {
        const auto children = item->items();
        if (children.empty()) {
            if (item->isSeparator()) return;
            const std::string name = item->Name();
            if (hasCommand(name)) connect(item, &MenuItem::Click, this, [this, name] { runCommand(name); });
            else item->setEnabled(false);
            return;
        }
        for (MenuItem* child : children) wire(child);
    };
    for (MenuItem* menu : menus(*this)) wire(menu);
    for (const char* button : {"AddNew", "Done"}) {
        auto* b = control<CommandButton>(button);
        const std::string name = button;
        if (hasCommand(name)) connect(b, &CommandButton::Click, this, [this, name] { runCommand(name); });
        else b->setEnabled(false);
    }
}

bool frmMemberList::hasCommand(const std::string& name) const { return commands_.count(name) > 0; }

bool frmMemberList::runCommand(const std::string& name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    it->second();
    return true;
}

// ---- start and end ----------------------------------------------------------------

bool frmMemberList::createLongLivedObjects() {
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

void frmMemberList::dataFolderChecks(const std::string& recoveryFile) {
    if (!relocation_) relocation_ = std::make_unique<frmProgramFilesWarning>();
    frmProgramFilesWarning& relocation = *relocation_;
    relocation.HelpContextID = HelpTopics::ProgramFilesData;
    relocation.Load();
    const std::string target = "Dozadi\\Database";
    bool moved = false;
    if (g_Membership->DatabaseExists()) {
        std::string path = g_cDatabase->DatabaseFilePath();
        moved = relocation.CheckCopy(this, path, target);
    } else if (BridgeShares::FileExists(recoveryFile)) {
        std::string path = recoveryFile;
        moved = relocation.CheckCopy(this, path, target);
    } else if (relocation.PathIsWithinProgramFiles(g_cDatabase->DatabaseFolder())) {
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
        relocation.FinalPath = folder;
        moved = true;
    }
    if (moved) {
        g_Membership->setDatabaseFolder(relocation.FinalPath);
        g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());
        Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", relocation.FinalPath);
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", relocation.FinalPath);
    }
    relocation.Unload();
}

void frmMemberList::Form_Load() {
    LogStartBanner();
    setAppTitle("Tallyhall");
    setAppHelpFile(AppendToPath(ProgramFolder(), "Tallyhall.hlp", "\\"));
    if (!createLongLivedObjects()) {
        Unload();
        return;
    }
    g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());

    const std::int32_t colour = StoredRetiredColour();
    setForeColor(control<Label>("RetiredPrompt"), colour);
    list_->setRetiredColour(colour);
    ShowRetiredPrompt(StoredRetiredColourName());

    const std::string recoveryFile = AppendToPath(g_cDatabase->DatabaseFolder(), kRecoveryFileName);
    dataFolderChecks(recoveryFile);

    if (!g_Membership->DatabaseExists()) {
        LogDiagnostic("database not found");
        if (BridgeShares::FileExists(recoveryFile)) {
            const std::string question = std::string("A database recovery file (") + kRecoveryFileName +
                                         ") has been detected in " + g_cDatabase->DatabaseFolder() + kCrLf + kCrLf +
                                         "Do you wish to attempt database upgrade recovery?";
            if (MsgBox(question, vbQuestion + vbYesNo, "Database Recovery Option") == vbYes) {
                LogDiagnostic("Performing db recover");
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

    g_cPolicies = std::make_unique<cPolicies>(g_cDatabase.get());
    try {
        g_cPolicies->Read();
    } catch (const dz::com::Error& e) {
        // A database that cannot be read is reported when the list is filled.
        (void)e;
    }
    menuItem(*this, "mnuFloater")->setVisible(false);
    menuItem(*this, "mnuNoMemberFloater")->setVisible(false);

    LastFolder = g_cDatabase->DatabaseFolder();
    ReportFolder = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Report Folder", LastFolder);

    adjustSize();
    setMinimumSize(size());

    auto* byFirst = control<OptionButton>("SortByFirstName");
    if (byFirst->Value()) byFirst->setValue(false);
    byFirst->setValue(true); // format 7 at every start
    UpdateCaption();
    LogDiagnostic("Initialising member list display");
    RefreshMemberList();
    loadDone_ = true;

    std::string clubName;
    try {
        clubName = g_cDatabase->LatestClubName();
    } catch (const dz::com::Error&) {
        clubName = "?"; // unreadable: reported already, no club dialog on top
    }
    if (clubName.empty()) runCommand("mnuViewClubname");
    LogDiagnostic("Completed form load");
}

void frmMemberList::Form_Unload(int& cancel) {
    for (Form* f : forms()) {
        if (f != this) f->Unload();
    }
}

void frmMemberList::Done_Click() { Unload(); }

// ---- list ---------------------------------------------------------------------------

void frmMemberList::RefreshMemberList() {
    auto* inactive = control<CheckBox>("IncludeInactive");
    control<Label>("RetiredPrompt")->setVisible(inactive->Value() != vbUnchecked);
    list_->Clear();
    try {
        g_Membership->setIncludeInactiveMembers(inactive->Value() == vbChecked);
        std::int32_t number = 0;
        std::string name;
        double handicap = 0;
        for (bool more = g_Membership->GetFirstMember(number, name, handicap, NameFormatSetting); more;
             more = g_Membership->GetNextMember(number, name, handicap, NameFormatSetting)) {
            list_->AddName(name, number, handicap);
            if (g_Membership->Retired()) {
                const int index = list_->IndexOfData(number);
                if (index >= 0) list_->setItemRetired(index, 1);
            }
        }
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
}

void frmMemberList::UpdateCaption() {
    std::string name;
    try {
        name = g_cDatabase->LatestClubName();
    } catch (const dz::com::Error&) {
    }
    setCaption(name.empty() ? "Club Membership" : name + " Membership");
}

void frmMemberList::ShowRetiredPrompt(std::string_view colourName) {
    retiredColourName_ = std::string(colourName);
    control<Label>("RetiredPrompt")->setCaption("Retired members shown in " + retiredColourName_);
}

void frmMemberList::SetRetiredColour(std::int32_t colour, std::string_view colourName) {
    ShowRetiredPrompt(colourName);
    setForeColor(control<Label>("RetiredPrompt"), colour);
    list_->setRetiredColour(colour);
    StoreRetiredColour(colour, colourName);
}

void frmMemberList::popupAt(MenuItem* menu, int x, int y) {
    PopupMenu(*this, menu, Left(list_) + x * TwipsPerPixel, Top(list_) + y * TwipsPerPixel);
}

void frmMemberList::onBlankRightClick(int x, int y) { popupAt(menuItem(*this, "mnuNoMemberFloater"), x, y); }

void frmMemberList::onItemRightClick(int x, int y, const std::string& name, std::int32_t number, double) {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    std::string email;
    try {
        email = MemberEmail(number);
    } catch (const dz::com::Error&) {
    }
    const MemberMenuState m =
        MemberMenuFor(context, list_->ItemRetired(context) != 0, list_->ItemText(context), name, email, selected,
                      selected >= 0 && list_->ItemRetired(selected) != 0, list_->ItemText(selected));
    auto* mail = menuItem(*this, "mnuSendEmail");
    mail->setCaption(m.emailCaption);
    mail->setEnabled(m.emailEnabled);
    menuItem(*this, "mnuRetireMember")->setVisible(m.retireVisible);
    menuItem(*this, "mnuRecover")->setVisible(m.recoverVisible);
    auto* partner = menuItem(*this, "mnuMakePairing");
    partner->setVisible(m.partnerVisible);
    if (m.partnerVisible) partner->setCaption(m.partnerCaption);
    auto* copy = menuItem(*this, "mnuCopyAttributes");
    copy->setVisible(m.copyVisible);
    if (m.copyVisible) copy->setCaption(m.copyCaption);
    popupAt(menuItem(*this, "mnuFloater"), x, y);
}

// ---- commands -------------------------------------------------------------------------

frmChangeDatabase& frmMemberList::changeDatabase() {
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
        report_->ShowCalendar = [this](Label* target, std::string_view caption) {
            if (!reportCalendar_) reportCalendar_ = std::make_unique<frmCalendar>();
            reportCalendar_->Initialise(target, caption, false, kNoDate);
            reportCalendar_->Show(vbModal, report_.get());
        };
    }
    return *report_;
}

void frmMemberList::openReport(const char* fileName, const char* reportType, bool withDateRange) {
    frmReport& dialog = report();
    dialog.Load();
    cDateRange range;
    dialog.Initialise(fileName, reportType, "", withDateRange ? &range : nullptr, -1);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuChooseDatabase_Click() {
    frmChangeDatabase& dialog = changeDatabase();
    dialog.Load();
    dialog.Initialise();
    dialog.Show(vbModal, this);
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

void frmMemberList::mnuViewClubname_Click() {
    frmClubName& dialog = clubName();
    dialog.Load();
    dialog.Initialise();
    for (;;) {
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
    if (!calendar_) calendar_ = std::make_unique<frmCalendar>();
    calendar_->Load();
    calendar_->Initialise(target, caption, false, kNoDate);
    calendar_->Show(vbModal, &owner);
}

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
        masterPoints_->ChooseMember = [this](std::string_view caption, Form& owner) {
            return chooseMemberFor(nullptr, caption, owner);
        };
    }
    return *masterPoints_;
}

// The awards browser is modal and owned by this window.
void frmMemberList::ShowMasterPoints(std::int32_t member, bool onlyUncredited) {
    frmMasterPoints& dialog = masterPoints();
    dialog.Initialise(member, onlyUncredited);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuPlayerMP_Click() {
    const int context = list_->ContextIndex();
    if (context >= 0) ShowMasterPoints(list_->ItemData(context), false);
}

// The list is modeless and has no owner: it stays open beside the members.
void frmMemberList::mnuViewCompetitions_Click() {
    frmCompetitions& list = competitions();
    list.Load();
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

void frmMemberList::mnuDownloadEBU_Click() {
    frmEBUCheck& wizard = ebuCheck();
    wizard.Load();
    wizard.Initialise(true);
    wizard.Show(vbModal, this);
}

void frmMemberList::mnuCheckEBUMembership_Click() {
    TrimEBUNumberZeros(*g_cDatabase);
    frmEBUCheck& wizard = ebuCheck();
    wizard.Load();
    wizard.Initialise(false);
    wizard.Show(vbModal, this);
    RefreshMemberList();
}

void frmMemberList::mnu_ToolsResetSn_Click() {
    if (!resetMpNo_) resetMpNo_ = std::make_unique<frmResetMpNo>();
    resetMpNo_->Initialise();
    resetMpNo_->Show(vbModal, this);
}

void frmMemberList::mnuIssueMPs_Click() {
    if (!issueMPs_) issueMPs_ = std::make_unique<frmIssueMasterPoints>();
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
    dialog.Initialise(foreColor(control<Label>("RetiredPrompt")), retiredColourName_);
    dialog.Show(vbModal, this);
}

void frmMemberList::mnuSendEmail_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    OpenPage("mailto:" + MemberEmail(list_->ItemData(context)));
}

// ---- archive, restore and synchronise ------------------------------------------------

namespace {
// The archive file chosen in a file dialog, or "" on Cancel.
std::string chooseArchive(bool save, bool forArchive, const char* title) {
    const ArchiveDialogSetup setup = ArchiveDialogFor(DefaultArchivePath(), forArchive);
    CommonDialog dialog;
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
    if (path.empty() || !RestoreDatabase(path)) return;
    UpdateCaption();
    RefreshMemberList();
}

void frmMemberList::mnuFileSynchronise_Click() {
    const std::string path = chooseArchive(false, false, "Select Archive for Synchonising");
    if (path.empty()) return;
    if (IsTheDatabaseItself(path)) {
        MsgBox("You cannot synchronise the database with itself.", vbExclamation, "Illegal Archive Selected");
        return;
    }
    frmSynchOptions& options = synchOptions();
    options.Load();
    options.Cancelled = true;
    options.Show(vbModal, this);
    if (options.Cancelled) return;
    StoreLastArchive(path);
    if (SynchroniseDatabase(path, options.UpdateExisting(), options.RetireMissing())) RefreshMemberList();
}

// ---- member commands -------------------------------------------------------------

frmMember& frmMemberList::member() {
    if (!member_) member_ = std::make_unique<frmMember>();
    return *member_;
}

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
    const std::int32_t number = list_->ItemData(context);
    if (RunMemberCommand([&] { RetireMember(*g_cDatabase, number); })) RefreshMemberList();
}

void frmMemberList::mnuRecover_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    const std::int32_t number = list_->ItemData(context);
    if (RunMemberCommand([&] { RecoverMember(*g_cDatabase, number); })) RefreshMemberList();
}

void frmMemberList::mnuFloatPermanentDelete_Click() {
    const int context = list_->ContextIndex();
    if (context < 0) return;
    const std::int32_t number = list_->ItemData(context);
    const std::string name = list_->ItemText(context);
    bool deleted = false;
    RunMemberCommand([&] { deleted = PermanentlyDeleteMember(*g_cDatabase, number, name); });
    if (deleted) RefreshMemberList();
}

void frmMemberList::mnuMakePairing_Click() {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    if (context < 0 || selected < 0) return;
    if (PartnerMembers(*g_cDatabase, list_->ItemData(selected), list_->ItemData(context))) partnerships().RefreshList();
}

frmPartnerships& frmMemberList::partnerships() {
    if (!partnerships_) partnerships_ = std::make_unique<frmPartnerships>();
    return *partnerships_;
}

void frmMemberList::mnuViewPartners_Click() {
    frmPartnerships& window = partnerships();
    window.RefreshList();
    window.Show(vbModeless, this);
}

void frmMemberList::mnuCopyAttributes_Click() {
    const int context = list_->ContextIndex();
    const int selected = list_->SelectedIndex();
    if (context < 0 || selected < 0) return;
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
    if (MsgBox(question, vbInformation | vbOKCancel, "Recalculate Handicaps") == vbCancel) return;
    const double date = RecalculationDate();
    RecalculatedCounts counts;
    const bool done = RunMemberCommand([&] {
        counts = RecalculateHandicaps(
            *g_cDatabase,
            [](std::int32_t player, std::int32_t partner, double day, bool individual) {
                return g_Membership->CalculateHandicaps(player, partner, "", day, individual)
                    .get("PartnershipHandicap")
                    .toDouble();
            },
            date);
    });
    if (done) MsgBox(RecalculatedText(counts), vbInformation, "Updated handicaps");
}

void frmMemberList::mnuHelpContents_Click() { showHelp(appHelpFile(), cdlHelpContents); }

void frmMemberList::mnuHelpIndex_Click() { showHelp(appHelpFile(), cdlHelpFinder); }

void frmMemberList::mnuHelpAbout_Click() {
    if (!about_) about_ = std::make_unique<frmAbout>(AboutTexts::Tallyhall());
    about_->Show(vbModal, this);
}

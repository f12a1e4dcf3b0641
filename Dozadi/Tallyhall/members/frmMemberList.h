// The manager's main window: the club's members in a name list, the display
// options, the menus that reach every other window, and the two pop-up menus
// of the list. Its load brings the whole program up (banner, the long-lived
// objects, the data folder, recovery, the choice of a database, policies,
// the list, the club details of a club without a name); its unload ends the
// program and unloads every other window.
//
// Every menu item and button has one entry in the window's command table; an
// item whose command this build does not have is disabled.
#pragma once

#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class NamePicker;
class frmChangeDatabase;
class frmClubName;
class frmOptions;
class frmPolicies;
class frmReportFooter;
class frmReport;
class frmCalendar;
class frmProgramFilesWarning;
class frmAbout;
class frmEBUCheck;
class frmSynchOptions;
class frmMember;
class frmPartnerships;
class frmChooseMember;
class frmResetMpNo;
class frmIssueMasterPoints;
class frmRetrieveMP;
class frmImportCsv;
class frmCompetitions;
class frmMasterPoints;

class frmMemberList : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMemberList(QWidget* parent = nullptr);
    ~frmMemberList() override;

    // Refills the list from the membership server.
    void RefreshMemberList();
    // The caption from the club's latest name.
    void UpdateCaption();
    // Keeps the colour's name and shows it in the retired prompt.
    void ShowRetiredPrompt(std::string_view colourName);
    // Applies and stores the retired members' colour (the options dialog).
    void SetRetiredColour(std::int32_t colour, std::string_view colourName);
    // The retired colour's name as last shown.
    const std::string& RetiredColourName() const { return retiredColourName_; }

    NamePicker* memberList() const { return list_; }
    // Runs a menu item's or button's command by its designed name, as the
    // user's choice does (false when the item has no command in this build).
    bool runCommand(const std::string& name);
    // Whether an item or button has a command in this build.
    bool hasCommand(const std::string& name) const;

    // The dialogs this window opens, created on first use (tests reach them).
    frmChangeDatabase& changeDatabase();
    frmClubName& clubName();
    frmOptions& options();
    frmPolicies& policies();
    frmReportFooter& reportFooter();
    frmReport& report();
    frmEBUCheck& ebuCheck();
    frmSynchOptions& synchOptions();
    frmMember& member();
    frmPartnerships& partnerships();
    // Shows the member dialog for a member (-1: a new one) and refills the
    // list unless it was cancelled.
    void ShowMember(std::int32_t number);
    frmImportCsv& importCsv();
    frmCompetitions& competitions();
    // The awards browser, and showing it for a member (-1: every member).
    frmMasterPoints& masterPoints();
    void ShowMasterPoints(std::int32_t member, bool onlyUncredited);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void buildMenus();
    void buildControls();
    void wireCommands();
    void startUp();
    bool createLongLivedObjects();
    void dataFolderChecks(const std::string& recoveryFile);

    // Commands.
    void mnuChooseDatabase_Click();
    void mnuViewDBFile_Click();
    void mnuViewClubname_Click();
    void mnuViewCompetitions_Click();
    void mnuPlayerMP_Click();
    void pickDateFor(dz::forms::Label* target, std::string_view caption, dz::forms::Form& owner);
    std::int32_t chooseMemberFor(dz::forms::Label* target, std::string_view caption, dz::forms::Form& owner);
    void mnuRepBBO_Click();
    // Opens the report builder for a kind of report.
    void openReport(const char* fileName, const char* reportType, bool withDateRange);
    void mnuStandardFooter_Click();
    void mnuTrimZerosOffEBU_Click();
    void mnuDownloadEBU_Click();
    void mnuCheckEBUMembership_Click();
    void mnuToolsOptions_Click();
    void mnu_ToolsResetSn_Click();
    void mnuIssueMPs_Click();
    void mnuRetrieve_Click();
    void mnuSendEmail_Click();
    void mnuFileArchive_Click();
    void mnuFileRestore_Click();
    void mnuFileSynchronise_Click();
    void mnuViewMember_Click();
    void mnuViewPartners_Click();
    void mnuRetireMember_Click();
    void mnuRecover_Click();
    void mnuFloatPermanentDelete_Click();
    void mnuMakePairing_Click();
    void mnuCopyAttributes_Click();
    void mnuRecalcHandicaps_Click();
    void mnuHelpContents_Click();
    void mnuHelpIndex_Click();
    void mnuHelpAbout_Click();
    void Done_Click();

    // List events.
    void onBlankRightClick(int x, int y);
    void onItemRightClick(int x, int y, const std::string& name, std::int32_t number, double handicap);
    void popupAt(dz::forms::MenuItem* menu, int x, int y);

    NamePicker* list_ = nullptr;
    std::map<std::string, std::function<void()>> commands_;
    std::string retiredColourName_;
    bool loadDone_ = false;

    std::unique_ptr<frmChangeDatabase> changeDatabase_;
    std::unique_ptr<frmClubName> clubName_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmPolicies> policies_;
    std::unique_ptr<frmReportFooter> reportFooter_;
    std::unique_ptr<frmReport> report_;
    std::unique_ptr<frmCalendar> reportCalendar_;
    std::unique_ptr<frmEBUCheck> ebuCheck_;
    std::unique_ptr<frmSynchOptions> synchOptions_;
    std::unique_ptr<frmMember> member_;
    std::unique_ptr<frmPartnerships> partnerships_;
    std::unique_ptr<frmChooseMember> memberChooser_;
    std::unique_ptr<frmResetMpNo> resetMpNo_;
    std::unique_ptr<frmIssueMasterPoints> issueMPs_;
    std::unique_ptr<frmRetrieveMP> retrieveMP_;
    std::unique_ptr<frmImportCsv> importCsv_;
    std::unique_ptr<frmCompetitions> competitions_;
    std::unique_ptr<frmMasterPoints> masterPoints_;
    std::unique_ptr<frmCalendar> calendar_;
    std::unique_ptr<frmProgramFilesWarning> relocation_;
    std::unique_ptr<frmAbout> about_;
};

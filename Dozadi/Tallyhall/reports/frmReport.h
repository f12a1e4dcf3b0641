// "Generate Report": the report builder. The Report menu opens it for one of
// five kinds (members, subscriptions due, all master points, master points
// not yet credited, partnerships); the user picks the file, the title, the
// columns and their order, the sort order and a few options, and OK writes
// the page through GenerateReport and offers to open it. Every choice is
// kept per kind under the manager's key and restored the next time; nothing
// is stored before OK.
//
// The dialog is loaded once and hidden after OK and Cancel; Initialise resets
// it for each use.
#pragma once

#include "data/cDateRange.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class frmReport : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmReport(QWidget* parent = nullptr);

    // Report kinds.
    enum Kind : std::int16_t { Members = 0, SubsDue = 1, AllMasterPoints = 2, UncreditedMasterPoints = 3, Partnerships = 4 };

    // One column the user may include.
    struct ReportColumn {
        std::string Code;      // one letter; upper and lower case differ
        std::string ListText;
        std::string Heading;
        std::string Field;     // in the report writer's field syntax
    };

    // Raises "Unrecognised report type" (0x80040000, "frmReport") for a
    // type that is not one of "Members", "subsdue", "MasterPoints",
    // "UncreditedMasterPoints" and "Partnerships" (any case). DateRange
    // fills the date labels of the master-point kinds; SpecificMember (-1
    // for all) limits those kinds to one member.
    void Initialise(std::string_view DefaultFileName, std::string_view ReportType, std::string_view Preamble,
                    const cDateRange* DateRange, std::int32_t SpecificMember);

    // True from Initialise until a report has been written.
    bool Cancelled = true;

    // Opens the calendar on a date label with a caption; the main window
    // supplies it (its calendar dialog writes the chosen date into the label).
    std::function<void(dz::forms::Label* target, std::string_view caption)> ShowCalendar;

    Kind ReportKind() const { return kind_; }
    const std::vector<ReportColumn>& catalogue() const { return catalogue_; }
    const std::string& SettingsKey() const { return settingsKey_; }

    // Handlers, as the controls call them.
    void OK_Click();
    void Cancel_Click();
    void Browse_Click();
    void Include_Click();
    void Remove_Click();
    void MoveUp_Click();
    void MoveDown_Click();
    void UpdateButtons();
    void Timer1_Tick();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void addColumns(const std::vector<ReportColumn>& columns);
    int findCode(char code) const;
    // The parts shown for the kind.
    void showParts(bool byDate, bool byMPs, bool subsDue, bool dateRange, bool sortOrder, bool privacy, bool bboOnly);
    std::string chosenOrder(std::string& letter) const;

    Kind kind_ = Members;
    std::vector<ReportColumn> catalogue_;
    std::string settingsKey_;
    std::string fromClause_;
    std::string defaultFileName_;
    std::string preamble_;
    std::int32_t specificMember_ = -1;
    std::string fileToOpen_;
    bool privacyShown_ = false;
    // What is shown, kept apart from the widgets' own visibility, which
    // reads false while the dialog is hidden.
    bool showByDate_ = false, showByMPs_ = false, showSortOrder_ = false, showDateRange_ = false,
         showSubsDue_ = false;
    bool daysBusy_ = false;
    dz::forms::Timer* timer_ = nullptr;
};

/*
 * Lets the user match the columns of a comma-separated file to member fields, then runs the
 * import. Initialise reads the first record, fills the selectors with it as a sample and keeps it
 * in record_; OK_Click turns the selections into a mapping and stores record after record; finish
 * closes the file, sets ErrorResult and hides the form. ReadCsvLine serves both steps. Cancel
 * during a run only sets a flag, which the loop looks at between records. Since the file is closed
 * when a run ends, Initialise has to be called before the next one.
 */
#include "Tallyhall/ebu/frmImportCsv.h"

#include "Tallyhall/globals/Globals.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace dz::forms;

namespace {

constexpr const char* kCancelled = "Cancelled by user";

// Selectors 0 to 8 stand in the left column, 9 to 15 in the right.
constexpr int kLeftColumnCount = 9;

// The characters of a sample field a selector shows; a longer one is cut
// short with "...".
constexpr std::size_t kSampleMost = 40;

// A field the reader has already cut gets the dots whatever its length, because some of its text
// is missing. Otherwise 40 characters are shown whole, and 41 become the first 40 and "...".
std::string shortSample(const std::string& field, bool cut) {
    if (!cut && dz::rt::Len(field) <= kSampleMost) return field;
    return dz::rt::Left(field, kSampleMost) + "...";
}

// The constructor creates the selectors under these names and the later look-ups build the same
// text, so the two cannot drift apart.
std::string selectorName(int index) { return "cbFieldSelector(" + std::to_string(index) + ")"; }

} // namespace

frmImportCsv::frmImportCsv(QWidget* parent) : Form("frmImportCsv", parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setCaption("Import members from csv");
    setHelpContextID(HelpTopics::Import);
    auto* outer = new QVBoxLayout(client());
    auto* headers = addControl<CheckBox>("cbColumnHeaders");
    headers->setCaption("Check this box if the first line in the csv file contains column headers rather than "
                        "membership details.");
    outer->addWidget(headers);
    auto* split = addControl<CheckBox>("cbSplitAddresses");
    split->setCaption("Get house no/name and postcode from addresses.");
    outer->addWidget(split);
    auto* heading = addControl<Label>("lblSelect");
    heading->setCaption("Select field for:");
    outer->addWidget(heading);

    auto* grid = new QGridLayout;
    for (int i = 0; i < exchange::kCsvFieldCount; ++i) {
        // Each half of the grid takes three columns: the "OR" mark, the caption and the selector.
        // Field 8 stands in row 8 from column 0, field 9 in row 0 from column 3.
        const bool left = i < kLeftColumnCount;
        const int row = left ? i : i - kLeftColumnCount;
        const int col = left ? 0 : 3;
        if (i == exchange::csvFullName) {
            auto* orLabel = addControl<Label>("lblOr");
            orLabel->setCaption("OR");
            setControlFont(orLabel, controlFontName(orLabel), 8, true);
            grid->addWidget(orLabel, row, col, Qt::AlignRight);
        }
        auto* caption = addControl<Label>("lblField(" + std::to_string(i) + ")");
        caption->setCaption(std::string(exchange::CsvFieldName(i)) + ":");
        grid->addWidget(caption, row, col + 1, Qt::AlignRight);
        auto* selector = addControl<ComboBox>(selectorName(i), nullptr, vbComboDropdownList);
        selector->setMinimumWidth(twipsToPixels(2400));
        grid->addWidget(selector, row, col + 2);
        connect(selector, &ComboBox::Click, this, [this, i] { cbFieldSelector_Click(i); });
    }
    grid->setColumnMinimumWidth(3, twipsToPixels(300));
    outer->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    auto* progress = addControl<Label>("Progress");
    bottom->addWidget(progress, 1);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    bottom->addWidget(ok);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    bottom->addWidget(cancel);
    outer->addLayout(bottom);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

frmImportCsv::~frmImportCsv() = default;

bool frmImportCsv::Initialise(std::string_view fileBytes) {
    return Initialise(std::make_unique<exchange::CsvFile>(fileBytes));
}

bool frmImportCsv::Initialise(std::unique_ptr<exchange::CsvFile> file) {
    // Stands until a run or a failed read replaces it, so a dialog closed without a run reports a
    // cancel. A successful read of the sample leaves it alone.
    ErrorResult = kCancelled;
    MembersImported = 0;
    MemberClashes = 0;
    control<CheckBox>("cbColumnHeaders")->setValue(0);
    control<Label>("Progress")->setCaption("");
    running_ = false;
    cancelRequested_ = false;
    file_ = std::move(file);
    if (!ReadCsvLine()) {
        file_.reset();
        return false;
    }
    sample_.clear();
    for (std::size_t k = 0; k < record_.fields.size(); ++k)
        sample_.push_back(shortSample(record_.fields[k], record_.isCut(k)));
    // Setting a list index can raise Click; the flag keeps cbFieldSelector_Click from acting while
    // the selectors are only partly filled.
    filling_ = true;
    for (int i = 0; i < exchange::kCsvFieldCount; ++i) FillFieldSelector(i);
    filling_ = false;
    UpdateOkEnabled();
    return true;
}

// Moves record_ on to the next record. False means stop, and ErrorResult then tells why: empty at
// the end of the file, the reader's message after a failure. On success ErrorResult is not
// touched.
bool frmImportCsv::ReadCsvLine() {
    // The file is closed when a run ends: nothing more comes from it.
    if (!file_) {
        ErrorResult.clear();
        return false;
    }
    std::string error;
    switch (file_->Next(record_, error)) {
    case exchange::CsvFile::Result::Record:
        return true;
    case exchange::CsvFile::Result::End:
        ErrorResult.clear();
        return false;
    case exchange::CsvFile::Result::Failed:
        ErrorResult = error;
        return false;
    }
    return false;
}

void frmImportCsv::FillFieldSelector(int index) {
    auto* selector = control<ComboBox>(selectorName(index));
    selector->Clear();
    selector->AddItem("Not in file");
    // -1 marks a field that is not in the file. The other entries carry the column counted from 0
    // while their text counts from 1: the third column is shown as the third and carries 2.
    selector->setItemData(selector->NewIndex(), -1);
    for (std::size_t k = 1; k <= sample_.size(); ++k) {
        selector->AddItem(BridgeShares::OrdinalSuffix(static_cast<std::int16_t>(k), true) + " (" + sample_[k - 1] +
                          ")");
        selector->setItemData(selector->NewIndex(), static_cast<std::int32_t>(k - 1));
    }
    selector->setListIndex(0);
    selector->setEnabled(true);
}

// Entry 0 is "Not in file", so neither it nor an empty selection counts.
bool frmImportCsv::FieldSelected(int index) const { return control<ComboBox>(selectorName(index))->ListIndex() > 0; }

void frmImportCsv::UpdateOkEnabled() {
    bool any = false;
    for (int i = 0; i < exchange::kCsvFieldCount; ++i) any = any || FieldSelected(i);
    control<CommandButton>("OK")->setEnabled(any);
}

void frmImportCsv::cbFieldSelector_Click(int index) {
    if (filling_) return;
    filling_ = true;
    // A full name and its separate parts exclude each other. Touching a part resets the full name;
    // choosing a column for the full name resets the three parts, while setting it back to "Not in
    // file" leaves them. filling_ is set meanwhile so that these changes do not call back into
    // this method.
    if (index == exchange::csvFirstName || index == exchange::csvMiddleInitials || index == exchange::csvLastName) {
        control<ComboBox>(selectorName(exchange::csvFullName))->setListIndex(0);
    } else if (index == exchange::csvFullName && FieldSelected(index)) {
        for (int i : {exchange::csvFirstName, exchange::csvMiddleInitials, exchange::csvLastName})
            control<ComboBox>(selectorName(i))->setListIndex(0);
    }
    filling_ = false;
    UpdateOkEnabled();
}

void frmImportCsv::setSelectorsEnabled(bool enabled) {
    for (int i = 0; i < exchange::kCsvFieldCount; ++i) control<ComboBox>(selectorName(i))->setEnabled(enabled);
    control<CommandButton>("OK")->setEnabled(enabled);
}

// The text is taken by value, so OK_Click can pass ErrorResult itself. Hide comes last because the
// caller reads the results once the form hides.
void frmImportCsv::finish(std::string error) {
    running_ = false;
    file_.reset();
    ErrorResult = std::move(error);
    setSelectorsEnabled(true);
    Hide();
}

void frmImportCsv::OK_Click() {
    // DoEvents in the loop below lets clicks through, so a second call could arrive while the
    // first still runs.
    if (running_) return;
    running_ = true;
    cancelRequested_ = false;
    setSelectorsEnabled(false);

    exchange::CsvMapping mapping;
    for (int i = 0; i < exchange::kCsvFieldCount; ++i) {
        auto* selector = control<ComboBox>(selectorName(i));
        mapping.column[static_cast<std::size_t>(i)] = SelectedItemData(*selector, -1);
    }
    mapping.splitAddresses = control<CheckBox>("cbSplitAddresses")->Value() == 1;

    // The sample line is the first record unless it holds the headings.
    bool have = true;
    // Initialise left the first line in record_. If it holds headings the next line is read over
    // it; if not, it is stored as the first member. A file with nothing but headings ends here
    // with an empty ErrorResult and no members imported.
    if (control<CheckBox>("cbColumnHeaders")->Value() == 1) have = ReadCsvLine();
    else ErrorResult.clear();
    try {
        // At the end of the file and on an error this scope is left before finish runs; the early
        // returns call release first to keep the same order.
        DatabaseLevel level(*g_cDatabase);
        exchange::CsvMemberImport import(*g_cDatabase, *g_cPolicies, mapping);
        while (have) {
            switch (import.Store(record_)) {
            case exchange::CsvMemberImport::Outcome::Imported:
                MembersImported = dz::rt::add16(MembersImported, 1);
                control<Label>("Progress")->setCaption("Imported " +
                                                       PluralText(MembersImported, "member", "members", true));
                break;
            case exchange::CsvMemberImport::Outcome::Clash:
                MemberClashes = dz::rt::add16(MemberClashes, 1);
                break;
            case exchange::CsvMemberImport::Outcome::Refused:
                // A record that cannot be stored stops the run, as a badly
                // formed one does.
                level.release();
                finish(import.Refusal());
                return;
            }
            // Gives a click on Cancel its chance to set cancelRequested_. The record just handled
            // is already counted when the flag is looked at.
            DoEvents();
            if (cancelRequested_) {
                level.release();
                finish(kCancelled);
                return;
            }
            have = ReadCsvLine();
        }
    } catch (const dz::com::Error& e) {
        finish(e.description());
        return;
    }
    // ErrorResult is empty at the end of the file, or holds the read failure.
    finish(ErrorResult);
}

void frmImportCsv::Cancel_Click() {
    // OK_Click is still reading file_ further up the call stack, so the file must not be closed
    // here; the loop sees the flag and finishes by itself.
    if (running_) {
        cancelRequested_ = true;
        return;
    }
    ErrorResult = kCancelled;
    file_.reset();
    Hide();
}

void frmImportCsv::Form_QueryUnload(int& cancel, int unloadMode) {
    // Closing the window is Cancel; the dialog stays loaded for the next run.
    if (unloadMode != vbFormCode) {
        // Refuses the unload. The form is hidden instead, at once when idle, or by finish when a
        // run has noticed the cancel.
        cancel = 1;
        Cancel_Click();
    }
}

// "Import members from csv": the user tells which column of a
// comma-separated file holds which member field, using the file's first line
// as a sample; OK stores every line as a new or updated member. The caller
// reads ErrorResult and the two counts when the dialog hides.
#pragma once

#include "Tallyhall/ebu/MemberExchange.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class frmImportCsv : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmImportCsv(QWidget* parent = nullptr);
    ~frmImportCsv() override;

    // Empty after a completed run; otherwise what the caller shows under
    // "Import Failed".
    std::string ErrorResult;
    std::int16_t MembersImported = 0;
    std::int16_t MemberClashes = 0;

    // Resets the dialog for a run over the file and reads the sample line;
    // false when the file has no readable first record (ErrorResult then
    // holds the failure, or is empty for a file without records), and the
    // dialog is not to be shown.
    bool Initialise(std::unique_ptr<exchange::CsvFile> file);
    // The same over a file's bytes.
    bool Initialise(std::string_view fileBytes);

    void OK_Click();
    void Cancel_Click();
    void cbFieldSelector_Click(int index);
    bool Running() const { return running_; }

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    bool ReadCsvLine();
    void FillFieldSelector(int index);
    void UpdateOkEnabled();
    bool FieldSelected(int index) const;
    void setSelectorsEnabled(bool enabled);
    void finish(std::string error);

    std::unique_ptr<exchange::CsvFile> file_;
    exchange::CsvRecord record_;
    std::vector<std::string> sample_;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool filling_ = false;
};

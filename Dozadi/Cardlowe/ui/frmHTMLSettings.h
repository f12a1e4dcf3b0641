// The web page's settings, asked each time a page is written; the values
// are kept in the program's settings key as typed.
#pragma once

#include "Cardlowe/ui/WebPage.h"
#include "platform/forms/Form.h"

class frmHTMLSettings : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmHTMLSettings(QWidget* parent = nullptr);

    bool Cancelled = false;
    int ColumnsPerPage = 2;
    int RowsPerPage = 2;

    void Initialise();
    // The page's settings as the boxes hold them (after OK).
    cardlowe::WebPageSettings Settings() const;

    void nColumns_Change();
    void nRowsBetweenBreaks_Change();
    void OK_Click();
    void Cancel_Click();

private:
    void enableOK();
    bool busy_ = false;
};

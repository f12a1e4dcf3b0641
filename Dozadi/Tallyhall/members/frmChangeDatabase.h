// "Select Database Location": points the manager at the folder that holds
// the club database, or creates an empty club database in a folder that has
// none. Shown modally at start-up when no database is found and from File,
// Choose Database Location; the opener reads Cancelled afterwards. The
// window's close box acts as Cancel.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

class frmChangeDatabase : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmChangeDatabase(QWidget* parent = nullptr);

    // True unless the user left with OK (or created a database).
    bool Cancelled = true;

    void Initialise();

    void Browse_Click();
    void CreateDatabase_Click();
    void OK_Click();
    void Cancel_Click();
    void Help_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void DBFolder_Change();
    void ClubName_Change();
    void showClub(const std::string& name, const std::string& number);

    bool initialising_ = false;
};

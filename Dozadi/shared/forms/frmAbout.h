// The About box of a program: its icon, its name, its version and a line on
// what it is for; shown modally by the Help menu's About command.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/version/VersionInfo.h"

// The texts that differ between programs.
struct AboutTexts {
    std::string Caption;      // the window's caption
    std::string ProgramName;  // Label1
    std::string Description;  // Label3; "" leaves the label out
    std::string Program;      // whose icon Picture1 shows (ProgramIcon)

    static AboutTexts Tallyhall();
    static AboutTexts Clockwend();
};

class frmAbout : public dz::forms::Form {
    Q_OBJECT
public:
    // The version shown is read from the running program's file; versionFile
    // names another file (a library) to read it from instead.
    explicit frmAbout(AboutTexts texts, std::optional<std::filesystem::path> versionFile = std::nullopt,
                      QWidget* parent = nullptr);

    // Shows this version block instead of reading one from a file.
    void setVersionInfo(const dz::ver::VersionInfo& info) { info_ = info; }

    // "Version: " and the major, minor and revision numbers.
    static std::string VersionText(const dz::ver::VersionInfo& info);

    void OK_Click();

protected:
    void Form_Load() override;

private:
    AboutTexts texts_;
    std::optional<std::filesystem::path> versionFile_;
    std::optional<dz::ver::VersionInfo> info_;
};

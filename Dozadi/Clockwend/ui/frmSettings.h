// The "Settings" dialog of the clock: the sound schemas and their six sounds.
// Loaded once while the clock starts and kept loaded until it ends; OK and
// Cancel only hide it.
#pragma once

#include "Clockwend/core/Sounds.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <array>
#include <string>

class frmMain;

class frmSettings : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmSettings(frmMain& main);

    bool Cancelled = false;
    std::string GetSchemaName() const { return SchemaName; }

    int FindSchemaIndex(const std::string& name) const;
    void AddSchemaName(const std::string& name);
    void SelectSchemaName(const std::string& name);
    void LoadSchemaSounds(const std::string& name);
    void UpdateDeleteButton();
    void BrowseForSound(dz::forms::TextBox& box);
    void CheckSoundBox(dz::forms::TextBox& box, bool& allFound, bool& numbered);

    void SoundSchema_Change();
    void SoundSchema_Click();
    void DeleteSchema_Click();
    void OK_Click();
    void Cancel_Click();
    void StartOfRound_Change();

    // The six boxes in the order of the sound table.
    dz::forms::TextBox& Box(int index) const { return *boxes_[static_cast<std::size_t>(index)]; }
    clockwend::SoundSet BoxSounds() const;
    // The six sounds go to the clock's sound variables.
    void PassSoundsToMain();

    dz::forms::CommonDialog cDlg;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void setBoxSounds(const clockwend::SoundSet& sounds);
    frmMain& main_;
    std::string SchemaName = "Normal";
    std::string SchemaKey;
    std::array<dz::forms::TextBox*, 6> boxes_{};
    dz::forms::ComboBox* SoundSchema = nullptr;
    dz::forms::CommandButton* DeleteSchema = nullptr;
    bool changing_ = false;
};

// The clock's own property page: the border thickness of every clock the
// host hands it.
#pragma once

#include "platform/forms/Control.h"

#include <QPointer>

namespace dz::forms {
class TextBox;
}

namespace dialwick {

// Reads a dialog box's number as the window system does: an optional sign
// and decimal digits filling the whole text (blanks round it allowed); any
// other text reads as 0. The low 16 bits, signed.
std::int16_t dialogItemNumber(std::string_view text);

class AppearancePage final : public dz::com::Automation<AppearancePage>, public dz::forms::IPropertyPage {
public:
    AppearancePage();
    ~AppearancePage() override;

    dz::com::HRESULT QueryInterface(const dz::com::Guid& iid, void** out) noexcept override;
    void SetObjects(const std::vector<dz::com::DispatchRef>& objects) noexcept override { objects_ = objects; }
    std::string Title() noexcept override { return "Appearance"; }
    QWidget* Activate(QWidget* parent) noexcept override;
    bool IsDirty() noexcept override { return dirty_; }
    dz::com::HRESULT Apply() noexcept override;

    static const dz::com::ClassMembers<AppearancePage>& members();

private:
    std::vector<dz::com::DispatchRef> objects_;
    QPointer<QWidget> face_;
    dz::forms::TextBox* edit_ = nullptr;
    bool dirty_ = false;
};

} // namespace dialwick

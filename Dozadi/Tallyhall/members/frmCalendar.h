// The date-picking dialog: opened on a label that shows a date as text, it
// starts on that date (or a default), and OK writes the chosen date back into
// the label ("d mmmm yyyy", or "d mmm" for a day of no particular year).
// The opener gets nothing else back: the label is both source and result.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QPointer>

#include <string_view>

namespace dz::forms {
class HostedControl;
}

// 1 January 1800: no date, as the manager's dialogs pass it.
inline constexpr double kNoDate = -36522.0;

class frmCalendar : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmCalendar(QWidget* parent = nullptr);

    void Initialise(dz::forms::Label* Target, std::string_view strCaption, bool NoParticularYear,
                    double InitialDefault);
    void OK_Click();
    void Cancel_Click();

    // The hosted date selector.
    dz::forms::HostedControl* dateSelector() const { return selector_; }

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    dz::forms::HostedControl* selector_ = nullptr;
    QPointer<dz::forms::Label> target_;
    bool noParticularYear_ = false;
};

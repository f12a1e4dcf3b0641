// The windows of outgoing mail: "Send Email", which shows a message before
// it goes and asks for the account's password, and "Mail Settings", which
// sets the server, its port and protection, the user name and the sender.
#pragma once

#include "platform/forms/Form.h"
#include "platform/mail/SendWindow.h"

namespace dz::mail {

// The text shown while no server or no sender is set (Send stays disabled).
inline constexpr const char* kNoServerText =
    "No outgoing mail server is set. Use Mail Settings to set one, or Cancel and send the files yourself.";

class frmSendEmail : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmSendEmail(QWidget* parent = nullptr);

    // Shows the message and the current settings.
    void Initialise(const Message& message);
    // The end of the last showing.
    const Outcome& Result() const { return outcome_; }

    void cmdSend_Click();
    void cmdSettings_Click();
    void cmdCancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void showSettings();
    void updateSend();
    Message message_;
    Settings settings_;
    Outcome outcome_;
};

class frmMailSettings : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMailSettings(QWidget* parent = nullptr);

    // Fills the boxes from the stored settings.
    void Initialise();
    // True after OK stored the settings.
    bool Saved() const { return saved_; }

    void cboSecurity_Click();
    void txtPort_Change();
    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    bool saved_ = false;
    bool loading_ = false;
};

} // namespace dz::mail

/*
 * Builds and runs two modal windows: one that shows a message and sends it on request, and one
 * that edits the stored mail settings. The windows pass no settings to each other; each reads them
 * with loadSettings, so what the second one saves reaches the first when showSettings reads again.
 * Initialise has to run before a window is shown, because it fills the controls and resets the
 * result. The buttons then only set the result and hide the window, and sendThroughWindow picks
 * the outcome up once the modal showing is over.
 */
#include "platform/mail/MailForms.h"

#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cctype>

using namespace dz::forms;

namespace dz::mail {

namespace {

// The name is the key by which control<Label>(name) finds the label later: lblPassword and
// lblProblem are looked up that way, so renaming one here means renaming it there.
Label* caption(Form& form, const char* name, const char* text) {
    auto* label = form.addControl<Label>(name);
    label->setCaption(text);
    return label;
}

// Indexed by the Security value, and also the order of the entries in cboSecurity, so position and
// enum must stay in step: 0 is None, 1 STARTTLS, 2 TLS.
const char* kSecurityNames[] = {"None", "STARTTLS", "TLS"};

// Restores the pointer however the send ends.
struct Hourglass {
    // Member initialisers run before the constructor's body, so this holds the pointer as it was
    // and not the hourglass.
    int before = Screen::MousePointer();
    Hourglass() { Screen::setMousePointer(vbHourglass); }
    ~Hourglass() { Screen::setMousePointer(before); }
};

} // namespace

// ---- Send Email ----------------------------------------------------------------

frmSendEmail::frmSendEmail(QWidget* parent) : Form("frmSendEmail", parent) {
    setCaption("Send Email");
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());
    auto* grid = new QGridLayout;
    grid->addWidget(caption(*this, "Label1", "To:"), 0, 0);
    grid->addWidget(addControl<Label>("lblTo"), 0, 1);
    grid->addWidget(caption(*this, "Label2", "Subject:"), 1, 0);
    grid->addWidget(addControl<Label>("lblSubject"), 1, 1);
    grid->addWidget(caption(*this, "Label3", "Attachments:"), 2, 0, Qt::AlignTop);
    auto* files = addControl<ListBox>("lstAttachments");
    files->setFixedHeight(twipsToPixels(900));
    grid->addWidget(files, 2, 1);
    column->addLayout(grid);
    auto* text = addControl<TextArea>("txtMessage");
    text->setLocked(true);
    text->setFixedSize(twipsToPixels(7200), twipsToPixels(1800));
    column->addWidget(text);

    auto* server = addControl<Label>("lblServer");
    server->setWordWrap(true);
    server->setFixedWidth(twipsToPixels(7200));
    column->addWidget(server);
    // Only one of lblServer and lblNoServer is visible at a time; showSettings chooses which.
    auto* none = addControl<Label>("lblNoServer");
    none->setCaption(kNoServerText);
    none->setWordWrap(true);
    none->setFixedWidth(twipsToPixels(7200));
    QFont bold = none->font();
    bold.setBold(true);
    none->setFont(bold);
    column->addWidget(none);

    auto* row = new QHBoxLayout;
    row->addWidget(caption(*this, "lblPassword", "Password:"));
    auto* password = addControl<TextBox>("txtPassword");
    password->setPasswordChar("*");
    password->setFixedWidth(twipsToPixels(3000));
    row->addWidget(password);
    row->addStretch(1);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    auto* settings = addControl<CommandButton>("cmdSettings");
    settings->setCaption("Mail Settings...");
    buttons->addWidget(settings);
    buttons->addStretch(1);
    auto* sendButton = addControl<CommandButton>("cmdSend");
    sendButton->setCaption("Send");
    sendButton->setDefault(true);
    auto* cancel = addControl<CommandButton>("cmdCancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    for (auto* b : {settings, sendButton, cancel}) b->setMinimumWidth(twipsToPixels(1215));
    buttons->addWidget(sendButton);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // The layout holds the window to its size hint, so the window follows when showSettings swaps
    // the two server labels and the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(password, &TextBox::Change, this, [this] { updateSend(); });
    connect(sendButton, &CommandButton::Click, this, [this] { cmdSend_Click(); });
    connect(settings, &CommandButton::Click, this, [this] { cmdSettings_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { cmdCancel_Click(); });
}

// The outcome starts as a cancelled one, so a showing that ends without a send reports a
// cancellation and not an empty error. The window may be filled again for another message: the
// list is emptied first and any password left over is cleared. showSettings comes last because it
// decides from the stored settings and the now empty password box whether Send is enabled.
void frmSendEmail::Initialise(const Message& message) {
    Load();
    message_ = message;
    outcome_ = Outcome{};
    outcome_.error = kCancelledText;
    outcome_.stage = Stage::Sending;
    control<Label>("lblTo")->setCaption(message.to);
    control<Label>("lblSubject")->setCaption(message.subject);
    auto* files = control<ListBox>("lstAttachments");
    files->Clear();
    for (const auto& path : message.attachments) files->AddItem(attachmentName(path));
    control<TextArea>("txtMessage")->setText(message.text);
    control<TextBox>("txtPassword")->setText("");
    showSettings();
}

// Reads the stored settings afresh and brings the labels, the password box and Send into line with
// them. It runs at the start, after Mail Settings closes, and when a send finds the settings
// incomplete. With port 587, security 1 and no user, the label reads "port 587 (STARTTLS), without
// a login". The index into kSecurityNames relies on loadSettings giving only 0 to 2.
void frmSendEmail::showSettings() {
    settings_ = loadSettings();
    const bool ready = settings_.complete();
    control<Label>("lblNoServer")->setVisible(!ready);
    auto* server = control<Label>("lblServer");
    server->setVisible(ready);
    if (ready)
        server->setCaption("Sending through " + settings_.server + ", port " + std::to_string(settings_.port) + " (" +
                           kSecurityNames[settings_.security] + ")" +
                           (settings_.user.empty() ? std::string(", without a login") : ", as " + settings_.user) +
                           ", from " + settings_.from + ".");
    // Without a login there is no password to ask for.
    const bool login = ready && !settings_.user.empty();
    control<TextBox>("txtPassword")->setEnabled(login);
    control<Label>("lblPassword")->setEnabled(login);
    updateSend();
}

// Send needs a server and a sender, and a password only when a user name is set. With a user name
// and an empty box it is disabled, and the first character typed enables it; without a user name
// the empty box does not matter.
void frmSendEmail::updateSend() {
    // With a login, Send waits for the password.
    const bool login = !settings_.user.empty();
    control<CommandButton>("cmdSend")->setEnabled(settings_.complete() &&
                                                   (!login || !control<TextBox>("txtPassword")->Text().empty()));
}

void frmSendEmail::cmdSend_Click() {
    // The settings are read again because the stored values may have changed since the window was
    // filled; if they are no longer complete, the window stays open and shows the notice instead
    // of sending.
    settings_ = loadSettings();
    if (!settings_.complete()) {
        showSettings();
        return;
    }
    auto* password = control<TextBox>("txtPassword");
    {
        // The inner block ends the hourglass before the window hides. The send runs on this
        // thread, so the window does not react until send returns, which the timeouts in Settings
        // bound.
        Hourglass wait;
        std::string typed = password->Text();
        outcome_ = send(settings_, message_, typed);
        std::fill(typed.begin(), typed.end(), '\0');
    }
    // The password is asked afresh at every send.
    password->setText("");
    // The window hides after a failed send too; the caller learns of the failure from outcome_ and
    // has to show a new window to try again.
    Hide();
}

void frmSendEmail::cmdSettings_Click() {
    frmMailSettings settings(this);
    settings.Initialise();
    settings.Show(vbModal, this);
    // Done whether the settings were saved or cancelled, as reading them again after Cancel merely
    // gives the same values.
    showSettings();
}

void frmSendEmail::cmdCancel_Click() {
    // Replaces the whole outcome, so that no error or stage from an earlier send stays in it.
    outcome_ = Outcome{};
    outcome_.error = kCancelledText;
    outcome_.stage = Stage::Sending;
    control<TextBox>("txtPassword")->setText("");
    Hide();
}

void frmSendEmail::Form_QueryUnload(int& cancel, int unloadMode) {
    // Closing by the close box takes the path of the Cancel button, so the outcome is set the same
    // way.
    closeBoxActsAsCancel(cancel, unloadMode, [this] { cmdCancel_Click(); });
}

Outcome sendThroughWindow(const Message& message) {
    // The window lives only in this call, so the outcome is returned by value, copied before the
    // window is destroyed.
    frmSendEmail window;
    window.Initialise(message);
    window.Show(vbModal);
    return window.Result();
}

// ---- Mail Settings -------------------------------------------------------------

frmMailSettings::frmMailSettings(QWidget* parent) : Form("frmMailSettings", parent) {
    setCaption("Mail Settings");
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());
    auto* grid = new QGridLayout;
    grid->addWidget(caption(*this, "Label1", "Outgoing mail server:"), 0, 0);
    grid->addWidget(addControl<TextBox>("txtServer"), 0, 1);
    grid->addWidget(caption(*this, "Label2", "Security:"), 1, 0);
    auto* security = addControl<ComboBox>("cboSecurity");
    // A drop-down list allows no free text, so the choice is an index into kSecurityNames.
    security->setStyle(vbComboDropdownList);
    for (const char* name : kSecurityNames) security->AddItem(name);
    grid->addWidget(security, 1, 1);
    grid->addWidget(caption(*this, "Label3", "Port:"), 2, 0);
    grid->addWidget(addControl<TextBox>("txtPort"), 2, 1);
    grid->addWidget(caption(*this, "Label4", "User name:"), 3, 0);
    grid->addWidget(addControl<TextBox>("txtUser"), 3, 1);
    grid->addWidget(caption(*this, "Label5", "Sender address:"), 4, 0);
    grid->addWidget(addControl<TextBox>("txtFrom"), 4, 1);
    for (const char* name : {"txtServer", "txtPort", "txtUser", "txtFrom"})
        control<TextBox>(name)->setFixedWidth(twipsToPixels(4200));
    security->setFixedWidth(twipsToPixels(4200));
    column->addLayout(grid);
    auto* note = caption(*this, "lblNote",
                         "The password is asked for each time mail is sent; it is never stored.");
    note->setWordWrap(true);
    column->addWidget(note);
    auto* problem = caption(*this, "lblProblem", "");
    problem->setVisible(false);
    column->addWidget(problem);
    auto buttons = addOkCancelButtons(*this);
    column->addLayout(buttons.row);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(security, &ComboBox::Click, this, [this] { cboSecurity_Click(); });
    connect(control<TextBox>("txtPort"), &TextBox::Change, this, [this] { txtPort_Change(); });
    connect(buttons.ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(buttons.cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmMailSettings::Initialise() {
    Load();
    saved_ = false;
    // While loading_ is set, the two change handlers return at once. Otherwise choosing the stored
    // security could replace the port, and the port would be checked before its box was filled.
    // The check is then made once by hand, so OK starts in the right state.
    loading_ = true;
    const Settings s = loadSettings();
    control<TextBox>("txtServer")->setText(s.server);
    control<ComboBox>("cboSecurity")->setListIndex(s.security);
    control<TextBox>("txtPort")->setText(std::to_string(s.port));
    control<TextBox>("txtUser")->setText(s.user);
    control<TextBox>("txtFrom")->setText(s.from);
    loading_ = false;
    txtPort_Change();
}

void frmMailSettings::cboSecurity_Click() {
    if (loading_) return;
    // The usual ports follow the protection while the port is one of them.
    auto* port = control<TextBox>("txtPort");
    // Going from STARTTLS to TLS turns 587 into 465, and going back turns 465 into 587. A port
    // such as 2525 was chosen on purpose and stays. None also gives 587, so a typed 25 becomes 587
    // when None is picked.
    const int security = control<ComboBox>("cboSecurity")->ListIndex();
    const std::string now = port->Text();
    if (now == "587" || now == "465" || now == "25" || now.empty())
        port->setText(security == securityTls ? "465" : "587");
}

void frmMailSettings::txtPort_Change() {
    if (loading_) return;
    const std::string text = control<TextBox>("txtPort")->Text();
    // The length limit and the digit test come before stol, which would throw on empty text or
    // letters and could overflow on a long number. "70000" passes both but fails the range, "0"
    // fails it too, and "00025" is accepted as 25.
    bool ok = !text.empty() && text.size() <= 5;
    for (unsigned char c : text) ok = ok && std::isdigit(c);
    ok = ok && std::stol(text) >= 1 && std::stol(text) <= 65535;
    auto* problem = control<Label>("lblProblem");
    problem->setCaption(ok ? "" : "The port must be a number from 1 to 65535.");
    problem->setVisible(!ok);
    control<CommandButton>("OK")->setEnabled(ok);
}

void frmMailSettings::OK_Click() {
    Settings s;
    s.server = control<TextBox>("txtServer")->Text();
    s.security = control<ComboBox>("cboSecurity")->ListIndex();
    // An index outside the list, such as -1 for no choice, falls back to STARTTLS and not to an
    // unprotected link.
    if (s.security < securityNone || s.security > securityTls) s.security = securityStartTls;
    const std::string port = control<TextBox>("txtPort")->Text();
    // stoi throws on text that is no number; txtPort_Change keeps OK disabled unless the box holds
    // 1 to 65535.
    s.port = std::stoi(port);
    s.user = control<TextBox>("txtUser")->Text();
    s.from = control<TextBox>("txtFrom")->Text();
    saved_ = saveSettings(s);
    if (!saved_) {
        // Closing would lose what was typed and leave the old server in use
        // without a word; the window stays open for another try or Cancel.
        MsgBox("The mail settings could not be saved. Try again, or Cancel.", vbExclamation,
               "Mail Settings");
        return;
    }
    Hide();
}

void frmMailSettings::Cancel_Click() {
    saved_ = false;
    Hide();
}

void frmMailSettings::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}

} // namespace dz::mail

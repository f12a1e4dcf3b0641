// The mail windows headless: "Send Email" shows the message, asks for the
// password and sends through a server the test starts; without a server it
// says so and only Cancel is left; "Mail Settings" stores what was typed.
#include "platform/mail/MailForms.h"
#include "platform/mail/testing/SmtpSink.h"

#include "platform/forms/Controls.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace dz::mail;
using dz::forms::CommandButton;
using dz::forms::ComboBox;
using dz::forms::Form;
using dz::forms::Label;
using dz::forms::ListBox;
using dz::forms::TextArea;
using dz::forms::TextBox;
using dz::forms::testing::saveScreenshot;
using dz::forms::testing::ScriptedResponder;

// Checks on a window sit in a handler given to script.onShowModal, which runs while the window is
// shown modally. A test therefore registers its handler before the call that opens the window, and
// reads the Outcome after that call returns.
class MailWindows : public ::testing::Test {
protected:
    MailWindows() {
        dz::fs::makeFolders("C:\\Upload");
        dz::fs::writeFile("C:\\Upload\\DS123-0007AOak.csv", "A,1\r\nT,1\r\n");
        msg.to = "upload@ebu.test";
        msg.subject = "Master Points";
        msg.text = "Please find attached the Master Points submission for Oak.\r\n\r\nThank you.";
        msg.attachments = {"C:\\Upload\\DS123-0007AOak.csv"};
    }
    // The extra authority is set through a free function and would outlive the fixture, so it is
    // emptied for the next test.
    ~MailWindows() override { setExtraCaFile(""); }
    // Stores the settings where the windows load them from, so the sink must already be running to
    // have a port. A failed ASSERT here leaves this helper but not the test that called it.
    void useSink(const dz::mail::testing::SmtpSink& sink) {
        Settings s;
        s.server = "127.0.0.1";
        s.port = sink.port();
        s.user = "club";
        s.from = "secretary@oak.test";
        ASSERT_TRUE(saveSettings(s));
        setExtraCaFile(sink.caFile().string());
    }

    // Declared first, so it is built before the other members and destroyed after them.
    dz::testing::TempPrefix prefix;
    ScriptedResponder script;
    Message msg;
};

// The sink is left at its defaults, so it offers STARTTLS and accepts club with s3cret-Pw, the
// same login that useSink and the handler supply.
TEST_F(MailWindows, SendShowsTheMessageAndSendsWithThePasswordTyped) {
    dz::mail::testing::SmtpSink sink;
    useSink(sink);
    script.onShowModal("frmSendEmail", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Send Email");
        EXPECT_EQ(f.control<Label>("lblTo")->Caption(), "upload@ebu.test");
        EXPECT_EQ(f.control<Label>("lblSubject")->Caption(), "Master Points");
        // The list shows the bare file name; the folder C:\Upload is left out.
        EXPECT_EQ(f.control<ListBox>("lstAttachments")->List(0), "DS123-0007AOak.csv");
        EXPECT_EQ(f.control<TextArea>("txtMessage")->Text(),
                  "Please find attached the Master Points submission for Oak.\r\n\r\nThank you.");
        EXPECT_FALSE(f.control<Label>("lblNoServer")->isVisibleTo(&f));
        auto* password = f.control<TextBox>("txtPassword");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(f.control<CommandButton>("cmdSend")->isEnabled()) << "the password comes first";
        password->setText("s3cret-Pw");
        EXPECT_TRUE(f.control<CommandButton>("cmdSend")->isEnabled());
        saveScreenshot(f, "platform/frmSendEmail");
        f.control<CommandButton>("cmdSend")->click();
        // The form still exists after the click returns, so the emptied box can be read here.
        EXPECT_EQ(password->Text(), "") << "the password is not kept";
    });
    const Outcome out = sendThroughWindow(msg);
    EXPECT_TRUE(out.sent) << out.error;
    // An ASSERT, because the next line indexes the first mail.
    ASSERT_EQ(sink.mails().size(), 1u);
    // Part 0 is the message text and part 1 the attachment, which must match the ten bytes the
    // fixture wrote.
    EXPECT_EQ(dz::mail::testing::parseMail(sink.mails()[0].data).parts.at(1).body, "A,1\r\nT,1\r\n");
}

// The handler ends after one click on Send and does not press Cancel, yet sendThroughWindow must
// return with the failure of that attempt.
TEST_F(MailWindows, AWrongPasswordEndsInLibcurlsText) {
    dz::mail::testing::SmtpSink sink;
    useSink(sink);
    script.onShowModal("frmSendEmail", [](Form& f) {
        f.control<TextBox>("txtPassword")->setText("not-it");
        f.control<CommandButton>("cmdSend")->click();
    });
    const Outcome out = sendThroughWindow(msg);
    EXPECT_FALSE(out.sent);
    EXPECT_NE(out.error.find("Login denied"), std::string::npos) << out.error;
    EXPECT_EQ(out.error.find("not-it"), std::string::npos);
    EXPECT_TRUE(sink.mails().empty());
}

// useSink is not called here, so the new prefix holds no stored server.
TEST_F(MailWindows, WithoutAServerOnlyCancelIsLeft) {
    script.onShowModal("frmSendEmail", [](Form& f) {
        auto* none = f.control<Label>("lblNoServer");
        EXPECT_TRUE(none->isVisibleTo(&f));
        EXPECT_EQ(none->Caption(), "No outgoing mail server is set. Use Mail Settings to set one, or Cancel and "
                                   "send the files yourself.");
        EXPECT_FALSE(f.control<CommandButton>("cmdSend")->isEnabled());
        saveScreenshot(f, "platform/frmSendEmail-NoServer");
        f.control<CommandButton>("cmdCancel")->click();
    });
    const Outcome out = sendThroughWindow(msg);
    EXPECT_FALSE(out.sent);
    // A cancel comes back as an ordinary unsent Outcome with a fixed text. Its stage is Sending
    // although nothing was sent, so the stage alone does not show that a connection was made.
    EXPECT_EQ(out.error, "Sending cancelled by the user.");
    EXPECT_EQ(out.stage, Stage::Sending);
}

TEST_F(MailWindows, MailSettingsFromTheSendWindowStoreTheServer) {
    dz::mail::testing::SmtpSink sink;
    // The authority is set by hand here because useSink would also store the settings this test
    // expects the window to store.
    setExtraCaFile(sink.caFile().string());
    const std::string port = std::to_string(sink.port());
    script.onShowModal("frmSendEmail", [&](Form& f) {
        EXPECT_FALSE(f.control<CommandButton>("cmdSend")->isEnabled());
        // Registered inside the outer handler and before cmdSettings is clicked, since that click
        // opens the second window.
        script.onShowModal("frmMailSettings", [&](Form& s) {
            EXPECT_EQ(s.Caption(), "Mail Settings");
            EXPECT_EQ(s.control<TextBox>("txtPort")->Text(), "587");
            EXPECT_EQ(s.control<ComboBox>("cboSecurity")->Text(), "STARTTLS");
            // Choosing from the list in code has the same effect as a user's choice: the port goes
            // from 587 to 465.
            s.control<ComboBox>("cboSecurity")->setListIndex(securityTls);
            EXPECT_EQ(s.control<TextBox>("txtPort")->Text(), "465") << "the usual port follows";
            s.control<ComboBox>("cboSecurity")->setListIndex(securityStartTls);
            // 70000 is above 65535, the highest port number, so OK is disabled and the problem
            // label appears.
            s.control<TextBox>("txtPort")->setText("70000");
            EXPECT_FALSE(s.control<CommandButton>("OK")->isEnabled());
            EXPECT_TRUE(s.control<Label>("lblProblem")->isVisibleTo(&s));
            s.control<TextBox>("txtServer")->setText("127.0.0.1");
            // Typed after the security is chosen, because that choice can rewrite the port.
            s.control<TextBox>("txtPort")->setText(port);
            s.control<TextBox>("txtUser")->setText("club");
            s.control<TextBox>("txtFrom")->setText("Oak Club <secretary@oak.test>");
            EXPECT_TRUE(s.control<CommandButton>("OK")->isEnabled());
            saveScreenshot(s, "platform/frmMailSettings");
            s.control<CommandButton>("OK")->click();
        });
        // The click returns once the settings window has closed, so the next lines see the send
        // window with the new server taken up.
        f.control<CommandButton>("cmdSettings")->click();
        EXPECT_FALSE(f.control<CommandButton>("cmdSend")->isEnabled()) << "the password comes first";
        EXPECT_FALSE(f.control<Label>("lblNoServer")->isVisibleTo(&f));
        f.control<TextBox>("txtPassword")->setText("s3cret-Pw");
        f.control<CommandButton>("cmdSend")->click();
    });
    const Outcome out = sendThroughWindow(msg);
    EXPECT_TRUE(out.sent) << out.error;
    // Read back from the store, which shows that OK saved the values and did not just hand them to
    // the open window.
    const Settings stored = loadSettings();
    EXPECT_EQ(stored.server, "127.0.0.1");
    EXPECT_EQ(stored.port, sink.port());
    EXPECT_EQ(stored.security, securityStartTls);
    EXPECT_EQ(stored.from, "Oak Club <secretary@oak.test>");
    EXPECT_EQ(sink.mails().size(), 1u);
}

TEST_F(MailWindows, CancelledSettingsChangeNothing) {
    frmMailSettings settings;
    settings.Initialise();
    script.onShowModal("frmMailSettings", [](Form& s) {
        s.control<TextBox>("txtServer")->setText("smtp.elsewhere.test");
        s.control<CommandButton>("Cancel")->click();
    });
    // The call returns after the handler has clicked Cancel; Saved() then tells how the window
    // ended.
    settings.Show(dz::forms::vbModal);
    EXPECT_FALSE(settings.Saved());
    EXPECT_EQ(loadSettings().server, "");
}

TEST_F(MailWindows, SettingsThatCannotBeSavedAreSaidSoAndTheWindowStaysOpen) {
    // The user's registry store cannot be opened: a folder stands in its place.
    dz::reg::resetForTesting();
    const auto store = prefix.path() / "registry" / "user.db";
    // The three names are user.db, user.db-wal and user.db-shm, the database and SQLite's side
    // files. They must go first, since a folder cannot be made where a file stands; a name that
    // does not exist is no error to remove.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(store.string() + suffix);
    std::filesystem::create_directories(store);

    frmMailSettings settings;
    settings.Initialise();
    script.onShowModal("frmMailSettings", [&](Form& s) {
        s.control<TextBox>("txtServer")->setText("smtp.oak.test");
        s.control<TextBox>("txtFrom")->setText("secretary@oak.test");
        // Expected before OK is clicked, because the box comes up during that click.
        script.expectBox("Mail Settings", "The mail settings could not be saved. Try again, or Cancel.",
                         dz::forms::vbOK);
        s.control<CommandButton>("OK")->click();
        script.verify();
        // The value is the icon alone, as a box with just an OK button adds 0 to it.
        EXPECT_EQ(script.boxes().back().buttons, dz::forms::vbExclamation);
        EXPECT_TRUE(s.isVisible()) << "the window stays open with what was typed";
        EXPECT_EQ(s.control<TextBox>("txtServer")->Text(), "smtp.oak.test");
        // The failed save left the window open, so the handler has to close it itself.
        s.control<CommandButton>("Cancel")->click();
    });
    settings.Show(dz::forms::vbModal);
    EXPECT_FALSE(settings.Saved());

    // Takes the folder away before the reset, so that the store can be opened again as a file.
    std::filesystem::remove(store);
    dz::reg::resetForTesting();
}

} // namespace

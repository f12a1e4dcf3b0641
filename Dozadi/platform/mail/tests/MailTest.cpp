// Sending mail against an SMTP server started on 127.0.0.1 by the test:
// the message as it arrives, the settings, and every way a send can fail,
// with the password kept out of every text.
#include "platform/mail/Mail.h"
#include "platform/mail/testing/SmtpSink.h"

#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace dz::mail;
using dz::mail::testing::parseMail;
using dz::mail::testing::SinkOptions;
using dz::mail::testing::SinkTls;
using dz::mail::testing::SmtpSink;

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Every byte value, line ends of both kinds, and a line holding only a dot.
std::string awkwardBytes() {
    // SMTP doubles a dot that begins a line and ends a message at a line holding one dot, so these
    // lines would show up a mistake in either step.
    std::string bytes = "C,Date,Description\r\nA,01-Mar-09,Pairs\n.\r\n..\r\n";
    // Includes the zero byte, so the content has to be handled by length and not as a C string.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Ends on a dot without a line break: 45 bytes of text, 256 byte values and these 3 make 304.
    return bytes + "\r\n.";
}

// These tests call send directly, with the settings and the password as arguments, so nothing has
// to be saved first.
class Mail : public ::testing::Test {
protected:
    // The security must suit the sink's TLS mode for a send to succeed; the failure cases mismatch
    // them on purpose. The sender has a display name, so tests can tell the From header from the
    // bare envelope address.
    Settings settingsFor(const SmtpSink& sink, std::int32_t security = securityStartTls) {
        Settings s;
        s.server = "127.0.0.1";
        s.port = sink.port();
        s.security = security;
        s.user = "club";
        s.from = "Oak Club <secretary@oak.test>";
        return s;
    }
    // Writes the attachment on each call, so the file is there before send reads it.
    Message message() {
        Message m;
        m.to = "upload@ebu.test";
        m.subject = "Master Points";
        m.text = "Please find attached.\r\n\r\nSecond paragraph.";
        dz::fs::makeFolders("C:\\Upload");
        dz::fs::writeFile("C:\\Upload\\DS123-0007AOak.csv", awkwardBytes());
        m.attachments = {"C:\\Upload\\DS123-0007AOak.csv"};
        return m;
    }
    // Runs even when an ASSERT has ended the test early, so no sink's authority carries over to
    // the next test.
    void TearDown() override { setExtraCaFile(""); }

    dz::testing::TempPrefix prefix;
    // Must equal the default password in SinkOptions, or each login to a default sink would be
    // refused.
    const std::string password = "s3cret-Pw";
};

TEST_F(Mail, StartTlsLoginAndTheMessageByteForByte) {
    SmtpSink sink;
    setExtraCaFile(sink.caFile().string());
    const Outcome out = send(settingsFor(sink), message(), password);
    ASSERT_TRUE(out.sent) << out.error;

    const auto mails = sink.mails();
    ASSERT_EQ(mails.size(), 1u);
    // The envelope carries the bare address, while the From header checked below keeps the display
    // name.
    EXPECT_EQ(mails[0].from, "secretary@oak.test");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"upload@ebu.test"});
    EXPECT_TRUE(mails[0].encrypted);
    EXPECT_EQ(mails[0].loginUser, "club");

    const auto parsed = parseMail(mails[0].data);
    EXPECT_EQ(parsed.header("subject"), "Master Points");
    EXPECT_EQ(parsed.header("to"), "upload@ebu.test");
    EXPECT_EQ(parsed.header("from"), "Oak Club <secretary@oak.test>");
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].body, "Please find attached.\r\n\r\nSecond paragraph.");
    EXPECT_EQ(parsed.parts[1].fileName(), "DS123-0007AOak.csv");
    EXPECT_EQ(parsed.parts[1].body, awkwardBytes());

    // Nothing about the login went over before the link was encrypted.
    const auto commands = sink.commands();
    const auto tls = std::find(commands.begin(), commands.end(), "STARTTLS");
    // AUTH carries arguments, so it is matched by its beginning: rfind with position 0 can match
    // only at the start of the line. STARTTLS stands alone and is compared whole.
    const auto auth = std::find_if(commands.begin(), commands.end(),
                                   [](const std::string& c) { return lower(c).rfind("auth", 0) == 0; });
    ASSERT_NE(tls, commands.end());
    ASSERT_NE(auth, commands.end());
    // find_if gives the first AUTH, so if that one comes after STARTTLS, the later ones do too.
    EXPECT_LT(tls - commands.begin(), auth - commands.begin());
}

TEST_F(Mail, TlsFromTheFirstByteAndPlainWithoutLogin) {
    {
        // Only the TLS mode is given; the login keeps its defaults, which settingsFor and password
        // match.
        SmtpSink sink(SinkOptions{SinkTls::Implicit});
        setExtraCaFile(sink.caFile().string());
        const Outcome out = send(settingsFor(sink, securityTls), message(), password);
        ASSERT_TRUE(out.sent) << out.error;
        ASSERT_EQ(sink.mails().size(), 1u);
        EXPECT_TRUE(sink.mails()[0].encrypted);
    }
    {
        // The second value is the user: empty, so the sink takes mail without a login. The
        // client's user is emptied below to match.
        SmtpSink sink(SinkOptions{SinkTls::None, ""});
        Settings s = settingsFor(sink, securityNone);
        s.user = "";
        Message m = message();
        // Without an attachment the text is the sole content, and parseMail still gives it as part
        // 0.
        m.attachments.clear();
        const Outcome out = send(s, m, "");
        ASSERT_TRUE(out.sent) << out.error;
        ASSERT_EQ(sink.mails().size(), 1u);
        EXPECT_FALSE(sink.mails()[0].encrypted);
        EXPECT_EQ(sink.mails()[0].loginUser, "");
        EXPECT_EQ(parseMail(sink.mails()[0].data).parts.at(0).body, m.text);
    }
}

struct Failure {
    const char* name;
    SinkOptions sink;
    std::int32_t security;
    bool trustSink;
    std::string typedPassword;
    // Compared with the error after lower() has been applied, so a capital letter here could not
    // match.
    const char* errorWord; // a word of libcurl's description, lower case
};

TEST_F(Mail, FailuresSayWhyAndNeverCarryThePassword) {
    // The third case asks for STARTTLS from a sink that does not offer it, and the send must fail
    // instead of going on in the clear. The fourth sets the silent flag, the last member of
    // SinkOptions.
    const std::vector<Failure> cases = {
        {"refused login", SinkOptions{}, securityStartTls, true, "wrong-Pw-99", "login"},
        {"untrusted certificate", SinkOptions{}, securityStartTls, false, password, "certificate"},
        {"no STARTTLS offered", SinkOptions{SinkTls::None}, securityStartTls, true, password, "starttls"},
        {"silent server", SinkOptions{SinkTls::StartTls, "club", password, true}, securityStartTls, true, password,
         "time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each case, so its mails and commands belong to that case alone.
        SmtpSink sink(c.sink);
        // The empty string matters in the second case: it takes away the authority that the first
        // case set.
        setExtraCaFile(c.trustSink ? sink.caFile().string() : "");
        Settings s = settingsFor(sink, c.security);
        // Only the silent server is meant to run out of time; the others
        // keep the usual bound so that a slow machine fails them for their
        // own reason.
        if (c.sink.silent) s.responseTimeoutMs = 1000;
        const Outcome out = send(s, message(), c.typedPassword);
        EXPECT_FALSE(out.sent);
        // All four cases break off before a login has succeeded, so they share this stage.
        EXPECT_EQ(out.stage, Stage::SigningOn);
        EXPECT_NE(lower(out.error).find(c.errorWord), std::string::npos) << out.error;
        // The typed password must not be empty in a case, since an empty string is found at
        // position 0 in any text.
        EXPECT_EQ(out.error.find(c.typedPassword), std::string::npos);
        EXPECT_TRUE(sink.mails().empty());
        // A password only ever crossed an encrypted link.
        if (c.sink.tls == SinkTls::None || !c.trustSink) {
            for (const auto& command : sink.commands()) EXPECT_NE(lower(command).rfind("auth", 0), 0u) << command;
        }
    }
}

TEST_F(Mail, ARefusedLoginIsCountedByTheServer) {
    SmtpSink sink;
    setExtraCaFile(sink.caFile().string());
    const Outcome out = send(settingsFor(sink), message(), "wrong");
    EXPECT_FALSE(out.sent);
    // Exactly one: a second refused attempt, for instance with the other login method, would make
    // it 2.
    EXPECT_EQ(sink.refusedLogins(), 1);
}

TEST_F(Mail, BadInputFailsBeforeAnythingIsSent) {
    SmtpSink sink;
    setExtraCaFile(sink.caFile().string());
    struct Case {
        const char* name;
        // Changes one thing in otherwise valid settings or message, so the error can come from
        // that change alone.
        std::function<void(Settings&, Message&)> spoil;
        const char* error;
    };
    // A server name of two spaces counts as none, and "Oak Club <>" has the brackets but no
    // address between them. The exact texts are compared, so a change of wording in send must be
    // made here too.
    const std::vector<Case> cases = {
        {"missing attachment", [](Settings&, Message& m) { m.attachments.push_back("C:\\Upload\\Gone.csv"); },
         "The file C:\\Upload\\Gone.csv cannot be read."},
        {"no server", [](Settings& s, Message&) { s.server = "  "; }, "No outgoing mail server is set."},
        {"no sender", [](Settings& s, Message&) { s.from = "Oak Club <>"; }, "No valid sender address is set."},
        {"two recipients", [](Settings&, Message& m) { m.to = "a@x.test, b@x.test"; },
         "The address \"a@x.test, b@x.test\" is not valid."},
        {"server with a path", [](Settings& s, Message&) { s.server = "host/evil"; },
         "The outgoing mail server name \"host/evil\" is not valid."},
    };
    for (const auto& c : cases) {
        Settings s = settingsFor(sink);
        Message m = message();
        c.spoil(s, m);
        const Outcome out = send(s, m, password);
        EXPECT_FALSE(out.sent) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
    // The cases share one sink, so this one check covers them all: not even a greeting was sent.
    EXPECT_TRUE(sink.commands().empty());
}

TEST_F(Mail, ALineBreakInTheSubjectAddsNoHeader) {
    SmtpSink sink;
    setExtraCaFile(sink.caFile().string());
    Message m = message();
    // The carriage return and the line feed each become a space, hence the two spaces expected
    // before "Bcc:" below.
    m.subject = "Master Points\r\nBcc: someone@else.test";
    ASSERT_TRUE(send(settingsFor(sink), m, password).sent);
    const auto parsed = parseMail(sink.mails().at(0).data);
    EXPECT_EQ(parsed.header("bcc"), "");
    EXPECT_EQ(parsed.header("subject"), "Master Points  Bcc: someone@else.test");
    // The envelope is checked as well, since the recipients given there decide who gets the mail.
    EXPECT_EQ(sink.mails().at(0).to.size(), 1u);
}

TEST_F(Mail, TheSendersNameIsQuotedOrEncodedAsItNeeds) {
    SmtpSink sink;
    setExtraCaFile(sink.caFile().string());
    // Each pair is the sender as set and the From header expected. Plain words pass as they are,
    // the dots in "St. Anne's B.C." call for quotes, and the accented letter makes the name a
    // base64 encoded word.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"secretary@oak.test", "secretary@oak.test"},
        {"Oak Club <secretary@oak.test>", "Oak Club <secretary@oak.test>"},
        {"St. Anne's B.C. <secretary@oak.test>", "\"St. Anne's B.C.\" <secretary@oak.test>"},
        {"Caf\xC3\xA9 Club <secretary@oak.test>", "=?UTF-8?B?Q2Fmw6kgQ2x1Yg==?= <secretary@oak.test>"},
    };
    for (const auto& [from, header] : cases) {
        Settings s = settingsFor(sink);
        s.from = from;
        ASSERT_TRUE(send(s, message(), password).sent) << from;
        // The sink collects the mail of each round, so back() is the one just sent.
        EXPECT_EQ(parseMail(sink.mails().back().data).header("from"), header);
        EXPECT_EQ(sink.mails().back().from, "secretary@oak.test");
    }
}

TEST_F(Mail, SettingsKeepTheirValuesAndFallBackToDefaults) {
    Settings fresh = loadSettings();
    EXPECT_EQ(fresh.server, "");
    EXPECT_EQ(fresh.port, 587);
    EXPECT_EQ(fresh.security, securityStartTls);
    // The defaults fill in port and security, but the server is still empty, so the settings
    // cannot be used yet.
    EXPECT_FALSE(fresh.complete());

    Settings s;
    s.server = "smtp.oak.test";
    s.port = 465;
    s.security = securityTls;
    s.user = "secretary";
    s.from = "Oak Club <secretary@oak.test>";
    ASSERT_TRUE(saveSettings(s));
    const Settings back = loadSettings();
    EXPECT_EQ(back.server, s.server);
    EXPECT_EQ(back.port, 465);
    EXPECT_EQ(back.security, securityTls);
    EXPECT_EQ(back.user, "secretary");
    EXPECT_EQ(back.from, s.from);
    EXPECT_TRUE(back.complete());
    // The whole list is compared, order included, so storing a sixth value of any kind fails here.
    EXPECT_EQ(dz::reg::valueNames(dz::reg::HKEY_CURRENT_USER, kSettingsKey),
              (std::vector<std::string>{"SMTP Server", "SMTP Port", "SMTP Security", "SMTP User", "Mail From"}))
        << "no password among the stored values";

    // Written past saveSettings to plant values loadSettings must reject: 7 is taken for no
    // security mode and 70000 is above 65535. The stored values were TLS and 465, so STARTTLS and
    // 587 show a fall back to the defaults and not to the last good values.
    dz::reg::setDword(dz::reg::HKEY_CURRENT_USER, kSettingsKey, "SMTP Security", 7);
    dz::reg::setString(dz::reg::HKEY_CURRENT_USER, kSettingsKey, "SMTP Port", "70000");
    EXPECT_EQ(loadSettings().security, securityStartTls);
    EXPECT_EQ(loadSettings().port, 587);
    dz::reg::setString(dz::reg::HKEY_CURRENT_USER, kSettingsKey, "SMTP Port", "2525");
    EXPECT_EQ(loadSettings().port, 2525);
}

// Spaces around an address are dropped, and with two bracketed parts the last one counts, so
// "<name>" stays part of the display name.
TEST(MailAddress, TheAddressOfAMailbox) {
    EXPECT_EQ(addressOf("Oak Club <secretary@oak.test>"), "secretary@oak.test");
    EXPECT_EQ(addressOf("  secretary@oak.test "), "secretary@oak.test");
    EXPECT_EQ(addressOf("Odd <name> <real@oak.test>"), "real@oak.test");
}

} // namespace

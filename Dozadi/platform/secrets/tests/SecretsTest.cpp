// The keyring module against a private Secret Service started by each test
// (GNOME Keyring on a session bus of its own), and without one.
#include "platform/secrets/Secrets.h"
#include "platform/secrets/testing/PrivateSecretService.h"
#include "platform/testing/Processes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using dz::secrets::Key;
using dz::secrets::Outcome;
using dz::secrets::testing::PrivateSecretService;

const Key kLan{"org.hobbleton.Dozadi.Test", {{"key", "Connections\\LAN"}, {"value", "FTP Password"}}};
const Key kHome{"org.hobbleton.Dozadi.Test", {{"key", "Connections\\Home"}, {"value", "FTP Password"}}};
const Key kOtherProgram{"org.hobbleton.Dozadi.Other", {{"key", "Connections\\LAN"}, {"value", "FTP Password"}}};

// The session bus address of this process set to something for one test.
class BusAddress {
public:
    explicit BusAddress(const char* address) {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = old;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    }
    ~BusAddress() {
        if (previous_) ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    std::optional<std::string> previous_;
};

// GLib keeps one connection to the session bus per process for as long as
// anything holds it, so each test meets its own bus in a copy of this process
// (the test itself never talks to a bus).
void isolated(const std::function<void()>& body) {
    int code = dz::testing::runInChild([&] {
        body();
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the failures are reported above";
}

TEST(Secrets, RemembersRecallsAndForgetsByAttributes) {
    isolated([] {
        PrivateSecretService keyring;
        ASSERT_TRUE(keyring.running()) << keyring.problem();
        EXPECT_EQ(dz::secrets::available().outcome, Outcome::Done);
        EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NotFound);

        ASSERT_TRUE(dz::secrets::store(kLan, "EBU password (LAN)", "Pa55 word!").done());
        ASSERT_TRUE(dz::secrets::store(kHome, "EBU password (Home)", "home-pw").done());
        auto lan = dz::secrets::lookup(kLan);
        EXPECT_EQ(lan.outcome, Outcome::Done);
        EXPECT_EQ(lan.secret, "Pa55 word!");
        EXPECT_EQ(dz::secrets::lookup(kHome).secret, "home-pw");
        // Another program's attribute set with the same attributes is another secret.
        EXPECT_EQ(dz::secrets::lookup(kOtherProgram).outcome, Outcome::NotFound);

        // A second store replaces the first rather than adding a second item.
        ASSERT_TRUE(dz::secrets::store(kLan, "EBU password (LAN)", "n\xC3\xA9w").done());
        EXPECT_EQ(dz::secrets::lookup(kLan).secret, "n\xC3\xA9w");
        ASSERT_TRUE(dz::secrets::clear(kLan).done());
        EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NotFound);
        EXPECT_EQ(dz::secrets::lookup(kHome).secret, "home-pw");
        EXPECT_TRUE(dz::secrets::clear(kLan).done());   // nothing left to clear
    });
}

TEST(Secrets, ForgettingRemovesEveryItemTheKeyFinds) {
    isolated([] {
        PrivateSecretService keyring;
        ASSERT_TRUE(keyring.running()) << keyring.problem();
        // Items the key finds besides its own: the same attributes and more,
        // as another version or another client may have stored them.
        Key withVersion = kLan;
        withVersion.attributes.push_back({"version", "3"});
        Key withUser = kLan;
        withUser.attributes.push_back({"user", "\xC3\x89lise"});
        ASSERT_TRUE(dz::secrets::store(kLan, "EBU password (LAN)", "one").done());
        ASSERT_TRUE(dz::secrets::store(withVersion, "EBU password (LAN, version 3)", "two").done());
        ASSERT_TRUE(dz::secrets::store(withUser, "EBU password (LAN, \xC3\x89lise)", "three").done());
        ASSERT_TRUE(dz::secrets::store(kHome, "EBU password (Home)", "home-pw").done());
        ASSERT_EQ(dz::secrets::lookup(withVersion).secret, "two");
        ASSERT_EQ(dz::secrets::lookup(withUser).secret, "three");

        ASSERT_TRUE(dz::secrets::clear(kLan).done());
        for (const Key* gone : std::initializer_list<const Key*>{&kLan, &withVersion, &withUser})
            EXPECT_EQ(dz::secrets::lookup(*gone).outcome, Outcome::NotFound) << gone->attributes.back().first;
        EXPECT_EQ(dz::secrets::lookup(kHome).secret, "home-pw") << "a key that differs keeps its item";
    });
}

TEST(Secrets, NoSessionBusIsNoService) {
    isolated([] {
        BusAddress none("unix:path=/nonexistent/dozadi-no-bus");
        for (auto answer : {dz::secrets::available(), dz::secrets::store(kLan, "x", "pw-not-shown"),
                            dz::secrets::lookup(kLan), dz::secrets::clear(kLan)}) {
            EXPECT_EQ(answer.outcome, Outcome::NoService);
            EXPECT_NE(answer.reason.find("session bus"), std::string::npos) << answer.reason;
            EXPECT_EQ(answer.reason.find("pw-not-shown"), std::string::npos);
            EXPECT_EQ(answer.secret, "");
        }
    });
}

TEST(Secrets, ABusWithoutAKeyringIsNoService) {
    isolated([] {
        PrivateSecretService bus(PrivateSecretService::Keyring::Absent);
        ASSERT_TRUE(bus.running()) << bus.problem();
        auto answer = dz::secrets::available();
        EXPECT_EQ(answer.outcome, Outcome::NoService);
        EXPECT_NE(answer.reason.find("No keyring"), std::string::npos) << answer.reason;
        EXPECT_EQ(dz::secrets::store(kLan, "x", "pw").outcome, Outcome::NoService);
        EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NoService);
    });
}

TEST(Secrets, AKeyringWithNowhereToStoreRefuses) {
    isolated([] {
        PrivateSecretService keyring(PrivateSecretService::Keyring::None);
        ASSERT_TRUE(keyring.running()) << keyring.problem();
        EXPECT_EQ(dz::secrets::available().outcome, Outcome::Done);
        auto stored = dz::secrets::store(kLan, "x", "pw-not-shown");
        EXPECT_EQ(stored.outcome, Outcome::Refused);
        EXPECT_NE(stored.reason.find("The keyring refused"), std::string::npos) << stored.reason;
        EXPECT_EQ(stored.reason.find("pw-not-shown"), std::string::npos);
        EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NotFound);
    });
}

TEST(Secrets, ALockedKeyringSaysSo) {
    isolated([] {
        PrivateSecretService keyring;
        ASSERT_TRUE(keyring.running()) << keyring.problem();
        { auto s = dz::secrets::store(kLan, "x", "pw"); ASSERT_TRUE(s.done()) << s.reason; }
        ASSERT_TRUE(keyring.lock());
        // Nothing here can unlock it (no prompt window on this bus).
        auto looked = dz::secrets::lookup(kLan);
        EXPECT_EQ(looked.outcome, Outcome::Locked);
        EXPECT_EQ(looked.secret, "");
        EXPECT_EQ(dz::secrets::store(kLan, "x", "pw2").outcome, Outcome::Locked);
        EXPECT_EQ(dz::secrets::clear(kLan).outcome, Outcome::Locked);
    });
}

TEST(Secrets, AKeyringOrBusThatGoesMidRunIsNoServiceAndTheProgramGoesOn) {
    isolated([] {
        {
            PrivateSecretService keyring;
            ASSERT_TRUE(keyring.running()) << keyring.problem();
            { auto s = dz::secrets::store(kLan, "x", "pw"); ASSERT_TRUE(s.done()) << s.reason; }
            keyring.stopKeyring();
            EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NoService);
            EXPECT_EQ(dz::secrets::store(kLan, "x", "pw").outcome, Outcome::NoService);
            // The bus itself goes: the shared connection must not take this
            // process down with it.
            keyring.stopBus();
            EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NoService);
            EXPECT_EQ(dz::secrets::available().outcome, Outcome::NoService);
        }
        // A keyring that comes (back) later is found by the next call.
        PrivateSecretService again;
        ASSERT_TRUE(again.running()) << again.problem();
        EXPECT_EQ(dz::secrets::lookup(kLan).outcome, Outcome::NotFound);
        ASSERT_TRUE(dz::secrets::store(kLan, "x", "pw3").done());
        EXPECT_EQ(dz::secrets::lookup(kLan).secret, "pw3");
    });
}

} // namespace

// One private keyring for a whole test program: GLib keeps a single
// connection to the session bus per process, so a program whose tests need a
// keyring starts one bus and keyring before its first test and stops them
// after its last. A test that needs no keyring stops the keyring program and
// starts it again (the bus stays).
//
//   static auto* const keyring =
//       ::testing::AddGlobalTestEnvironment(new dz::secrets::testing::KeyringEnvironment);
//   ...
//   dz::secrets::testing::sharedKeyring().stopKeyring();
#pragma once

#include "platform/secrets/testing/PrivateSecretService.h"

#include <gtest/gtest.h>

#include <memory>

namespace dz::secrets::testing {

inline std::unique_ptr<PrivateSecretService>& sharedKeyringSlot() {
    static std::unique_ptr<PrivateSecretService> keyring;
    return keyring;
}

// The test program's keyring (started by KeyringEnvironment).
inline PrivateSecretService& sharedKeyring() { return *sharedKeyringSlot(); }

class KeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sharedKeyringSlot() = std::make_unique<PrivateSecretService>();
        ASSERT_TRUE(sharedKeyring().running()) << sharedKeyring().problem();
    }
    void TearDown() override { sharedKeyringSlot().reset(); }
};

// Stops the keyring program for one scope and starts it again at its end.
class NoKeyring {
public:
    NoKeyring() { sharedKeyring().stopKeyring(); }
    ~NoKeyring() { EXPECT_TRUE(sharedKeyring().restartKeyring()) << sharedKeyring().problem(); }
    NoKeyring(const NoKeyring&) = delete;
    NoKeyring& operator=(const NoKeyring&) = delete;
};

} // namespace dz::secrets::testing

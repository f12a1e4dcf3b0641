// A desktop keyring of the test's own: a session bus (dbus-daemon) on a socket
// in a temporary folder, with nothing it could start by itself, and GNOME
// Keyring's Secret Service on it keeping its keyrings in that folder.
// While the object lives, DBUS_SESSION_BUS_ADDRESS of this process points at
// that bus; both programs are stopped, the folder removed and the variable
// restored when it goes. Nothing of the user's own desktop session is touched.
//
//   dz::secrets::testing::PrivateSecretService keyring;
//   ASSERT_TRUE(keyring.running()) << keyring.problem();
//   dz::secrets::store(key, "label", "pw");
#pragma once

#include <optional>
#include <string>

namespace dz::secrets::testing {

class PrivateSecretService {
public:
    enum class Keyring {
        Unlocked,  // a login keyring made and unlocked (the default keyring)
        None,      // the service runs, but holds no keyring to store into
        Absent,    // the bus alone: no Secret Service answers on it
    };
    explicit PrivateSecretService(Keyring keyring = Keyring::Unlocked);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // True when the bus (and the service asked for) came up.
    bool running() const { return problem_.empty(); }
    // What went wrong while starting.
    const std::string& problem() const { return problem_; }

    // Locks the default keyring (as the desktop does after a while).
    bool lock();
    // The keyring program ends, the bus stays.
    void stopKeyring();
    // The keyring program starts again (after stopKeyring), with the keyrings
    // it kept; true when it answers.
    bool restartKeyring();
    // The bus ends too.
    void stopBus();

    // The folder that holds the keyrings' files.
    const std::string& folder() const { return folder_; }

private:
    bool startBus();
    bool startKeyring(bool unlock);
    bool waitForName(const char* name, bool present);

    std::string folder_;
    std::string address_;
    std::optional<std::string> previousAddress_;
    int busPid_ = -1;
    int keyringPid_ = -1;
    std::string problem_;
    Keyring keyring_;
};

} // namespace dz::secrets::testing

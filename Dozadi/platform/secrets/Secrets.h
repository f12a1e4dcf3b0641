// Secrets kept in the desktop's keyring: the freedesktop Secret Service on the
// session bus (GNOME Keyring, KeePassXC, KWallet and the like), through
// libsecret. A secret is stored, found and cleared by a program's attribute
// set; nothing of it is ever written to a file of ours or to a log.
//
// Every call connects afresh and lets go when it returns, so a keyring that
// starts, stops or disappears while the program runs is met as it is at each
// call, and a session bus that goes away never ends the program.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz::secrets {

// Which secret: the program's schema name ("org.hobbleton.Dozadi.Tallyhall")
// and its attributes (name, value), all text. The same schema and attributes
// find the secret again.
struct Key {
    std::string schema;
    std::vector<std::pair<std::string, std::string>> attributes;
};

enum class Outcome {
    Done,       // stored, found, cleared (also when there was nothing to clear)
    NotFound,   // lookup: no secret under the key
    NoService,  // no session bus, or no Secret Service on it
    Locked,     // the keyring is locked and was not unlocked
    Refused,    // the keyring answered with an error
};

struct Answer {
    Outcome outcome = Outcome::Refused;
    // lookup with Done: the secret.
    std::string secret;
    // Why not, in words for the user (never the secret itself).
    std::string reason;
    bool done() const { return outcome == Outcome::Done; }
};

// Whether a Secret Service answers (Done), else NoService with the reason.
Answer available();
// Stores (or replaces) the secret under the key in the default keyring, with
// a label the keyring's own window shows.
Answer store(const Key& key, std::string_view label, std::string_view secret);
// The secret under the key: Done with it, NotFound, or why it cannot be had.
// A locked keyring is offered to the desktop for unlocking first.
Answer lookup(const Key& key);
// Removes every secret under the key.
Answer clear(const Key& key);

} // namespace dz::secrets

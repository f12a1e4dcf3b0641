// The director's password, kept as a salted hash under the current user's
// "Director Pwd": "pbkdf2-sha256$" iterations "$" salt "$" hash, salt and
// hash in base64. A value in the older scrambled form is still accepted and
// rewritten as a hash the first time it is matched.
#pragma once

#include <string>

namespace padwick {

enum class StoredPassword {
    None,    // no value, or an empty one: no password is asked
    Set,     // a password must be typed
    Damaged, // the value is in neither form
};

StoredPassword DirectorPasswordState();

// Whether the typed text is the stored password (case counts). A match of an
// older scrambled value rewrites it as a hash.
bool VerifyDirectorPassword(const std::string& typed);

// Stores a new password; an empty one removes the value.
void StoreDirectorPassword(const std::string& password);

// The stored form of a password (a fresh random salt each call).
std::string HashPassword(const std::string& password, int iterations = 600000);
// Whether a stored hash value matches; false for a value not in hash form.
bool MatchesHash(const std::string& stored, const std::string& password);
bool IsHashForm(const std::string& stored);

} // namespace padwick

/*
 * Keeps one password value in the current user's registry and decides whether typed text matches
 * it. Reading it tries the hash form first, through parseHash, and only then the older form,
 * through legacyPassword. A hash value carries its own iteration count and salt, so MatchesHash
 * repeats the derivation from the value alone and compares the results. A match against an older
 * value passes through StoreDirectorPassword, which writes the hash form in its place.
 */
#include "Padwick/core/DirectorPassword.h"

#include "Padwick/core/Settings.h"
#include "platform/base/Error.h"
#include "shared/LegacySettingsStore.h"
#include "shared/QelEncryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace padwick {
namespace {

constexpr const char* kValue = "Director Pwd";
constexpr const char* kPrefix = "pbkdf2-sha256$";
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;

std::string base64(const unsigned char* data, int n) {
    // EVP_EncodeBlock writes a terminating NUL beyond the text, hence the extra byte, which the
    // resize cuts off again. The 16 salt bytes give 24 characters and the 32 hash bytes give 44.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, n);
    out.resize(len);
    return out;
}

std::optional<std::vector<unsigned char>> unbase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<int>(text.size()));
    if (len < 0) return std::nullopt;
    // EVP_DecodeBlock counts each "=" as a decoded zero byte. A salt of 24 characters ending in
    // "==" comes back as 18 bytes, and taking off the padding restores 16.
    int pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    out.resize(len - pad);
    return out;
}

struct ParsedHash {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// Takes a stored value apart strictly; a wrong prefix, a lacking "$", bad base64 or a hash of
// another length gives nothing.
std::optional<ParsedHash> parseHash(const std::string& stored) {
    const std::string prefix = kPrefix;
    if (stored.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = stored.substr(prefix.size());
    auto d1 = rest.find('$');
    if (d1 == std::string::npos) return std::nullopt;
    auto d2 = rest.find('$', d1 + 1);
    if (d2 == std::string::npos) return std::nullopt;
    std::string iter = rest.substr(0, d1);
    // Nine digits at most keep the number below 1000000000, so std::stoi cannot overflow and
    // throw. HashPassword must therefore not be given a count of ten digits.
    if (iter.empty() || iter.size() > 9) return std::nullopt;
    for (char c : iter)
        if (c < '0' || c > '9') return std::nullopt;
    ParsedHash p;
    p.iterations = std::stoi(iter);
    if (p.iterations < 1) return std::nullopt;
    auto salt = unbase64(rest.substr(d1 + 1, d2 - d1 - 1));
    auto hash = unbase64(rest.substr(d2 + 1));
    if (!salt || !hash || salt->empty() || hash->size() != kHashBytes) return std::nullopt;
    p.salt = *salt;
    p.hash = *hash;
    return p;
}

std::vector<unsigned char> derive(const std::string& password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes, out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

std::string storedValue() {
    return LegacySettingsStore::GetRegString(LegacySettingsStore::HKEY_CURRENT_USER, kSettingsKey, kValue, "");
}

// The unscrambled password of a value in the older form; nothing when the
// value cannot be unscrambled.
std::optional<std::string> legacyPassword(const std::string& stored) {
    try {
        return QelEncryption::DecryptText(stored);
    } catch (const dz::com::Error&) {
        return std::nullopt;
    }
}

} // namespace

bool IsHashForm(const std::string& stored) { return parseHash(stored).has_value(); }

// The count is written beside the salt, so a changed default leaves values stored earlier
// readable.
std::string HashPassword(const std::string& password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), kSaltBytes) != 1) throw std::runtime_error("no random salt");
    auto hash = derive(password, salt, iterations);
    return std::string(kPrefix) + std::to_string(iterations) + "$" + base64(salt.data(), kSaltBytes) + "$" +
           base64(hash.data(), kHashBytes);
}

bool MatchesHash(const std::string& stored, const std::string& password) {
    auto p = parseHash(stored);
    if (!p) return false;
    auto hash = derive(password, p->salt, p->iterations);
    // The comparison takes the same time wherever the bytes differ. parseHash has already made
    // sure that both sides hold kHashBytes bytes.
    return CRYPTO_memcmp(hash.data(), p->hash.data(), kHashBytes) == 0;
}

StoredPassword DirectorPasswordState() {
    const std::string stored = storedValue();
    if (stored.empty()) return StoredPassword::None;
    // A value with the hash prefix that does not parse is damaged and is not tried as the older
    // form.
    if (stored.compare(0, std::string(kPrefix).size(), kPrefix) == 0)
        return IsHashForm(stored) ? StoredPassword::Set : StoredPassword::Damaged;
    auto legacy = legacyPassword(stored);
    if (!legacy) return StoredPassword::Damaged;
    return legacy->empty() ? StoredPassword::None : StoredPassword::Set;
}

bool VerifyDirectorPassword(const std::string& typed) {
    const std::string stored = storedValue();
    if (IsHashForm(stored)) return MatchesHash(stored, typed);
    auto legacy = legacyPassword(stored);
    // An older value that unscrambles to an empty text matches nothing here; DirectorPasswordState
    // reports it as None.
    if (!legacy || legacy->empty()) return false;
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // texts.
    const bool same = legacy->size() == typed.size() &&
                      CRYPTO_memcmp(legacy->data(), typed.data(), typed.size()) == 0;
    if (same) StoreDirectorPassword(typed);
    return same;
}

// HashPassword runs before the registry is written, so when it throws the former value is still in
// place.
void StoreDirectorPassword(const std::string& password) {
    using namespace LegacySettingsStore;
    if (password.empty()) DeleteRegValue(HKEY_CURRENT_USER, kSettingsKey, kValue);
    else SetRegString(HKEY_CURRENT_USER, kSettingsKey, kValue, HashPassword(password));
}

} // namespace padwick

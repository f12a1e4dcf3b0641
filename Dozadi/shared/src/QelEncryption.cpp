/*
 * Encodes bytes as text drawn from a 64-character alphabet, and decodes it again. The first
 * character gives the place of a second one, which names the rotation of the alphabet used for the
 * rest. With those two taken out, the text is groups of three characters, each carrying a 16-bit
 * word: first the byte count, then the data, then random filling. Encoding and decoding share this
 * layout and must be changed together.
 */
#include "shared/QelEncryption.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "platform/base/Error.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Win1252.h"

namespace QelEncryption {

namespace {

constexpr std::size_t kAlphabetSize = 64;

// Gives the place from 0, or -1 for a character outside the alphabet, which the decoding code
// reports as an error.
int placeOf(std::string_view alphabet, char c) {
    std::size_t at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The cipher alphabet rotated right by r places: its last r characters first.
std::string RotatedAlphabet(int r) {
    std::string a(CipherAlphabet);
    r %= static_cast<int>(kAlphabetSize);
    return a.substr(kAlphabetSize - r) + a.substr(0, kAlphabetSize - r);
}

// Splits the word into 6, 5 and 5 bits. For 1000 these are 0, 31 and 8, giving places 0, 62 or 63,
// and 16 or 17. The random low bit varies the text and is lost again when DecodeWord halves the
// place.
std::string EncodeWord(std::uint16_t w, const std::string& alphabet, std::mt19937& rng) {
    std::uniform_int_distribution<int> bit(0, 1);
    std::string g(3, ' ');
    g[0] = alphabet[w >> 10];
    g[1] = alphabet[2 * ((w >> 5) & 31) + bit(rng)];
    g[2] = alphabet[2 * (w & 31) + bit(rng)];
    return g;
}

[[noreturn]] void badKey() { dz::com::raise("Key Decryption", "Bad key"); }

std::uint16_t DecodeWord(std::string_view group, const std::string& alphabet) {
    // A longer group is allowed, since the caller passes the whole remaining text; just three
    // characters are read.
    if (group.size() < 3) badKey();
    int a = placeOf(alphabet, group[0]);
    int b = placeOf(alphabet, group[1]);
    int c = placeOf(alphabet, group[2]);
    if (a < 0 || b < 0 || c < 0) badKey();
    return static_cast<std::uint16_t>(a * 1024 + (b / 2) * 32 + (c / 2));
}

} // namespace

std::string EncryptBytes(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // The byte count is stored in one 16-bit word, which sets this limit.
    if (n > 65535) dz::rt::raiseRuntime(dz::rt::errOverflow);
    // Rounds the two single characters, the count group and the data groups up to a multiple of
    // 16. Five bytes need 2 + 3 + 9 = 14, so the target is 16; the last whole group may run past
    // it by one or two.
    const std::size_t target = 16 * ((3 * ((n + 1) / 2) + 20) / 16);

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const int r = static_cast<int>(ms & 63);
    std::mt19937 rng(static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    // p lies from 5 to 16, so its place is reached even in the shortest text, whose target is 16.
    const int p = 5 + std::uniform_int_distribution<int>(0, 11)(rng);
    std::uniform_int_distribution<int> byte(0, 255);

    const std::string alphabet = RotatedAlphabet(r);
    const char salt = CipherAlphabet[static_cast<std::size_t>(r)];

    std::string value;
    value.push_back(CipherAlphabet[static_cast<std::size_t>(p - 1)]);
    auto appendGroup = [&](std::uint16_t w) {
        for (char c : EncodeWord(w, alphabet, rng)) {
            // The salt goes in as soon as its place is reached, even in the middle of a group;
            // decoding removes it before grouping.
            if (value.size() == static_cast<std::size_t>(p - 1)) value.push_back(salt);
            value.push_back(c);
        }
    };
    appendGroup(static_cast<std::uint16_t>(n));
    std::size_t next = 0;
    while (value.size() < target) {
        std::uint16_t w;
        if (next + 1 < n) {
            w = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[next]) * 256 +
                                           static_cast<unsigned char>(bytes[next + 1]));
            next += 2;
        } else if (next < n) {
            // An odd last byte takes the high half and random bits fill the low half, which the
            // stored count lets decoding ignore.
            w = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[next]) * 256 + byte(rng));
            next += 1;
        } else {
            w = static_cast<std::uint16_t>(byte(rng) * 256 + byte(rng));
        }
        appendGroup(w);
    }
    return value;
}

std::string DecryptBytes(std::string_view value) {
    if (value.empty()) return {};
    const int p = placeOf(CipherAlphabet, value[0]) + 1;
    if (p < 1) dz::com::raise("Decryption", "Corrupt key");
    if (static_cast<std::size_t>(p) > value.size()) badKey();
    const int r = placeOf(CipherAlphabet, value[static_cast<std::size_t>(p - 1)]);
    if (r < 0) dz::com::raise("Decryption", "Corrupt key");

    std::string rest(value);
    // The later character is removed first, while its place still counts from the start of the
    // full text.
    rest.erase(static_cast<std::size_t>(p - 1), 1);
    rest.erase(0, 1);
    const std::string alphabet = RotatedAlphabet(r);

    std::size_t at = 0;
    const std::uint16_t n = DecodeWord(std::string_view(rest).substr(at), alphabet);
    std::string text;
    text.reserve(n);
    while (text.size() < n) {
        at += 3;
        // Text that ends before the stored count is reached raises an error instead of returning a
        // shortened result.
        if (at >= rest.size()) badKey();
        const std::uint16_t w = DecodeWord(std::string_view(rest).substr(at), alphabet);
        text.push_back(static_cast<char>(w >> 8));
        if (text.size() < n) text.push_back(static_cast<char>(w & 0xFF));
    }
    return text;
}

// Characters are turned into Windows-1252 bytes first, so the length limit counts those bytes;
// DecryptText converts them back.
std::string EncryptText(std::string_view text) { return EncryptBytes(dz::rt::toWin1252(text)); }

std::string DecryptText(std::string_view value) { return dz::rt::fromWin1252(DecryptBytes(value)); }

} // namespace QelEncryption

// The reversible text scrambler for values kept in the registry that should
// not be readable at a glance (download password, director's password).
// A scrambled value is salted at random and padded, and is made only of the
// 64 characters of CipherAlphabet.
#pragma once

#include <string>
#include <string_view>

namespace QelEncryption {

// The cipher alphabet, fixed for every program and every version of the
// suite: values stored by one program must read back in all the others, so
// this order must never change. It holds the 26 upper-case letters, the 26
// lower-case letters, the 10 digits, "-" and "_" (none of them needs escaping
// in the registry, the settings file or a command line), in the mixed order
// below.
inline constexpr std::string_view CipherAlphabet =
    "kQ7xEa2MbVr9LcTn0WdYf4HgSj6PhZm1KpXq8GsBt3NuCv5FwDy_AeJi-ROlUoIz";

// Scrambles a text. Characters are taken as their Windows-1252 bytes (a
// character outside that code page becomes "?").
std::string EncryptText(std::string_view text);

// Unscrambles a value. An empty value gives an empty text. A value that is not
// a scrambled text raises 0x80040000 with source "Decryption" and description
// "Corrupt key" (its position or salt character is not of the alphabet), or
// with source "Key Decryption" and description "Bad key" (it ends early, or a
// group holds a character of no place).
std::string DecryptText(std::string_view value);

// Byte-level forms of the two: texts of 8-bit codes 0 to 255.
std::string EncryptBytes(std::string_view bytes);
std::string DecryptBytes(std::string_view value);

} // namespace QelEncryption

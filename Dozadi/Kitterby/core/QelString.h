// The installer's text type and failure object, and its growable byte block.
// Texts are single-byte characters in the ANSI code page (Windows-1252); they
// are converted to UTF-8 only where they reach the platform layer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kitterby {

class QelString {
public:
    // 1: comparisons are exact; 0: comparisons ignore case.
    int CaseSensitive = 1;

    QelString() = default;
    QelString(const char* text);          // a null text gives an allocated empty text
    QelString(std::string_view text);
    QelString(const std::string& text) : QelString(std::string_view(text)) {}
    QelString(const QelString& other) = default;
    QelString(QelString&& other) noexcept = default;
    QelString& operator=(const QelString& other) { Assign(other); return *this; }
    QelString& operator=(const char* text) { Assign(text); return *this; }
    QelString& operator=(std::string_view text) { Assign(text); return *this; }
    ~QelString() = default;

    // storage
    bool HasStorage() const { return !storage_.empty(); }
    bool Reserve(std::size_t n);
    char* Buffer(std::size_t n);
    void EnsureTerminated();
    std::size_t Capacity() const { return storage_.size(); }

    // access
    std::size_t Length() const;
    const char* Text() const;
    const char* CStr();
    char LastChar() const;
    std::string Str() const { return std::string(Text(), Length()); }
    std::string_view View() const { return std::string_view(Text(), Length()); }

    // assign
    void Assign(const char* text);
    void Assign(std::string_view text);
    void Assign(const QelString& other);
    void Assign(const std::string& text) { Assign(std::string_view(text)); }
    void Clear();
    void FromWide(const char16_t* wide, int count);

    // append
    void Append(const char* text);
    void Append(std::string_view text);
    void Append(char c);
    void Append(const QelString& other) { Append(other.View()); }
    void Append(const std::string& text) { Append(std::string_view(text)); }
    void AppendUnsigned(std::uint32_t n);
    void AppendInt(std::int32_t n);
    void Prepend(const char* text);
    void Prepend(const QelString& other);
    void PrependChar(char c);

    // format: printf-style, replacing the text. Never writes past the text it
    // has measured.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(const char* format, va_list args);
    static QelString Formatted(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    QelString ToHex(const void* bytes, std::size_t count, bool append);
    QelString ToHex(std::uint32_t value, bool append);

    // compare
    bool Equals(const char* text) const;
    bool Equals(const QelString& other) const { return Equals(other.Text()); }
    bool NotEquals(const char* text) const { return !Equals(text); }
    bool NotEquals(const QelString& other) const { return !Equals(other); }
    bool StartsWith(const char* text, bool exact) const;
    bool EndsWith(const char* text, bool exact) const;
    bool FirstCharIs(char c, bool exact) const;
    bool EndsWithChar(char c, bool exact) const;
    bool IsEmpty(bool whiteSpaceToo = false) const;

    // search
    std::size_t FindChar(char c, bool exact) const;
    std::size_t Find(const char* text, bool exact) const;

    // edit
    int ReplaceChar(char from, char to, bool exact, int max);
    int Replace(const char* find, const char* with, bool exact, int max);
    void RemoveWhiteSpace();
    void TrimLeft();
    void TrimRight();
    void Trim();
    void RemoveFromStart(long n, bool trim);
    void RemoveFromEnd(long n, bool trim);
    void Truncate(std::size_t pos, bool trim);
    void SetCharAt(std::size_t pos, char c, bool extend);
    void MakeUpper();
    void MakeLower();

    // extract
    QelString Left(std::size_t n) const;
    QelString Mid(std::size_t start, long count) const;
    // Splits off the head up to the delimiter; see the flags below.
    bool SplitAt(char delimiter, QelString* prefix, int flags, const char* quotes);

    enum SplitFlags { TrimPrefix = 1, TrimRest = 2, IgnoreCase = 4, ExactCase = 8, DropDelimiter = 16 };

    // numbers
    enum NumberFlags { AllowSign = 1, CheckMaximum = 2, WantCount = 4, Strict = 8, Tolerant = 16 };
    double ParseNumber(int flags, double defaultValue, double maximum, int maxDecimals, int* count) const;
    double ConsumeNumber(int flags, double defaultValue, double maximum, int maxDecimals);

    // system
    static QelString SystemErrorText(std::uint32_t code);
    static QelString LastErrorText();

    // registry (the root is a predefined root value such as 0x80000002)
    QelString& ReadRegistry(std::uint32_t root, const char* keyPath, const char* valueName,
                            const char* defaultText, std::uint32_t* type = nullptr);
    bool WriteRegistry(std::uint32_t root, const char* keyPath, const char* valueName,
                       std::uint32_t type) const;

    bool operator==(const char* text) const { return Equals(text); }
    bool operator==(const QelString& other) const { return Equals(other); }

private:
    void setLength(std::size_t n);  // keeps the storage, terminates at n
    // Storage: the zero-terminated text; empty vector = no storage.
    std::vector<char> storage_;
};

// Builds a string from the text and throws it.
[[noreturn]] void ThrowText(const char* text);
[[noreturn]] void ThrowText(const QelString& text);

// The installer's growable byte block.
class QelBuffer {
public:
    explicit QelBuffer(std::size_t initialSize = 0, std::size_t growth = 1);
    virtual ~QelBuffer() = default;
    QelBuffer(const QelBuffer&) = default;
    QelBuffer& operator=(const QelBuffer&) = default;

    std::uint8_t* Data() { return block_.data(); }
    const std::uint8_t* Data() const { return block_.data(); }
    std::size_t Size() const { return size_; }
    std::size_t Allocated() const { return block_.size(); }
    std::size_t Growth() const { return growth_; }

    std::uint8_t* SetSize(std::size_t n);
    void Grow(long delta);
    std::uint8_t* AppendBytes(const void* bytes, std::size_t n);
    void AppendText(const char* text);

private:
    std::size_t rounded(std::size_t n) const;
    std::vector<std::uint8_t> block_;
    std::size_t size_ = 0;
    std::size_t growth_ = 1;
};

// Texts to and from the platform layer (UTF-8) at the boundary.
std::string ToUtf8(const QelString& text);
QelString FromUtf8(std::string_view utf8);

} // namespace kitterby

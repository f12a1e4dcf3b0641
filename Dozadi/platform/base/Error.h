// The error object that crosses every call in the suite: a 32-bit number,
// the source that raised it and a plain description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dz::com {

// The automation user-error base; the suite's own failures carry it.
inline constexpr std::int32_t vbObjectError = static_cast<std::int32_t>(0x80040000u);

class Error : public std::runtime_error {
public:
    Error(std::int32_t number, std::string source, std::string description)
        : std::runtime_error(description), number_(number), source_(std::move(source)),
          description_(std::move(description)) {}

    std::int32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }

private:
    std::int32_t number_;
    std::string source_;
    std::string description_;
};

// Raises one of the suite's own failures (number 0x80040000).
[[noreturn]] inline void raise(std::string source, std::string description) {
    throw Error(vbObjectError, std::move(source), std::move(description));
}

} // namespace dz::com

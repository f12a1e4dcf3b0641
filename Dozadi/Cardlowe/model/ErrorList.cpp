/*
 * Gathers problem texts up to a fixed number and joins them into one message for display.
 */
#include "Cardlowe/model/ErrorList.h"

#include "platform/runtime/Format.h"

namespace cardlowe {

void ErrorList::Add(std::string problem) {
    ++count_;
    if (kept_.size() < kKept) kept_.push_back(std::move(problem));
}

std::string ErrorList::Text() const {
    std::string out;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (i) out += "\r\n";
        out += kept_[i];
    }
    // With 105 problems added, 100 are listed and the last line says 5 more.
    if (count_ > kept_.size())
        out += "\r\n\u2026 and " + dz::rt::Format(static_cast<double>(count_ - kept_.size()), "#,##0") + " more";
    return out;
}

} // namespace cardlowe

// Escape sequences of install-file texts and the conditions of DRT_IF.
#pragma once

#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"

#include <cstdint>

namespace kitterby {

inline constexpr char EscapeByte = 0x01;

class EscapedText {
public:
    explicit EscapedText(const QelString& text) : text_(text) {}
    virtual ~EscapedText() = default;
    // The expanded text; failures are thrown as texts.
    QelString SubstituteText(const QelStringList& variables) const;

private:
    QelString text_;
};

QelString SubstituteText(const QelString& text, const QelStringList& variables);
bool EvaluateCondition(const QelString& text);
bool ParseConditionNumber(const QelString& text, std::int32_t* number);

} // namespace kitterby

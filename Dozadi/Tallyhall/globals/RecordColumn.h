// A column of a record set found by its name once and then read for each row
// by the rules of the data layer's typed field readers (cDatabase's
// GetTextField, GetNumericField, GetNonIntegerField and GetDateField): a
// missing column, Null, no current row or a value that does not convert gives
// the reader's default. Loops over thousands of rows use it: finding a field
// by its name compares the name without regard to case for every value.
#pragma once

#include "platform/ado/Ado.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RecordColumn {
public:
    // The record set must outlive the column.
    RecordColumn(dz::ado::Recordset& rs, std::string_view name);

    // As GetTextField: the stored escapes undone, trimmed when asked.
    std::string text(bool trimmed, std::string_view fallback = "") const;
    // As GetNumericField.
    std::int32_t number(std::int32_t fallback) const;
    // As GetNonIntegerField.
    double real(double fallback) const;
    // As GetDateField: Null gives the fallback without its time; a missing
    // column or a failure 1 January 2000.
    double date(double fallback) const;

private:
    std::optional<dz::ado::Field> field_;
};

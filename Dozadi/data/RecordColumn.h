// How the club file's fields are read: cDatabase's typed field readers
// (GetTextField, GetNumericField, GetNonIntegerField, GetBooleanField,
// GetDateField) and RecordColumn both follow the rules below, so that a field
// read by its name and one read through a column found once give the same.
// A missing column, Null, no current row or a value that does not convert
// gives the reader's default; a date gives 1 January 2000 for a missing or
// unreadable field and the default's day for Null.
#pragma once

#include "platform/ado/Ado.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fieldvalue {

// A value as read from its field: nothing when the field is missing or
// cannot be read (no current row).
using Read = std::optional<dz::com::Variant>;

Read byName(dz::ado::Recordset& rs, std::string_view name);

// Text with the stored escapes undone, trimmed when asked.
std::string text(const Read& v, bool trimmed, std::string_view fallback);
std::int32_t number(const Read& v, std::int32_t fallback);
double real(const Read& v, double fallback);
bool boolean(const Read& v, bool fallback);
double date(const Read& v, double fallback);

} // namespace fieldvalue

// A column of a record set found by its name once and then read for each row
// by the rules above. Loops over thousands of rows use it: finding a field by
// its name compares the name without regard to case for every value.
class RecordColumn {
public:
    // The record set must outlive the column.
    RecordColumn(dz::ado::Recordset& rs, std::string_view name);

    std::string text(bool trimmed, std::string_view fallback = "") const {
        return fieldvalue::text(value(), trimmed, fallback);
    }
    std::int32_t number(std::int32_t fallback) const { return fieldvalue::number(value(), fallback); }
    double real(double fallback) const { return fieldvalue::real(value(), fallback); }
    bool boolean(bool fallback) const { return fieldvalue::boolean(value(), fallback); }
    double date(double fallback) const { return fieldvalue::date(value(), fallback); }
    // The value as read, for a reader of its own.
    fieldvalue::Read value() const;

private:
    std::optional<dz::ado::Field> field_;
};

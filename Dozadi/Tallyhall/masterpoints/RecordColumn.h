// A column of a record set found by its name once and then read for each
// row, by the data layer's rules for typed fields: a missing column, Null or
// a value that does not convert gives the default. Finding a field by its
// name for every value of a list of thousands of rows cost a tenth of the
// list's load.
#pragma once

#include "data/cDatabase.h"
#include "platform/ado/Ado.h"
#include "platform/runtime/Text.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RecordColumn {
public:
    // The name is kept as given: it must outlive the column.
    RecordColumn(dz::ado::Recordset& rs, std::string_view name) : rs_(rs), name_(name) {
        if (rs.hasField(name)) field_.emplace(rs.Fields(name));
    }
    // As cDatabase::GetNumericField.
    std::int32_t number(std::int32_t fallback) const {
        return read(fallback, [](const dz::com::Variant& v) { return v.toInt32(); });
    }
    // As cDatabase::GetNonIntegerField.
    double real(double fallback) const {
        return read(fallback, [](const dz::com::Variant& v) { return v.toDouble(); });
    }
    // As cDatabase::GetTextField.
    std::string text(std::string_view fallback, bool trimmed = false) const {
        return read(std::string(fallback), [trimmed](const dz::com::Variant& v) {
            std::string text = cDatabase::DecodeText(v.toString());
            return trimmed ? dz::rt::Trim(text) : text;
        });
    }
    // The whole day of a date; 0 for none. A missing column or a value that
    // is no date raises, as the record set's own value by name does.
    double day() const {
        const dz::com::Variant v = field_ ? field_->Value() : rs_.value(name_);
        return v.isNull() || v.isEmpty() ? 0 : std::floor(v.toDate().value);
    }
    // The date as it is stored (its time too); nothing for none. Raises as
    // day() does.
    std::optional<double> date() const {
        const dz::com::Variant v = field_ ? field_->Value() : rs_.value(name_);
        if (v.isNull() || v.isEmpty()) return std::nullopt;
        return v.toDate().value;
    }

private:
    template <class T, class Convert>
    T read(T fallback, Convert convert) const {
        if (!field_) return fallback;
        try {
            const dz::com::Variant v = field_->Value();
            return v.isNull() ? fallback : convert(v);
        } catch (...) {
            return fallback;
        }
    }
    dz::ado::Recordset& rs_;
    std::string_view name_;
    std::optional<dz::ado::Field> field_;
};

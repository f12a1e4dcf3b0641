/*
 * Reads database fields as plain values, with a fallback where the field cannot supply one. byName
 * and RecordColumn::value both yield an optional Variant that is empty when the column is absent
 * or its read throws. The typed readers take that Variant and turn an empty, null or unconvertible
 * value into a usable result.
 */
#include "data/RecordColumn.h"

#include "data/cDatabase.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

using dz::com::Variant;

namespace fieldvalue {

namespace {

constexpr double kJan2000 = 36526.0;

template <class T, class Convert>
T readOr(const Read& v, T fallback, Convert convert) {
    if (!v || v->isNull()) return fallback;
    try {
        return convert(*v);
    } catch (...) {
        return fallback;
    }
}

} // namespace

Read byName(dz::ado::Recordset& rs, std::string_view name) {
    try {
        return rs.value(name);
    } catch (...) {
        return std::nullopt;
    }
}

std::string text(const Read& v, bool trimmed, std::string_view fallback) {
    // Decoding comes before trimming, so Trim sees the real characters; the fallback is returned
    // neither decoded nor trimmed.
    return readOr(v, std::string(fallback), [trimmed](const Variant& value) {
        std::string t = cDatabase::DecodeText(value.toString());
        return trimmed ? dz::rt::Trim(t) : t;
    });
}

std::int32_t number(const Read& v, std::int32_t fallback) {
    return readOr(v, fallback, [](const Variant& value) { return value.toInt32(); });
}

double real(const Read& v, double fallback) {
    return readOr(v, fallback, [](const Variant& value) { return value.toDouble(); });
}

bool boolean(const Read& v, bool fallback) {
    return readOr(v, fallback, [](const Variant& value) { return value.toBool(); });
}

// The fallback counts only for a stored null, and passes through DateValue. An absent column or a
// failed conversion gives 36526 whatever the caller asked for.
double date(const Read& v, double fallback) {
    if (!v) return kJan2000;
    try {
        if (v->isNull()) return dz::rt::DateValue(fallback);
        return v->toDate().value;
    } catch (...) {
        return kJan2000;
    }
}

} // namespace fieldvalue

RecordColumn::RecordColumn(dz::ado::Recordset& rs, std::string_view name) {
    if (rs.hasField(name)) field_.emplace(rs.Fields(name));
}

fieldvalue::Read RecordColumn::value() const {
    if (!field_) return std::nullopt;
    try {
        return field_->Value();
    } catch (...) {
        return std::nullopt;
    }
}

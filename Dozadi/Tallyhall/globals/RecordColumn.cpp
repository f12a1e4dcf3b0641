/*
 * Finds the field once in the constructor and keeps it in field_, from which each reader takes the
 * current value through valueOf. text, number and real share readOr, which answers the fallback
 * for a missing field, a Null, a failed read or a failed conversion. date does not use readOr,
 * because it tells a Null from a failure.
 */
#include "Tallyhall/globals/RecordColumn.h"

#include "data/cDatabase.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

using dz::com::Variant;

namespace {

constexpr double kJan2000 = 36526.0;

// The field's value, or nothing when it cannot be read.
std::optional<Variant> valueOf(const std::optional<dz::ado::Field>& field) {
    if (!field) return std::nullopt;
    try {
        return field->Value();
    } catch (...) {
        return std::nullopt;
    }
}

template <class T, class Convert>
T readOr(const std::optional<dz::ado::Field>& field, T fallback, Convert convert) {
    const std::optional<Variant> v = valueOf(field);
    if (!v || v->isNull()) return fallback;
    try {
        return convert(*v);
    } catch (...) {
        return fallback;
    }
}

} // namespace

RecordColumn::RecordColumn(dz::ado::Recordset& rs, std::string_view name) {
    // A name the record set lacks leaves field_ empty, which valueOf answers with nothing.
    if (rs.hasField(name)) field_.emplace(rs.Fields(name));
}

std::string RecordColumn::text(bool trimmed, std::string_view fallback) const {
    return readOr(field_, std::string(fallback), [trimmed](const Variant& v) {
        std::string text = cDatabase::DecodeText(v.toString());
        return trimmed ? dz::rt::Trim(text) : text;
    });
}

std::int32_t RecordColumn::number(std::int32_t fallback) const {
    return readOr(field_, fallback, [](const Variant& v) { return v.toInt32(); });
}

double RecordColumn::real(double fallback) const {
    return readOr(field_, fallback, [](const Variant& v) { return v.toDouble(); });
}

double RecordColumn::date(double fallback) const {
    const std::optional<Variant> v = valueOf(field_);
    if (!v) return kJan2000;
    try {
        // This stands inside the try, so a fallback that DateValue refuses gives kJan2000 too.
        if (v->isNull()) return dz::rt::DateValue(fallback);
        return v->toDate().value;
    } catch (...) {
        return kJan2000;
    }
}

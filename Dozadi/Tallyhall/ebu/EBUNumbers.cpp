/*
 * Shortens zero-led member numbers in place, one row at a time, so that a row that fails does not
 * stop the rest.
 */
#include "Tallyhall/ebu/EBUNumbers.h"

#include "data/cDatabase.h"
#include "platform/base/Error.h"

#include <algorithm>

std::string TrimmedEBUNumber(std::string_view stored) {
    // Empty text needs its own test: all_of is true for an empty range, and the text would come
    // back as "0".
    if (stored.empty() || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(stored);
    const auto first = stored.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(stored.substr(first));
}

void TrimEBUNumberZeros(cDatabase& database) {
    DatabaseLevel level(database);
    auto rs = database.OpenRecordset(
        "Select MembershipNumber, EBUNumber From Members Where EBUNumber Like '0%'", dz::ado::adOpenDynamic);
    while (!rs->Eof()) {
        try {
            const std::string stored = rs->value("EBUNumber").toString();
            const std::string trimmed = TrimmedEBUNumber(stored);
            // The query also finds texts such as "0A12", which come back unchanged and need no
            // write.
            if (trimmed != stored) {
                rs->setValue("EBUNumber", dz::com::Variant(trimmed));
                rs->Update();
            }
        } catch (const dz::com::Error&) {
            // This row stays as it was; the others are still worth doing.
            try {
                // Drops an edit left pending by the failure before MoveNext leaves the row.
                if (rs->editing()) rs->CancelUpdate();
            } catch (const dz::com::Error&) {
            }
        }
        rs->MoveNext();
    }
    rs->Close();
}

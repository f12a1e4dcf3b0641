#include "Tallyhall/reports/MPTotals.h"

#include "Tallyhall/globals/Globals.h"
#include "data/cDatabase.h"
#include "data/cDateRange.h"
#include "platform/base/Error.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"

#include <optional>
#include <unordered_map>

namespace {

// A field of the current row, or nothing when it is missing or Null.
std::optional<dz::com::Variant> fieldOf(dz::ado::Recordset& rs, std::string_view name) {
    if (!rs.hasField(name)) return std::nullopt;
    dz::com::Variant v = rs.value(name);
    if (v.isNull() || v.isEmpty()) return std::nullopt;
    return v;
}

// The colour's abbreviation from the governing body's own calculator; none
// when there is no such plug-in or it fails.
std::string abbreviationFor(const std::string& nationality, std::int32_t colour) {
    if (!g_cMPCalculators) return {};
    try {
        dz::com::Object calc = g_cMPCalculators->Find(nationality, false);
        return calc.call("ColourAbbreviation", {dz::com::Variant(static_cast<std::int16_t>(colour))}).toString();
    } catch (const dz::com::Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool cMPDetails::IsSamePersonAs(const cMPDetails* Another) const {
    return Another && Another->MemberID == MemberID && dz::rt::textEqual(Another->NonMemberName, NonMemberName);
}

std::string cMPDetails::Key() const {
    // The number and the name both take part, as they do in IsSamePersonAs.
    std::string key = "G" + Nationality + ":C" + std::to_string(Colour) + NumberKey(MemberID);
    if (!NonMemberName.empty()) key += "NM:" + dz::rt::LCase(NonMemberName);
    return key;
}

void cMPDetails::FromRs(dz::ado::Recordset& rs, bool GetTotal) {
    if (auto v = fieldOf(rs, "MembershipNumber")) MemberID = v->toInt32();
    if (auto v = fieldOf(rs, "NonMemberName")) NonMemberName = cDatabase::DecodeText(v->toString());
    if (auto v = fieldOf(rs, "Colour")) Colour = v->toInt32();
    if (auto v = fieldOf(rs, "NatCode")) Nationality = v->toString();
    if (auto v = fieldOf(rs, GetTotal ? "TempMPTotal" : "MasterPoints")) MasterPoints = v->toDouble();
}

void cMPDetails::AddToChain(const std::shared_ptr<cMPDetails>& Another) {
    auto& chain = OtherRecsForThisPerson;
    auto at = chain.begin();
    while (at != chain.end() && (*at)->Colour <= Another->Colour) ++at;
    chain.insert(at, Another);
}

void MasterPointTotals(bool StatusZeroOnly, bool UpdatedOnly, const cDateRange* DateRange) {
    std::string reference = "EBU";
    {
        dz::com::Object governing = GoverningBodyCalculator();
        if (!governing.isNothing()) reference = governing.get("Acronym").toString();
    }

    DatabaseLevel level(*g_cDatabase);

    std::string selection;
    auto addCondition = [&selection](const std::string& part) {
        if (!selection.empty()) selection += " And ";
        selection += part;
    };
    if (StatusZeroOnly) addCondition("Status = 0");
    if (UpdatedOnly) addCondition("RecordUpdated <> 0");
    if (DateRange) {
        const std::string where = dz::rt::Trim(DateRange->WhereClause());
        if (!where.empty()) addCondition(where);
    }
    std::string query = "Select MembershipNumber, NonMemberName, MasterPoints, Colour, NatCode "
                        "from MasterPoints inner join Competitions On MasterPoints.CompetitionID = Competitions.ID ";
    if (!selection.empty()) query += "Where " + selection;

    // One entry per person, governing body and colour, in order of first
    // appearance; keys compare without regard to case.
    std::vector<std::shared_ptr<cMPDetails>> entries;
    std::unordered_map<std::string, std::size_t> byKey;
    {
        auto rs = g_cDatabase->OpenRecordset(query);
        for (; !rs->Eof(); rs->MoveNext()) {
            auto details = std::make_shared<cMPDetails>();
            details->FromRs(*rs, false);
            const std::string key = dz::rt::LCase(details->Key());
            auto found = byKey.find(key);
            if (found != byKey.end()) {
                entries[found->second]->Add(details->MasterPoints);
            } else {
                byKey.emplace(key, entries.size());
                entries.push_back(std::move(details));
            }
        }
        rs->Close();
    }

    g_cDatabase->Execute("Update MasterPoints Set TempMPTotal = 0");

    // Each person's later entries join the chain of the first.
    std::vector<std::shared_ptr<cMPDetails>> heads;
    std::vector<bool> taken(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) continue;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (!taken[j] && entries[j]->IsSamePersonAs(entries[i].get())) {
                entries[i]->AddToChain(entries[j]);
                taken[j] = true;
            }
        }
        heads.push_back(entries[i]);
    }

    // The chain holds its head too; it is let go at the end, so the cycle
    // lasts only as long as this run.
    struct ChainRelease {
        std::vector<std::shared_ptr<cMPDetails>>& heads;
        ~ChainRelease() {
            for (auto& h : heads) h->OtherRecsForThisPerson.clear();
        }
    } release{heads};

    for (const auto& head : heads) {
        head->AddToChain(head);
        double total = 0;
        std::string text;
        for (const auto& entry : head->OtherRecsForThisPerson) {
            total += entry->MasterPoints;
            if (!text.empty()) text += "+";
            text += dz::rt::CStr(entry->MasterPoints);
            const bool showBody = !dz::rt::textEqual(entry->Nationality, reference);
            if (showBody) text += entry->Nationality;
            const std::string abbreviation = abbreviationFor(entry->Nationality, entry->Colour);
            if (!abbreviation.empty()) text += (showBody ? " " : "") + abbreviation;
        }
        // Every award row of the person, whether selected or not, carries
        // the person's whole total and text.
        g_cDatabase->Execute("Update MasterPoints Set TempMPTotal = " + dz::rt::CStr(total) +
                             ", MPTotalsString = " + cDatabase::SQLString(text) +
                             " Where MembershipNumber = " + std::to_string(head->MemberID) +
                             " And IfNull(NonMemberName, '') = " + cDatabase::SQLString(head->NonMemberName) +
                             " COLLATE NOCASE");
    }
    level.release();
}

// MembershipDatabase: the handicap calculation and its settings.
//
// A player's handicap is the mean of his recent results in handicap
// competitions (and of his stored seed while the results are few); a pair's
// leans from the mean of its two players towards the mean of its joint
// results by the same-partner weighting, and a regular pair may be adjusted.
#include "QelMembership/DatabaseObject.h"

#include "QelMembership/HandicapLists.h"
#include "QelMembership/Internal.h"
#include "platform/runtime/DateTime.h"

#include <map>

namespace qelmembership {

using dz::com::Variant;

namespace {

constexpr double kNoDate = 36526.0; // 1 January 2000: no competition is being scored

std::string num(std::int64_t n) { return std::to_string(n); }

// The common conditions of the result queries: competitions for handicaps,
// scored by method 0, within the date bounds and not the one being scored.
struct Bounds {
    std::string dates;     // on a date column named by %
    std::string exclusion; // empty when nothing is left out

    std::string on(const std::string& column) const {
        std::string r;
        for (char c : dates) r += c == '%' ? column : std::string(1, c);
        return r;
    }
};

Bounds boundsFor(const ParwellSettings& s, const std::string& competitionName, double competitionDate,
                 bool individual) {
    Bounds b;
    // The scoring program passes the session's date with its time: every
    // bound is the day the session falls on, so that an evening session
    // leaves itself out and never counts the next day's competitions.
    const double day = cDatabase::SQLDayValue(competitionDate);
    const bool noDate = day == kNoDate;
    const double reference = noDate ? dz::rt::Today() : day;
    std::vector<std::string> parts;
    if (s.MaxWeeks >= 1) parts.push_back("% >= " + cDatabase::SQLDay(reference - 7.0 * s.MaxWeeks));
    if (!noDate) parts.push_back("% <= " + cDatabase::SQLDay(day));
    for (const auto& p : parts) b.dates += (b.dates.empty() ? "" : " And ") + p;
    if (!noDate)
        b.exclusion = "Not (C.CompetitionDate = " + cDatabase::SQLDay(day) +
                      " And IfNull(C.CompetitionName, '') = " + cDatabase::SQLString(competitionName) +
                      " Collate FoldCase And " +
                      (individual ? "IfNull(C.Individual, 0) <> 0" : "IfNull(C.Individual, 0) = 0") + ")";
    return b;
}

std::string resultQuery(const std::string& who, const Bounds& b) {
    std::string sql =
        "Select R.ActualPercentage, R.Player, R.Partner, C.ID, C.CompetitionDate From Results R Inner Join "
        "Competitions C On R.Competition = C.ID Where (" + who +
        ") And C.IncludeInHandicapCalculations <> 0 And C.ScoringMethod = 0";
    if (!b.dates.empty()) sql += " And " + b.on("C.CompetitionDate");
    if (!b.exclusion.empty()) sql += " And " + b.exclusion;
    return sql + " Order By C.CompetitionDate Desc";
}

// Reads a result query's rows, newest first, as far as the limit goes; rows
// tying on the date with the last one counted are kept too.
template <class Visit>
void readResults(cDatabase& d, const std::string& sql, std::int16_t maxResults, Visit visit) {
    auto rs = d.OpenRecordset(sql);
    int taken = 0;
    double lastDate = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        Variant pct = rs->value(0);
        double date = cDatabase::GetDateField(*rs, "CompetitionDate", kNoDate);
        if (maxResults != 0 && taken >= maxResults && date != lastDate) break;
        // A result without a percentage says nothing of the player's form.
        if (pct.isNull()) continue;
        visit(pct.toDouble(), cDatabase::GetNumericField(*rs, "Player", -1),
              cDatabase::GetNumericField(*rs, "Partner", -1), cDatabase::GetNumericField(*rs, "ID", 0), date);
        ++taken;
        lastDate = date;
    }
}

// A stored seed within the bounds: value above 0 and a date.
bool readSeed(cDatabase& d, const std::string& table, const std::string& where, const Bounds& b, double& value,
              double& date) {
    std::string sql = "Select ParwellSeed, ParwellSeedDate From " + table + " Where " + where;
    if (!b.dates.empty()) sql += " And " + b.on("ParwellSeedDate");
    auto rs = d.OpenRecordset(sql);
    if (rs->Eof()) return false;
    value = cDatabase::GetNonIntegerField(rs, "ParwellSeed", 0);
    // A seed without a date cannot be placed among the results: no seed.
    if (rs->value("ParwellSeedDate").isNull()) return false;
    date = cDatabase::GetDateField(rs, "ParwellSeedDate", kNoDate);
    return value > 0;
}

} // namespace

dz::com::Ref<Handicaps> MembershipDatabase::CalculateHandicaps(std::int32_t playerId, std::int32_t partnerId,
                                                               const std::string& competitionName,
                                                               double competitionDate, bool individual) {
    using namespace parwell;
    const ParwellSettings& s = settings();
    if (individual) partnerId = -1;
    const PairNumbers pair = PairNumbers::create(playerId, partnerId);
    auto h = dz::com::makeObject<Handicaps>();
    h->Player1Handicap = s.UnknownPlayerHandicap;
    h->Player2Handicap = s.UnknownPlayerHandicap;
    if (pair.bothNonMembers()) {
        h->PartnershipHandicap = h->Player1Handicap;
        return h;
    }
    cDatabase& d = db();
    DatabaseLevel level(d);
    const Bounds bounds = boundsFor(s, competitionName, competitionDate, individual);
    ResultList l1, l2;

    std::optional<ResultEntry> pairSeed;
    if (pair.bothMembers()) {
        double value = 0, date = 0;
        if (readSeed(d, "Partnerships", cDatabase::PairWhereClause(playerId, partnerId), bounds, value, date)) {
            pairSeed = ResultEntry::create(0, date, value, pair, true);
            l1.append(*pairSeed);
            l2.append(*pairSeed);
        }
    }
    auto collect = [&](std::int32_t n, ResultList& list) {
        if (n == -1) return;
        double value = 0, date = 0;
        if (!pairSeed && readSeed(d, "Members", "MembershipNumber = " + num(n), bounds, value, date))
            list.append(ResultEntry::create(0, date, value, PairNumbers::create(n, -1), false));
        readResults(d, resultQuery("R.Player = " + num(n) + " Or R.Partner = " + num(n), bounds), s.MaxResults,
                    [&](double pct, std::int32_t player, std::int32_t partner, std::int32_t id, double date) {
                        PairNumbers rowPair = PairNumbers::create(player, partner);
                        list.addNewestFirst(ResultEntry::create(id, date, pct, rowPair, rowPair.sameAs(pair)));
                    });
        list.dropSeedsWhenFull(s.MaxResults);
    };
    collect(playerId, l1);
    collect(partnerId, l2);
    h->Player1Handicap = l1.average(playerId, s.UnknownPlayerHandicap);
    h->Player2Handicap = l2.average(partnerId, s.UnknownPlayerHandicap);

    if (individual) {
        h->Player1Handicap = round2(h->Player1Handicap);
        h->PartnershipHandicap = h->Player1Handicap;
        return h;
    }
    const double base = (h->Player1Handicap + h->Player2Handicap) / 2;
    const std::int16_t weighting = s.SamePartnerWeighting();
    if (weighting == 50 || playerId == -1 || partnerId == -1) {
        h->PartnershipHandicap = base;
    } else {
        ResultList joint;
        if (s.MaxResults != 0) {
            const std::string a = num(playerId), b = num(partnerId);
            readResults(d,
                        resultQuery("(R.Player = " + a + " And R.Partner = " + b + ") Or (R.Player = " + b +
                                        " And R.Partner = " + a + ")",
                                    bounds),
                        s.MaxResults, [&](double pct, std::int32_t, std::int32_t, std::int32_t id, double date) {
                            joint.addNewestFirst(ResultEntry::create(id, date, pct, pair, true));
                        });
        } else {
            for (const ResultList* list : {&l1, &l2})
                for (const ResultEntry& e : list->entries())
                    if (e.samePairResult && !e.isSeed && !joint.has(e.key)) joint.append(e);
        }
        if (pairSeed && (s.MaxResults == 0 || joint.size() < static_cast<std::size_t>(s.MaxResults)) &&
            !joint.has("PairSeed"))
            joint.append(*pairSeed);
        if (joint.empty()) {
            h->PartnershipHandicap = base;
        } else {
            const double jointMean = joint.mean();
            l1.remove("PairSeed");
            l2.remove("PairSeed");
            if (weighting != 100 && (!l1.empty() || !l2.empty()))
                h->PartnershipHandicap = base + (jointMean - base) * (weighting - 50) / 50.0;
            else
                h->PartnershipHandicap = jointMean;
        }
    }
    if (s.IncludesRegularPairAdjustment()) {
        std::string alias;
        double par = 0;
        if (IsRegularPair(playerId, partnerId, alias, par))
            h->PartnershipHandicap = s.AdjustRegularPair(h->PartnershipHandicap);
    }
    h->PartnershipHandicap = round2(h->PartnershipHandicap);
    h->Player1Handicap = round2(h->Player1Handicap);
    h->Player2Handicap = round2(h->Player2Handicap);
    return h;
}

void MembershipDatabase::RecalculateAllHandicaps() {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto& conn = d.connection();
    // A member of several pairs takes the player handicap of the first of them.
    std::map<std::int32_t, double> players;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    {
        auto rs = d.OpenRecordset("Select LowerPlayer, HigherPlayer From Partnerships Where Active <> 0");
        for (; !rs->Eof(); rs->MoveNext())
            pairs.emplace_back(cDatabase::GetNumericField(rs, "LowerPlayer", -1),
                               cDatabase::GetNumericField(rs, "HigherPlayer", -1));
    }
    for (auto [lower, higher] : pairs) {
        auto h = CalculateHandicaps(lower, higher, "", kNoDate, false);
        conn.Execute("Update Partnerships Set Handicap = " + sqlNumber(h->PartnershipHandicap) + " Where " +
                     cDatabase::PairWhereClause(lower, higher));
        players.emplace(lower, h->Player1Handicap);
        players.emplace(higher, h->Player2Handicap);
    }
    std::vector<std::int32_t> members;
    {
        auto rs = d.OpenRecordset("Select MembershipNumber From Members Where Active <> 0");
        for (; !rs->Eof(); rs->MoveNext()) members.push_back(cDatabase::GetNumericField(rs, "MembershipNumber", -1));
    }
    for (std::int32_t n : members) {
        auto it = players.find(n);
        double h = it == players.end() ? 0 : it->second;
        if (h == 0) h = CalculateHandicaps(n, -1, "", kNoDate, true)->Player1Handicap;
        conn.Execute("Update Members Set Handicap = " + sqlNumber(h) + " Where MembershipNumber = " + num(n));
    }
}

// ---------------------------------------------------------------------------
// Settings

dz::com::Ref<ParwellSettings> MembershipDatabase::ParwellOptions() { return settings().Clone(); }

void MembershipDatabase::setParwellOptions(const dz::com::Ref<ParwellSettings>& options) {
    settings_ = options;
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto& conn = d.connection();
    // The old row goes only together with the new one's arrival.
    Transaction transaction(conn);
    conn.Execute("Delete From ParwellSettings");
    // Storing the options switches the calculation on; only ParwellDisabled
    // switches it off.
    options->Disabled = false;
    conn.Execute("Insert into ParwellSettings (MaxWeeks, MaxResults, SamePartnerWeighting, RegularPairMultiplier, "
                 "RegularPairAdd, UnknownPlayerHandicap, Disabled) Values (" +
                 num(options->MaxWeeks) + ", " + num(options->MaxResults) + ", " +
                 num(options->SamePartnerWeighting()) + ", " + sqlNumber(options->RegularPairMultiplier) + ", " +
                 sqlNumber(options->RegularPairAdd) + ", " + sqlNumber(options->UnknownPlayerHandicap) + ", 0)");
    transaction.commit();
}

bool MembershipDatabase::ParwellDisabled() { return settings().Disabled; }

void MembershipDatabase::setParwellDisabled(bool disabled) {
    settings().Disabled = disabled;
    db().Execute(std::string("Update ParwellSettings Set Disabled = ") + (disabled ? "1" : "0"));
}

} // namespace qelmembership

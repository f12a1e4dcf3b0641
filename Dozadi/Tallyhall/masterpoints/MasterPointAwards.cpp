/*
 * Reads awards from the club database into AwardRow objects, turns them into grid lines, changes
 * them in memory and writes the changes back. Each row keeps its stored status and member beside
 * the current ones, and the save compares the two pairs to decide what to write. Loading first
 * settles each award's level and colour with the calculator of its governing body, and the
 * line-making code then uses that colour to ask for decimals, abbreviation and text colour.
 * Answers from plug-ins and name look-ups are kept for the length of one load or one arrangement,
 * so repeated values cost one question.
 */
#include "Tallyhall/masterpoints/MasterPointAwards.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/MPCalculators.h"
#include "data/RecordColumn.h"
#include "platform/base/Error.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/IntegerList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

using dz::com::Variant;

namespace {

// Having no collection and having no plug-in for the body both come out as Nothing, so callers
// need a single test.
dz::com::Object calculatorFor(const cMPCalculators* Calculators, std::string_view GovBody) {
    return Calculators ? Calculators->Find(GovBody, true) : dz::com::Object();
}

// Plug-ins are handed levels and colours as 16-bit numbers, so a value outside -32768 to 32767
// would not arrive unchanged.
std::int16_t asLevel(std::int32_t value) { return static_cast<std::int16_t>(value); }

// The first item of a plug-in's list text; Fallback for an empty list.
std::int32_t firstOf(const cIntegerList& list, std::int32_t Fallback) {
    return list.Count() > 0 ? list.Item(1) : Fallback;
}

// Brings the award's level and colour in line with its body's calculator.
void checkLevelAndColour(AwardRow& award, std::int32_t storedColour, const dz::com::Object& calculator) {
    // Without a calculator the stored level and colour cannot be checked, so both become 0 in
    // memory; the database row is not touched.
    if (calculator.isNothing()) {
        award.MPType = 0;
        award.MPColour = 0;
        return;
    }
    try {
        // The level is settled before the colour because the list of allowed colours is asked for
        // by level. An invalid level becomes the plug-in's first type, or 0 when it lists none.
        if (!calculator.call("IsValidMPType", {Variant(asLevel(award.MPType))}).toBool()) {
            cIntegerList types;
            types.SetTo(calculator.call("GetTypes").toString());
            award.MPType = firstOf(types, 0);
        }
        cIntegerList colours;
        colours.SetTo(calculator.call("GetColoursForType", {Variant(asLevel(award.MPType))}).toString());
        // With allowed colours 1 and 3, a stored 3 stays and a stored 2 becomes 1; with an empty
        // list the stored colour is kept.
        award.MPColour = colours.Contains(asLevel(storedColour)) ? storedColour : firstOf(colours, storedColour);
    } catch (const dz::com::Error&) {
        // A plug-in that cannot answer leaves the award as stored.
        award.MPColour = storedColour;
    }
}

// The points rounded to Most decimals, written with at least Fewest of them
// and no trailing zeros beyond that.
std::string numberText(double points, int most, int fewest) {
    // The order of the two clamps matters: most is brought to at least 0 first, which makes 0 to
    // most a valid range for fewest. Plug-in answers can therefore be passed in unchecked.
    most = std::clamp(most, 0, 15);
    fewest = std::clamp(fewest, 0, most);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", most, dz::rt::Round(points, most));
    std::string text = buf;
    if (most > 0) {
        // Zeros are cut from the end until fewest decimals remain. With most 2 and fewest 0, 12.5
        // is printed as "12.50" and becomes "12.5", while 3 is printed as "3.00", is cut to "3."
        // and then loses the point. With fewest 1, the latter stays "3.0".
        std::size_t keep = text.size();
        const std::size_t point = text.find('.');
        while (keep > point + 1 + fewest && text[keep - 1] == '0') --keep;
        if (keep == point + 1) keep = point; // no decimals left: no point either
        text.resize(keep);
    }
    // A tiny negative such as -0.001 prints as "-0.00" and is cut to "-0" when no decimals are
    // required; the sign is dropped here.
    if (text == "-0") text = "0";
    return text;
}

} // namespace

// The type test always opens the Where clause, so the optional conditions can simply follow an
// "And". The date range and the member are joined first, and either may be absent. Since MemberID
// -1 means everybody, this query cannot pick out non-members alone. The date order matters later:
// AwardArrangement takes the list as newest first and reuses the text of the previous line's date.
std::string AwardsQuery(const cDateRange& Range, std::int32_t MemberID) {
    std::string condition = Range.WhereClause();
    if (MemberID != -1) {
        if (!condition.empty()) condition += " And ";
        condition += "MembershipNumber = " + std::to_string(MemberID);
    }
    std::string sql = std::string("Select MasterPoints.ID, CompetitionID, CompetitionName, ") +
                      "CompetitionDate, MasterPointsType, MasterPointsColour, NatCode, " +
                      "MasterPoints, Status, MembershipNumber, " + "NonMemberName From MasterPoints " +
                      "Inner Join Competitions  " + "On Competitions.ID = MasterPoints.CompetitionID " +
                      "Where MasterPointsType <> 0 ";
    if (!condition.empty()) sql += "And " + condition + " ";
    return sql + "Order by CompetitionDate Desc, CompetitionID, " + "MasterPoints Desc, MembershipNumber, NonMemberName";
}

std::vector<AwardRow> LoadAwards(cDatabase& Db, const cMPCalculators* Calculators, const std::string& Query,
                                 const MemberNamesFn& MemberNames) {
    std::vector<AwardRow> awards;
    LoadAwards(Db, Calculators, Query, MemberNames, awards);
    return awards;
}

void LoadAwards(cDatabase& Db, const cMPCalculators* Calculators, const std::string& Query,
                const MemberNamesFn& MemberNames, std::vector<AwardRow>& awards) {
    // Declared before the recordset, so it is destroyed after it on every way out, including an
    // exception.
    DatabaseLevel level(Db);
    awards.clear();
    // Awards repeat bodies, levels and members many times over: each is
    // asked of the plug-in or the membership server once per load.
    using LevelKey = std::tuple<std::string, std::int32_t, std::int32_t>;
    // The level map is keyed by body, stored level and stored colour together, because the outcome
    // of the check depends on all three. The calculator map also remembers Nothing, so a body
    // without a plug-in is searched for only once.
    std::map<std::string, dz::com::Object> calculators;
    std::map<LevelKey, std::pair<std::int32_t, std::int32_t>> levels;
    std::map<std::int32_t, cPlayerDetails> names;
    auto rs = Db.OpenRecordset(Query);
    // The rows are read already: room for all of them at once, rather than
    // moving every award each time the list outgrows its room.
    awards.reserve(static_cast<std::size_t>(std::max(0L, rs->RecordCount())));
    const RecordColumn competitionID(*rs, "CompetitionID"), id(*rs, "ID"), points(*rs, "MasterPoints"),
        member(*rs, "MembershipNumber"), natCode(*rs, "NatCode"), type(*rs, "MasterPointsType"),
        colour(*rs, "MasterPointsColour"), guest(*rs, "NonMemberName"), status(*rs, "Status"),
        competition(*rs, "CompetitionName"), date(*rs, "CompetitionDate");
    for (; !rs->Eof(); rs->MoveNext()) {
        AwardRow& a = awards.emplace_back(); // made in its place, never moved
        a.CompetitionID = competitionID.number(0);
        a.AwardID = id.number(0);
        a.Points = points.real(0);
        a.Details.MembershipNumber = member.number(-1);
        // The stored number is set aside as the reference for Changed(), before the name lookup is
        // handed Details to fill.
        a.OriginalMember = a.Details.MembershipNumber;
        a.NatCode = natCode.text(false);
        a.MPType = type.number(0);
        const std::int32_t storedColour = colour.number(0);
        // The key must be built from the stored values before checkLevelAndColour overwrites them
        // in the row; otherwise a corrected award would be filed under its new level and later
        // awards with the old one would miss it. Forty awards alike in all three values lead to
        // one check and thirty-nine copies.
        const LevelKey key{a.NatCode, a.MPType, storedColour};
        auto checked = levels.find(key);
        if (checked == levels.end()) {
            auto calc = calculators.find(a.NatCode);
            if (calc == calculators.end())
                calc = calculators.emplace(a.NatCode, calculatorFor(Calculators, a.NatCode)).first;
            checkLevelAndColour(a, storedColour, calc->second);
            checked = levels.emplace(key, std::make_pair(a.MPType, a.MPColour)).first;
        }
        a.MPType = checked->second.first;
        a.MPColour = checked->second.second;
        // A guest's name comes from the award itself, split into its parts. A member's name comes
        // from the lookup, and without a lookup function only the number is filled in.
        if (a.IsNonMember()) {
            const auto parts = BridgeShares::SplitName(guest.text(false));
            a.Details.SetNameComponents(parts.FirstName, parts.MiddleInitials, parts.LastName);
        } else if (MemberNames) {
            auto known = names.find(a.Details.MembershipNumber);
            if (known == names.end()) {
                MemberNames(a.Details.MembershipNumber, a.Details);
                names.emplace(a.Details.MembershipNumber, a.Details);
            } else {
                a.Details = known->second;
            }
        }
        a.Status = status.number(0);
        a.OriginalStatus = a.Status;
        a.CompetitionName = competition.text(false);
        const auto day = date.value();
        // The time of day is cut off, so 40269.75 becomes 40269 and awards of one day compare
        // equal when date texts are reused. A missing, null or empty date becomes 0, which later
        // shows as a blank.
        a.CompetitionDate = !day || day->isNull() || day->isEmpty() ? 0 : std::floor(day->toDate().value);
    }
    rs->Close();
}

namespace {

// How a body's points of one colour are written.
struct PointsStyle {
    // These defaults serve a body without a calculator: at most two decimals, none required and no
    // abbreviation.
    int most = 2;
    int fewest = 0;
    std::string abbreviation;
};

// Each question to the plug-in has its own try block, so one failing answer does not lose the
// others. The limits are not checked here because numberText clamps them.
PointsStyle pointsStyle(const dz::com::Object& calculator, std::int32_t Colour, std::string_view GovBody,
                        std::string_view DefaultBody) {
    PointsStyle style;
    if (!calculator.isNothing()) {
        const Variant colour(asLevel(Colour));
        bool whole = false;
        try {
            whole = calculator.call("MustBeInteger", {colour}).toBool();
        } catch (const dz::com::Error&) {
            // A failed answer counts as whole numbers only, and the two questions about decimals
            // are then skipped.
            whole = true;
        }
        if (whole) {
            style.most = 0;
        } else {
            try {
                style.most = calculator.call("MaxDecimalPlaces", {colour}).toInt16();
            } catch (const dz::com::Error&) {
            }
            try {
                style.fewest = calculator.call("MinDecimalPlaces", {colour}).toInt16();
            } catch (const dz::com::Error&) {
            }
        }
        try {
            style.abbreviation = calculator.call("ColourAbbreviation", {colour}).toString();
        } catch (const dz::com::Error&) {
            style.abbreviation.clear();
        }
    }
    // The acronym is added even when there is no calculator or no abbreviation, so points of
    // another body can be told from the default body's.
    if (!dz::rt::textEqual(GovBody, DefaultBody)) style.abbreviation = JoinWithBlank(GovBody, style.abbreviation);
    return style;
}

std::string defaultBodyOf(const cMPCalculators* Calculators) {
    return Calculators ? Calculators->DefaultGovAcronym() : std::string("EBU");
}

std::int32_t textColour(const dz::com::Object& calculator, std::int32_t Colour) {
    if (calculator.isNothing()) return 0;
    try {
        return calculator.call("GetMPTextColour", {Variant(asLevel(Colour))}).toInt32();
    } catch (const dz::com::Error&) {
        return 0;
    }
}

} // namespace

// Asks the plug-in afresh on each call, which suits a single text; AwardArrangement builds the
// same text from remembered styles when many lines are needed.
std::string PointsText(double Points, std::int32_t Colour, std::string_view GovBody,
                       const cMPCalculators* Calculators) {
    const PointsStyle style =
        pointsStyle(calculatorFor(Calculators, GovBody), Colour, GovBody, defaultBodyOf(Calculators));
    return numberText(Points, style.most, style.fewest) + style.abbreviation;
}

std::string AwardStatusText(std::int32_t Status, std::string_view Marker) {
    if (Status == 1) return "CP";
    if (Status == 2) return "DC";
    return std::string(Marker);
}

std::string UncreditedPrompt(std::string_view Marker) {
    return Marker.empty() ? std::string("Blank = Not yet credited") : std::string(Marker) + " = Not yet credited";
}

std::int32_t PointsTextColour(const AwardRow& Award, const cMPCalculators* Calculators) {
    return textColour(calculatorFor(Calculators, Award.NatCode), Award.MPColour);
}

// What the lines look up as they are made: each body's and colour's
// points style and text colour asked of the plug-in once, and the text of
// the date the last line had (the awards come by date).
struct AwardArrangement::Looks {
    // Style and text colour are fetched together, since both depend on the same pair of body and
    // colour.
    struct Shown {
        PointsStyle style;
        std::int32_t colour = 0;
    };
    std::map<std::pair<std::string, std::int32_t>, Shown> shown;
    std::string defaultBody;
    double lastDate = 0;
    std::string lastDateText;
};

// The awards are held by reference, so the list must outlive the arrangement, and its size and
// statuses must stay as they are until the last line is made. Hidden awards get row -1 at once,
// while listed ones keep their earlier GridRow until Next reaches them.
AwardArrangement::AwardArrangement(std::vector<AwardRow>& Awards, bool NewestFirst, bool ExcludeCredited,
                                   std::int16_t NameFormat, std::string_view Marker,
                                   const cMPCalculators* Calculators)
    : awards_(Awards), newestFirst_(NewestFirst), excludeCredited_(ExcludeCredited), nameFormat_(NameFormat),
      marker_(Marker), calculators_(Calculators), looks_(std::make_unique<Looks>()) {
    looks_->defaultBody = defaultBodyOf(Calculators);
    for (AwardRow& a : awards_) {
        // This must stay the same test as the one in Next, or Count() would no longer match the
        // number of lines made.
        if (a.Status != 0 && ExcludeCredited) a.GridRow = -1;
        else ++count_;
    }
}

AwardArrangement::~AwardArrangement() = default;

bool AwardArrangement::Next(AwardLine& line) {
    static const dz::rt::DatePattern dateText("d mmm yyyy"); // read once, not for every line
    const std::size_t n = awards_.size();
    // k_ lives in the object, so each call resumes where the last one stopped and passes over
    // hidden awards until it finds one to show.
    for (; k_ < n; ++k_) {
        // Counting from the end gives oldest first: with five awards, k_ 0 gives index 4 and k_ 4
        // gives index 0.
        const std::size_t i = newestFirst_ ? k_ : n - 1 - k_;
        AwardRow& a = awards_[i];
        if (a.Status != 0 && excludeCredited_) continue; // marked as not listed already
        // The return below bypasses the loop's own increment, so the position is moved on here;
        // without this the same award would come back for ever.
        ++k_;
        // This is the place in the awards list, not the grid row. Shown oldest first, the first of
        // three listed awards has Index 3 and GridRow 1.
        line.Index = i + 1;
        line.Name = a.Details.Name(nameFormat_);
        auto look = looks_->shown.find({a.NatCode, a.MPColour});
        if (look == looks_->shown.end()) {
            const dz::com::Object calculator = calculatorFor(calculators_, a.NatCode);
            look = looks_->shown
                       .emplace(std::make_pair(a.NatCode, a.MPColour),
                                Looks::Shown{pointsStyle(calculator, a.MPColour, a.NatCode, looks_->defaultBody),
                                             textColour(calculator, a.MPColour)})
                       .first;
        }
        line.Points = numberText(a.Points, look->second.style.most, look->second.style.fewest) +
                      look->second.style.abbreviation;
        line.PointsColour = look->second.colour;
        line.Status = AwardStatusText(a.Status, marker_);
        if (a.CompetitionDate == 0) {
            line.Date.clear();
        } else {
            // One remembered date is enough because awards of the same day stand together in
            // either direction. The test for an empty text makes sure the first dated line is
            // formatted.
            if (looks_->lastDateText.empty() || a.CompetitionDate != looks_->lastDate) {
                looks_->lastDate = a.CompetitionDate;
                looks_->lastDateText = dateText(a.CompetitionDate);
            }
            line.Date = looks_->lastDateText;
        }
        line.Competition = a.CompetitionName;
        line.NonMember = a.IsNonMember();
        ++made_;
        a.GridRow = static_cast<std::int16_t>(std::min<std::size_t>(made_, 32767));
        return true;
    }
    return false;
}

std::vector<AwardLine> ArrangeAwards(std::vector<AwardRow>& Awards, bool NewestFirst, bool ExcludeCredited,
                                     std::int16_t NameFormat, std::string_view Marker,
                                     const cMPCalculators* Calculators) {
    AwardArrangement arrangement(Awards, NewestFirst, ExcludeCredited, NameFormat, Marker, Calculators);
    std::vector<AwardLine> lines;
    lines.reserve(arrangement.Count());
    // One line object is reused throughout; that works because Next sets every field, including
    // clearing the date, so nothing is carried over from the line before.
    for (AwardLine line; arrangement.Next(line);) lines.push_back(line);
    return lines;
}

// Only the current status changes. OriginalStatus stays, so SaveAwardChanges writes just the
// awards that really differ, and marking them back to their stored status cancels the change.
void MarkAll(std::vector<AwardRow>& Awards, std::int32_t Status) {
    for (AwardRow& a : Awards) a.Status = Status;
}

std::string AllocateCaption(const AwardRow& Award, std::int16_t NameFormat) {
    std::string name = dz::rt::Trim(Award.Details.Name(NameFormat));
    // "John Smith" gets "'s " and "James" gets "' ". An empty name gets no ending, which leaves
    // "Select membership record".
    if (!name.empty()) name += (name.back() == 's' || name.back() == 'S') ? "' " : "'s ";
    return "Select " + name + "membership record";
}

void AllocateToMember(AwardRow& Award, std::int32_t MembershipNumber, const MemberNamesFn& MemberNames) {
    // The names are looked up on a copy: a lookup that fails leaves the
    // award with its guest, not half given to a member OK would then save.
    cPlayerDetails details = Award.Details;
    details.MembershipNumber = MembershipNumber;
    // The guest's name is cleared before the lookup, so it cannot remain beside the new number
    // when no lookup function is given or the lookup fills nothing in.
    details.SetNameComponents("", "", "");
    if (MemberNames) MemberNames(MembershipNumber, details);
    // OriginalMember is left alone, and that difference is what makes the save write the
    // allocation.
    Award.Details = std::move(details);
}

// The list is const, so the original values are not brought up to date: saving the same list again
// would write the same awards again unless it is reloaded first. Leaving before Commit, as when an
// update raises, abandons the whole set.
int SaveAwardChanges(cDatabase& Db, const std::vector<AwardRow>& Awards, double Today) {
    DatabaseTransaction transaction(Db);
    int written = 0;
    for (const AwardRow& a : Awards) {
        // Any change of status stamps the date, including a change back to 0.
        if (a.Status != a.OriginalStatus)
            Db.Execute(std::string("Update MasterPoints ") + "Set Status = " + std::to_string(a.Status) + ", " +
                       "DateCredited = " + cDatabase::SQLDate(Today) + " Where ID = " + std::to_string(a.AwardID));
        if (a.Details.MembershipNumber != a.OriginalMember)
            Db.Execute(std::string("Update MasterPoints ") +
                       "Set MembershipNumber = " + std::to_string(a.Details.MembershipNumber) +
                       ", NonMemberName = " + cDatabase::SQLString("") + " Where ID = " + std::to_string(a.AwardID));
        // An award with both a new status and a new member takes two updates but counts once.
        if (a.Changed()) ++written;
    }
    transaction.Commit();
    return written;
}

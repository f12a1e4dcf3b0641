// The master-point awards browser without a window: the awards of
// master-pointed competitions read from the club database (for every member
// or one, within a date range), the lines the browser's grid shows for them
// (order, hidden credited awards, points text and colour, status text), the
// changes made in memory (status of one or all, allocation to a member), and
// the one save that writes them all or none.
//
// Database failures pass on as dz::com::Error; a plug-in failing while a
// text is built only loses that text's extras.
#pragma once

#include "data/cDatabase.h"
#include "data/cDateRange.h"
#include "data/cPlayerDetails.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class cMPCalculators;

// One loaded award.
struct AwardRow {
    std::int32_t AwardID = 0;        // MasterPoints.ID
    cPlayerDetails Details;          // number (-1 for a non-member) and the names shown
    std::int32_t OriginalMember = -1;
    std::int32_t CompetitionID = 0;
    double Points = 0;
    std::int32_t Status = 0;         // 0 not credited, 1 certificate printed, 2 directly credited
    std::int32_t OriginalStatus = 0;
    std::string CompetitionName;
    double CompetitionDate = 0;      // 0 when the competition has no date
    std::int16_t GridRow = -1;       // -1 while not listed
    std::int32_t MPType = 0;
    std::int32_t MPColour = 0;
    std::string NatCode;

    bool IsNonMember() const { return Details.MembershipNumber == -1; }
    bool Changed() const { return Status != OriginalStatus || Details.MembershipNumber != OriginalMember; }
};

// Fills a member's first name, initials and surname (the membership
// server's, in the program).
using MemberNamesFn = std::function<void(std::int32_t MembershipNumber, cPlayerDetails& Details)>;

// The query of the awards in the range, of one member (MemberID -1: all),
// newest competition first.
std::string AwardsQuery(const cDateRange& Range, std::int32_t MemberID);

// Reads the awards of the query. The level and colour are brought in line
// with the governing body's calculator; a body without one gives 0 and 0.
std::vector<AwardRow> LoadAwards(cDatabase& Db, const cMPCalculators* Calculators, const std::string& Query,
                                 const MemberNamesFn& MemberNames);
// The same into Awards, emptied first; its room is used again (a reload of
// tens of thousands of awards then needs no fresh memory). On a failure
// Awards holds the awards read so far.
void LoadAwards(cDatabase& Db, const cMPCalculators* Calculators, const std::string& Query,
                const MemberNamesFn& MemberNames, std::vector<AwardRow>& Awards);

// Points as the browser shows them: the number with the decimals the body's
// calculator allows for the colour, then the colour's abbreviation ("12blk");
// a body other than the default one puts its acronym in front of it
// ("3XYZ grn"). Without a calculator: whole or shortest decimal points and
// no abbreviation.
std::string PointsText(double Points, std::int32_t Colour, std::string_view GovBody,
                       const cMPCalculators* Calculators);

// "CP", "DC", or the uncredited marker for any other status.
std::string AwardStatusText(std::int32_t Status, std::string_view Marker);

// What the browser says for uncredited awards: "<marker> = Not yet
// credited", or "Blank = Not yet credited" for an empty marker.
std::string UncreditedPrompt(std::string_view Marker);

// The text colour of an award's points (black without a calculator).
std::int32_t PointsTextColour(const AwardRow& Award, const cMPCalculators* Calculators);

// One line of the grid.
struct AwardLine {
    std::size_t Index = 0;     // 1-based position in the awards list (the row data)
    std::string Name;
    std::string Points;
    std::int32_t PointsColour = 0;
    std::string Status;
    std::string Date;          // "d mmm yyyy"; empty without a date
    std::string Competition;
    bool NonMember = false;
};

// The lines of the grid in their order: the list as read (newest first) or
// reversed, without the credited ones when ExcludeCredited. Each award's
// GridRow is set (1 upwards, -1 when not listed).
std::vector<AwardLine> ArrangeAwards(std::vector<AwardRow>& Awards, bool NewestFirst, bool ExcludeCredited,
                                     std::int16_t NameFormat, std::string_view Marker,
                                     const cMPCalculators* Calculators);

// The same lines made one at a time, for a grid that takes its rows so:
// every award's GridRow is set as ArrangeAwards sets it once the last line
// is made (those not listed at once).
class AwardArrangement {
public:
    AwardArrangement(std::vector<AwardRow>& Awards, bool NewestFirst, bool ExcludeCredited, std::int16_t NameFormat,
                     std::string_view Marker, const cMPCalculators* Calculators);
    ~AwardArrangement();
    AwardArrangement(const AwardArrangement&) = delete;
    AwardArrangement& operator=(const AwardArrangement&) = delete;

    // The number of lines.
    std::size_t Count() const { return count_; }
    // The next line into Line; false after the last.
    bool Next(AwardLine& Line);

private:
    struct Looks;
    std::vector<AwardRow>& awards_;
    bool newestFirst_, excludeCredited_;
    std::int16_t nameFormat_;
    std::string marker_;
    const cMPCalculators* calculators_;
    std::size_t count_ = 0, made_ = 0, k_ = 0;
    std::unique_ptr<Looks> looks_;
};

// Gives every award, listed or not, the status.
void MarkAll(std::vector<AwardRow>& Awards, std::int32_t Status);

// The member chooser's caption for allocating an award: "Select John
// Smith's membership record" ("Select James' membership record").
std::string AllocateCaption(const AwardRow& Award, std::int16_t NameFormat);

// Gives the award to a member: the number and the member's names. A name
// lookup that raises leaves the award as it was.
void AllocateToMember(AwardRow& Award, std::int32_t MembershipNumber, const MemberNamesFn& MemberNames);

// Writes every changed award (status with DateCredited stamped Today,
// allocation with the non-member name emptied) in one transaction: all of
// it or, on a failure, nothing. Answers the number of awards written.
int SaveAwardChanges(cDatabase& Db, const std::vector<AwardRow>& Awards, double Today);

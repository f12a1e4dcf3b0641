/*
 * Gives automation clients one object for master-point awards, certificates and upload files. Most
 * calls are passed on: scoring to EBUMasterPoints, remembered choices to Selections, certificate
 * text to Certificate and file output to Export. Colours, levels and strata are answered here from
 * fixed tables. Scoring calls carry no reference to the object, so it attaches itself to
 * EBUMasterPoints beforehand. An export is tied together by the handle that opening the file
 * returns, which the caller passes to each later step until the closing one. The member table at
 * the end links names and dispatch numbers to all of this.
 */
#include "QelMP_EBU/Calculator.h"

#include "QelMP_EBU/Certificate.h"
#include "QelMP_EBU/EBUMasterPoints.h"
#include "QelMP_EBU/Export.h"
#include "QelMP_EBU/Selections.h"
#include "platform/runtime/DateTime.h"
#include "shared/IntegerList.h"

namespace qelmp_ebu {

using dz::com::ClassMembers;

// Attaching in the constructor means EBUMasterPoints knows the object before a client can call
// Initialise or ask for an award. The base class gets the address of the live-object count.
Calculator::Calculator() : Automation(&liveObjects()) { EBUMasterPoints::Attach(this); }

Calculator::~Calculator() = default;

// The result is the scoring code's own answer, passed back unchanged, so a caller should look at
// it before asking for awards.
bool Calculator::Initialise(std::int16_t competitionType, std::int16_t sessionNo, std::int16_t numberOfSessions,
                            std::int16_t masterPointsType, std::int16_t defaultMPColour) {
    return EBUMasterPoints::Initialise(competitionType, sessionNo, numberOfSessions, masterPointsType,
                                       defaultMPColour);
}

Variant Calculator::NextPole(std::string pole) { return EBUMasterPoints::NextPole(pole); }

std::string Calculator::GetAward(std::int16_t position, std::int16_t tieCount, std::int16_t field) {
    return EBUMasterPoints::GetAward(position, tieCount, field);
}

std::string Calculator::GetAwardStrat(std::int16_t competitorStratum, Variant& positionInStratum,
                                      Variant& tieCountInStratum) {
    // A late-bound caller may pass a variable by reference inside the Variant. Following it with
    // deref gives the scoring code the position and tie count themselves.
    return EBUMasterPoints::GetAwardStrat(competitorStratum, positionInStratum.deref(), tieCountInStratum.deref());
}

std::string Calculator::GetMatchAwards(std::string matchWins, std::string threesomeWins) {
    return EBUMasterPoints::GetMatchAwards(matchWins, threesomeWins);
}

// ---- levels and colours ----

std::int16_t Calculator::DefaultType() { return 1; }

// The type is left unnamed because the answer is the same for every type: colour 0, Local, then
// colour 1, Green. DefaultColourForType must name one of these.
std::string Calculator::GetColoursForType(std::int16_t) {
    cIntegerList colours;
    colours.Add(0);
    colours.Add(1);
    return colours.ToString();
}

std::int16_t Calculator::DefaultColourForType(std::int16_t) { return 0; }

// Lists levels 1 to 6 as text. IsValidMPType reads this text back through SetTo, so the two must
// keep to the same list format, and a level added here becomes valid there as well.
std::string Calculator::GetTypes() {
    cIntegerList types;
    for (std::int16_t level = 1; level <= 6; ++level) types.Add(level);
    return types.ToString();
}

std::string Calculator::ColourDescription(std::int16_t colour) { return ColourName(colour); }

// A free function, so a colour can be named without a Calculator. Known numbers are 0 to 7 and 20
// to 22; the gap between them and anything outside gives a question mark.
std::string ColourName(std::int16_t colour) {
    switch (colour) {
    case 0: return "Local";
    case 1: return "Green";
    case 2: return "Gold";
    case 3: return "Blue";
    case 4: return "Red";
    case 5: return "Black";
    case 6: return "Silver";
    case 7: return "Platinum";
    case 20: return "A";
    case 21: return "B";
    case 22: return "C";
    default: return "?";
    }
}

// Colour 0 has no case of its own here and takes the default like an unknown number, although
// ColourName does have a name for it.
std::string Calculator::ColourAbbreviation(std::int16_t colour) {
    switch (colour) {
    case 1: return "grn";
    case 2: return "gld";
    case 3: return "blue";
    case 4: return "red";
    case 5: return "blk";
    case 6: return "slvr";
    case 7: return "pltnm";
    case 20: return "A";
    case 21: return "B";
    case 22: return "C";
    default: return "";
    }
}

Variant Calculator::IsValidMPType(std::int16_t mpType) {
    // Level 0 stands for no master points. GetTypes does not offer it as a choice, yet it is a
    // legal value, so it has to be accepted before the list is consulted.
    if (mpType == 0) return Variant(true);
    cIntegerList types;
    types.SetTo(GetTypes());
    // With the list running from 1 to 6, type 3 is found and gives True, while 7 or a negative
    // number gives False.
    return Variant(types.Contains(mpType));
}

std::int32_t Calculator::GetMPTextColour(std::int16_t mpColour) {
    // Red in the low byte, then green, then blue.
    switch (mpColour) {
    case 1: return 0x008000;
    // Red 255, green 128, blue 0: an orange for Gold. Read in the usual web order, with red in the
    // high byte, the same number would be a light blue.
    case 2: return 0x0080FF;
    case 3: return 0x080000;
    case 4: return 0x000080;
    // Silver and Platinum share one grey and cannot be told apart by text colour alone.
    case 6: case 7: return 0xA0A0A0;
    // Black serves for Local and Black, for the lettered colours 20 to 22 and for any unknown
    // number.
    default: return 0;
    }
}

// Covers 0 to 6, one level more than GetTypes lists, so that the choice of no master points can be
// described too.
std::string Calculator::GetMPLevelDescription(std::int16_t level) {
    switch (level) {
    case 0: return "No Master Points";
    case 1: return "Club Level";
    case 2: return "District or Major Club Championships";
    case 3: return "County or Major Regional Championships";
    case 4: return "Regional or Major District Championships";
    case 5: return "National or Major County Championships";
    case 6: return "Major National Championships";
    default: return "";
    }
}

// Each abbreviation is exactly four characters long, which keeps columns even. Level 0 has none
// and takes the default.
std::string Calculator::GetMPLevelAbbreviation(std::int16_t level) {
    switch (level) {
    case 1: return "Club";
    case 2: return "Maj.";
    case 3: return "Cnty";
    case 4: return "Reg.";
    case 5: return "Nat.";
    case 6: return "M.N.";
    default: return "";
    }
}

bool Calculator::MustBeInteger(std::int16_t colour) {
    // Asked through the object's own interface, so that a class built on this
    // one with other decimal places answers consistently.
    dz::com::Object self(dz::com::DispatchRef(this));
    // The lookup goes by name, so it depends on the MaxDecimalPlaces entry in the member table and
    // on that entry taking the colour as its argument. A maximum of 0 places gives True; 1 or more
    // gives False.
    return self.get("MaxDecimalPlaces", {Variant(colour)}).toInt16() < 1;
}

// ---- remembered selections ----

std::string Calculator::RegPath() const { return Selections::kRegPath; }

Variant Calculator::SaveLastSelection(std::int16_t competitionType, std::int16_t level, std::int16_t colour) {
    // Attaches again because another Calculator may have been constructed since, and its
    // constructor will have attached that one instead. Selections must run with this object in
    // place.
    EBUMasterPoints::Attach(this);
    Selections::SaveSelection(*this, competitionType, level, colour);
    // There is no result to report; the empty Variant is just what a late-bound caller receives.
    return Variant();
}

// The level is remembered per competition type alone, while the colour below needs type and level.
// A caller restoring a selection therefore loads the level first and asks for the colour with it.
std::int16_t Calculator::LastSavedLevel(std::int16_t competitionType) {
    EBUMasterPoints::Attach(this);
    return Selections::LoadSavedLevel(*this, competitionType);
}

std::int16_t Calculator::LastSavedColour(std::int16_t competitionType, std::int16_t level) {
    EBUMasterPoints::Attach(this);
    return Selections::LoadSavedColour(*this, competitionType, level);
}

// ---- certificate and upload file ----

std::string Calculator::GetCertificate(std::string certificateNo, Date awardDate, double points, std::int16_t colour,
                                       std::string natAssocNo, std::string playerName, std::string clubName,
                                       std::string clubNo) {
    // The date is passed on as its plain serial number, with the Date wrapper taken off; the other
    // values go through as given.
    return Certificate::CertificateText(certificateNo, awardDate.value, points, colour, natAssocNo, playerName,
                                        clubName, clubNo);
}

// The returned handle identifies the open file in the calls that follow: start a competition, add
// its award lines, end it, repeat for further competitions, then close.
std::int32_t Calculator::StartExportFile(std::string fullPath, std::string clubName, std::string clubNo) {
    return Export::OpenExportFile(fullPath, clubName, clubNo);
}

void Calculator::StartExportCompetition(std::int32_t handle, std::string competitionName, Date competitionDate,
                                        std::int16_t competitionType, std::int16_t mpType,
                                        std::int16_t defaultMPColour, std::int16_t numberOfTables,
                                        std::int16_t numberOfWinners, bool qualiFinal) {
    Export::WriteCompetitionStart(handle, competitionName, competitionDate.value, competitionType, mpType,
                                  defaultMPColour, numberOfTables, numberOfWinners, qualiFinal);
}

// The counts come from the caller; this class does not tally the lines passed to AddToExport. They
// are 16-bit for one competition, while the totals at closing are 32-bit.
void Calculator::EndExportCompetition(std::int32_t handle, std::int16_t awardsSent, std::int16_t awardsPrinted) {
    Export::WriteCompetitionSummary(handle, awardsSent, awardsPrinted);
}

void Calculator::AddToExport(std::int32_t handle, std::string natAssocNo, std::int32_t playerClubNo,
                             std::string firstName, std::string lastName, double points, std::int16_t colour) {
    Export::WriteAwardLine(handle, natAssocNo, playerClubNo, firstName, lastName, points, colour);
}

// Writes the totals before closing, so it must be the last call made with this handle.
void Calculator::CloseExportFile(std::int32_t handle, std::int32_t totalSent, std::int32_t totalPrinted) {
    Export::WriteTotalsAndClose(handle, totalSent, totalPrinted);
}

std::string Calculator::GetExportFilename(std::string exportFolder, std::string clubNumber,
                                          std::int32_t nextUploadNumber, std::string clubName) {
    // This form has no dates to give, so it fills both places with the same fixed one. The choice
    // has no effect on the name, because GetExportFilenames ignores both.
    const Date noDate(dz::rt::DateSerial(1950, 1, 1));
    return GetExportFilenames(exportFolder, clubNumber, nextUploadNumber, clubName, noDate, noDate);
}

// The two dates are accepted to fit the interface but not passed on. The name is built from
// folder, club number, upload number and club name, so a caller cannot get a different name by
// changing the dates.
std::string Calculator::GetExportFilenames(std::string exportFolder, std::string clubNumber,
                                           std::int32_t nextUploadNumber, std::string clubName, Date, Date) {
    return Export::ExportFileName(exportFolder, clubNumber, nextUploadNumber, clubName);
}

std::string Calculator::EmailSubmissionAddress() { return Export::UploadMailAddress(); }

// ---- settings (the EBU scheme has none) ----

std::string Calculator::GetSetting(std::int16_t, Variant&, Variant& settingType, Variant&) {
    // The setting's type goes back through the caller's own Variant, beside the returned text. The
    // other two Variants are left untouched, and the setting number makes no difference.
    settingType.assign(Variant(std::string()));
    return "";
}

// The month is spelled out, so day and month cannot be swapped when the text is converted, as they
// could be with 1/4.
Date Calculator::UniversalMembershipStartDate() const { return Date(dz::rt::CDate("1 April 2010")); }

// ---- strata ----

std::string Calculator::StratumDescription(std::int16_t stratumNo) const {
    // This check must come before the letter is computed, since it keeps the sum below within A to
    // D.
    if (stratumNo < 1 || stratumNo > 4) return "?";
    // Stratum 1 is A, so 3 gives 'A' + 2, which is C. The sum is an int and is cast back to make a
    // one-character string.
    return std::string(1, static_cast<char>('A' + stratumNo - 1));
}

std::int16_t Calculator::PairStratum(std::int16_t player1Stratum, std::int16_t player2Stratum) const {
    // The pair takes the lower-numbered stratum of its two players: 2 and 3 give 2.
    std::int16_t s = player1Stratum < player2Stratum ? player1Stratum : player2Stratum;
    // Zero means no stratum is set. As it is also the minimum, one such player is enough: 0 and 3
    // give the default stratum, not 3.
    return s == 0 ? DefaultStratum() : s;
}

void Calculator::SetStratified() { EBUMasterPoints::SetStratified(); }

void Calculator::SetFieldInStratum(std::int16_t stratum, std::int16_t nsField, std::int16_t ewField) {
    EBUMasterPoints::SetFieldInStratum(stratum, nsField, ewField);
}

bool Calculator::QuorumInStratum(std::int16_t stratum) { return EBUMasterPoints::QuorumInStratum(stratum); }

// ---- the member table, in interface order ----

const ClassMembers<Calculator>& Calculator::members() {
    // Built once, on the first call, and then shared by every Calculator. Fields use numbers 1 to
    // 16 and the other members start at 33. Compiled clients call by these numbers, so existing
    // ones must not be changed or reused. EventSpecificOptions has two entries under 76 because
    // reading and assigning are one property to a client. Many getters take arguments, such as the
    // colour for MustBeInteger. The object answers to both interface identifiers listed first.
    static const auto m = ClassMembers<Calculator>("Calculator", kLibraryName)
        .interfaces({dz::com::Guid::fromString(kCalculatorIid), dz::com::Guid::fromString(kCalculatorIidV0)})
        .field("Competitors", 1, &Calculator::Competitors)
        .field("NumberOfSections", 2, &Calculator::NumberOfSections)
        .field("CurrentSection", 3, &Calculator::CurrentSection)
        .field("InitialEntry", 4, &Calculator::InitialEntry)
        .field("NSCount", 5, &Calculator::NSCount)
        .field("SCount", 6, &Calculator::SCount)
        .field("WCount", 7, &Calculator::WCount)
        .field("MinBoardCount", 8, &Calculator::MinBoardCount)
        .field("MaxBoardCount", 9, &Calculator::MaxBoardCount)
        .field("BoardsPerOpponent", 10, &Calculator::BoardsPerOpponent)
        .field("FullTables", 11, &Calculator::FullTables)
        .field("TotalTables", 12, &Calculator::TotalTables)
        .field("TotalDuration", 13, &Calculator::TotalDuration)
        .field("QualiFinal", 14, &Calculator::QualiFinal)
        .field("PairsPerTeam", 15, &Calculator::PairsPerTeam)
        .field("MinBoardsToGetMPs", 16, &Calculator::MinBoardsToGetMPs)
        .getter("InterfaceVersion", 33, &Calculator::InterfaceVersion)
        .method("Initialise", 34, &Calculator::Initialise)
        .getter("Acronym", 35, &Calculator::Acronym)
        .getter("Description", 36, &Calculator::Description)
        .method("NextPole", 37, &Calculator::NextPole)
        .method("GetAward", 38, &Calculator::GetAward)
        .method("GetAwardStrat", 39, &Calculator::GetAwardStrat)
        .method("GetMatchAwards", 40, &Calculator::GetMatchAwards)
        .method("DefaultType", 41, &Calculator::DefaultType)
        .method("GetColoursForType", 42, &Calculator::GetColoursForType)
        .method("DefaultColourForType", 43, &Calculator::DefaultColourForType)
        .method("GetTypes", 44, &Calculator::GetTypes)
        .method("ColourDescription", 45, &Calculator::ColourDescription)
        .method("ColourAbbreviation", 46, &Calculator::ColourAbbreviation)
        .method("IsValidMPType", 47, &Calculator::IsValidMPType)
        .method("GetMPTextColour", 48, &Calculator::GetMPTextColour)
        .method("GetMPLevelDescription", 49, &Calculator::GetMPLevelDescription)
        .method("GetMPLevelAbbreviation", 50, &Calculator::GetMPLevelAbbreviation)
        .method("HasColourVariants", 51, &Calculator::HasColourVariants)
        .getter("RegPath", 52, &Calculator::RegPath)
        .method("SaveLastSelection", 53, &Calculator::SaveLastSelection)
        .getter("LastSavedLevel", 54, &Calculator::LastSavedLevel)
        .getter("LastSavedColour", 55, &Calculator::LastSavedColour)
        .getter("MustBeInteger", 56, &Calculator::MustBeInteger)
        .getter("MaxDecimalPlaces", 57, &Calculator::MaxDecimalPlaces)
        .getter("MinDecimalPlaces", 58, &Calculator::MinDecimalPlaces)
        .getter("CanPrint", 59, &Calculator::CanPrint)
        .method("GetCertificate", 60, &Calculator::GetCertificate)
        .getter("CanExport", 61, &Calculator::CanExport)
        .method("StartExportFile", 62, &Calculator::StartExportFile)
        .method("StartExportCompetition", 63, &Calculator::StartExportCompetition)
        .method("EndExportCompetition", 64, &Calculator::EndExportCompetition)
        .method("AddToExport", 65, &Calculator::AddToExport)
        .method("CloseExportFile", 66, &Calculator::CloseExportFile)
        .method("GetExportFilename", 67, &Calculator::GetExportFilename)
        .method("GetExportFilenames", 68, &Calculator::GetExportFilenames)
        .method("EmailSubmissionAddress", 69, &Calculator::EmailSubmissionAddress)
        .method("SettingsCount", 70, &Calculator::SettingsCount)
        .method("GetSetting", 71, &Calculator::GetSetting)
        .method("SetSetting", 72, &Calculator::SetSetting)
        .getter("SettingsChanged", 73, &Calculator::SettingsChanged)
        .method("CommitSettings", 74, &Calculator::CommitSettings)
        .method("CancelSettings", 75, &Calculator::CancelSettings)
        .getter("EventSpecificOptions", 76, &Calculator::EventSpecificOptions)
        .letter("EventSpecificOptions", 76, &Calculator::SetEventSpecificOptions)
        .getter("UniversalMembership", 78, &Calculator::UniversalMembership)
        .getter("UniversalMembershipStartDate", 79, &Calculator::UniversalMembershipStartDate)
        .getter("MaxStratum", 80, &Calculator::MaxStratum)
        .getter("StratumDescription", 81, &Calculator::StratumDescription)
        .getter("LongestStratumDescriptionChars", 82, &Calculator::LongestStratumDescriptionChars)
        .getter("PairStratum", 83, &Calculator::PairStratum)
        .getter("DefaultStratum", 84, &Calculator::DefaultStratum)
        .method("SetStratified", 85, &Calculator::SetStratified)
        .method("SetFieldInStratum", 86, &Calculator::SetFieldInStratum)
        .getter("QuorumInStratum", 87, &Calculator::QuorumInStratum);
    // The reference stays valid because the table is static and outlives the call.
    return m;
}

} // namespace qelmp_ebu

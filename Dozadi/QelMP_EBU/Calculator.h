// The EBU master-point calculator: the one public class of the QelMP_EBU
// plug-in. Callers create it by its ProgID "QelMP_EBU.Calculator" and reach
// every member late-bound by name with arguments by position; the members
// below are listed in their interface order, with the dispatch ids the
// member table gives them (the 16 fields first, 1 to 16; then each member's
// place in the interface, 33 to 87).
#pragma once

#include "platform/com/Automation.h"
#include "platform/com/Server.h"

#include <cstdint>
#include <string>

namespace qelmp_ebu {

using dz::com::Date;
using dz::com::Variant;

// The library's identities.
inline constexpr const char* kLibraryName = "QelMP_EBU";
inline constexpr const char* kTypeLibId = "{2D85C0DF-D516-468F-93A0-E8821A778122}";
inline constexpr const char* kCalculatorClsid = "{B1D9E5AE-EDE3-47F9-A963-D37F369D2A0A}";
inline constexpr const char* kCalculatorProgId = "QelMP_EBU.Calculator";
inline constexpr const char* kCalculatorIid = "{8F70D6AB-D63A-41C6-8773-A8C29F01F946}";
inline constexpr const char* kCalculatorIidV0 = "{2B81B5F7-D0ED-4347-830B-E164205B4AF6}";

class Calculator : public dz::com::Automation<Calculator> {
public:
    // A new object becomes the attached calculator of this thread's award
    // engine (which keeps a reference to it until another object is attached).
    Calculator();
    ~Calculator() override;

    // ---- the 16 public fields (get and let each) ----
    std::int16_t Competitors = 0;
    std::int16_t NumberOfSections = 1;
    std::int16_t CurrentSection = 0;
    std::int16_t InitialEntry = 0;
    std::int16_t NSCount = 0;
    std::int16_t SCount = 0;
    std::int16_t WCount = 0;
    std::int16_t MinBoardCount = 0;
    std::int16_t MaxBoardCount = 0;
    std::int16_t BoardsPerOpponent = 0;
    std::int16_t FullTables = 0;
    std::int16_t TotalTables = 0;
    std::int16_t TotalDuration = 0;
    bool QualiFinal = false;
    std::int16_t PairsPerTeam = 0;
    std::int16_t MinBoardsToGetMPs = 0;

    // ---- members, in interface order ----
    std::int16_t InterfaceVersion() const { return 5; }
    bool Initialise(std::int16_t competitionType, std::int16_t sessionNo, std::int16_t numberOfSessions,
                    std::int16_t masterPointsType, std::int16_t defaultMPColour);
    std::string Acronym() const { return "EBU"; }
    std::string Description() const { return "English Bridge Union"; }
    Variant NextPole(std::string pole);
    std::string GetAward(std::int16_t position, std::int16_t tieCount, std::int16_t field);
    std::string GetAwardStrat(std::int16_t competitorStratum, Variant& positionInStratum, Variant& tieCountInStratum);
    std::string GetMatchAwards(std::string matchWins, std::string threesomeWins);
    std::int16_t DefaultType();
    std::string GetColoursForType(std::int16_t mpType);
    std::int16_t DefaultColourForType(std::int16_t mpType);
    std::string GetTypes();
    std::string ColourDescription(std::int16_t colour);
    std::string ColourAbbreviation(std::int16_t colour);
    Variant IsValidMPType(std::int16_t mpType);
    std::int32_t GetMPTextColour(std::int16_t mpColour);
    std::string GetMPLevelDescription(std::int16_t level);
    std::string GetMPLevelAbbreviation(std::int16_t level);
    bool HasColourVariants(std::int16_t level) { return true; }
    std::string RegPath() const;
    Variant SaveLastSelection(std::int16_t competitionType, std::int16_t level, std::int16_t colour);
    std::int16_t LastSavedLevel(std::int16_t competitionType);
    std::int16_t LastSavedColour(std::int16_t competitionType, std::int16_t level);
    bool MustBeInteger(std::int16_t colour);
    std::int16_t MaxDecimalPlaces(std::int16_t colour) { return 0; }
    std::int16_t MinDecimalPlaces(std::int16_t colour) { return 0; }
    bool CanPrint() const { return true; }
    std::string GetCertificate(std::string certificateNo, Date awardDate, double points, std::int16_t colour,
                               std::string natAssocNo, std::string playerName, std::string clubName,
                               std::string clubNo);
    bool CanExport() const { return true; }
    std::int32_t StartExportFile(std::string fullPath, std::string clubName, std::string clubNo);
    void StartExportCompetition(std::int32_t handle, std::string competitionName, Date competitionDate,
                                std::int16_t competitionType, std::int16_t mpType, std::int16_t defaultMPColour,
                                std::int16_t numberOfTables, std::int16_t numberOfWinners, bool qualiFinal);
    void EndExportCompetition(std::int32_t handle, std::int16_t awardsSent, std::int16_t awardsPrinted);
    void AddToExport(std::int32_t handle, std::string natAssocNo, std::int32_t playerClubNo, std::string firstName,
                     std::string lastName, double points, std::int16_t colour);
    void CloseExportFile(std::int32_t handle, std::int32_t totalSent, std::int32_t totalPrinted);
    std::string GetExportFilename(std::string exportFolder, std::string clubNumber, std::int32_t nextUploadNumber,
                                  std::string clubName);
    std::string GetExportFilenames(std::string exportFolder, std::string clubNumber, std::int32_t nextUploadNumber,
                                   std::string clubName, Date firstCompDate, Date lastCompDate);
    std::string EmailSubmissionAddress();
    std::int16_t SettingsCount() { return 0; }
    std::string GetSetting(std::int16_t settingNo, Variant& description, Variant& settingType,
                           Variant& possibleValues);
    void SetSetting(std::int16_t settingNo, std::string newSetting) {}
    Variant SettingsChanged() { return Variant(false); }
    void CommitSettings() {}
    void CancelSettings() {}
    std::string EventSpecificOptions() const { return ""; }
    void SetEventSpecificOptions(std::string) {}
    bool UniversalMembership() const { return true; }
    Date UniversalMembershipStartDate() const;
    std::int16_t MaxStratum() const { return 4; }
    std::string StratumDescription(std::int16_t stratumNo) const;
    std::int16_t LongestStratumDescriptionChars() const { return 1; }
    std::int16_t PairStratum(std::int16_t player1Stratum, std::int16_t player2Stratum) const;
    std::int16_t DefaultStratum() const { return 1; }
    void SetStratified();
    void SetFieldInStratum(std::int16_t stratum, std::int16_t nsField, std::int16_t ewField);
    bool QuorumInStratum(std::int16_t stratum);

    static const dz::com::ClassMembers<Calculator>& members();
};

// The name of a colour ("Local", "Green", ...; "?" for a number the scheme
// does not have), as ColourDescription answers it.
std::string ColourName(std::int16_t colour);

// The library's description for registration and its class factory, and the
// count of its live objects.
dz::com::ServerModule& serverModule();
dz::com::LiveCounter& liveObjects();

} // namespace qelmp_ebu

// One board of a hand record: the deal of the 52 cards among North, East,
// South and West, identified by its box, session and board numbers.
//
// Three seats are entered (North, South and one of West or East); the fourth
// is never stored but computed as the cards the other three do not hold.
//
// Seat index: 0 North, 1 South, 2 the third entered seat, 3 the computed seat.
// Seat arguments count by their first letter in any case: "N", "S", "W", "E",
// and "L" for the third entered seat. Suit index: 0 spades, 1 hearts,
// 2 diamonds, 3 clubs. Rank order "AKQJT98765432".
//
// A holding (one seat's cards as text) is stored normalised: four suits
// joined by ";", each its ranks in rank order, a void empty ("AKQ2;JT3;;9").
// GetHand and CalculatedHand give a display form: the ten as "10", a void "-".
//
// Failures raise dz::com::Error with the number 0x80040000 and the source
// "cHand"; tests (IsValid, Complete, IsEmpty, CanSwitchEW) never raise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cardlowe {

class BinaryReader;
class BinaryWriter;
class cXMLTag;

inline constexpr const char* kRankOrder = "AKQJT98765432";

class cHand {
public:
    std::int16_t SessionNo = 1;
    std::int16_t BoardNo = 0;
    std::int16_t BoxNo = 0;

    cHand() = default;

    // ---- Holdings ----
    // 0 "North", 1 "South", 2 the third entered seat's name, 3 the computed seat's.
    std::string GetHandName(int arrayIndex) const;
    // Replaces one suit of an entered seat; True when the stored suit changed.
    bool UpdateHolding(std::string_view playerSeat, std::string_view suit, std::string_view newHolding);
    // Sets an entered seat's four suits; True when it now holds 13 cards.
    // handUpdated is set to True when the stored holding changed (never False).
    bool SetHand(std::string_view playerSeat, std::string_view spades, std::string_view hearts,
                 std::string_view diamonds, std::string_view clubs, bool& handUpdated);
    // A seat's holding in display form; the computed seat through CalculatedHand.
    std::string GetHand(std::string_view playerSeat, bool blankForVoids) const;
    // The computed seat's cards in display form; raises when an entered seat
    // does not hold 13 cards or a card is held twice.
    std::string CalculatedHand() const;
    // The stored (normalised) holding of an entered seat, 0 to 2.
    const std::string& EnteredHolding(int index) const { return holdings_.at(static_cast<std::size_t>(index)); }
    // Cards in a holding text: its first four ";" parts, each normalised.
    static int CardCount(std::string_view holding);
    // The web page's HTML for a suit sign.
    static std::string SuitSymbol(int index);
    static std::string SuitName(int index);
    // k1052a gives AKT52: upper-cased, "1" read as the ten, ranks in order,
    // anything else dropped, a repeated rank once.
    static std::string NormaliseSuit(std::string_view text);
    static std::string NormaliseHolding(std::string_view holding);

    // ---- State of the deal ----
    bool IsEmpty() const;
    bool SomeCardsSpecified() const;
    bool Complete() const;
    bool IsValid(bool southLast);
    const std::string& LastError() const { return lastError_; }
    bool CanSwitchEW() const;

    // ---- Computed seat ----
    bool CalculateWest() const { return calculateWest_; }
    void SetCalculateWest(bool value);
    void SwapEW();
    // Brings the board to the given computed seat when a file of the other
    // entry order is merged: as SetCalculateWest, except that a third seat
    // holding no cards is emptied rather than refused.
    void ConvertCalculatedSeat(bool calculateWest);

    // ---- Board identity and order ----
    std::string Dealer() const;
    std::string Vulnerability() const;
    std::string PBNVulnerability() const;
    std::string Key() const;
    bool ComesBefore(const cHand& another) const;
    // 0 clockwise, 1 North to South and East to West, 2 counter-clockwise.
    void RotateHand(int rotation);

    // ---- Native file ----
    void Archive(BinaryWriter& file, int nativeFormat) const;
    void Restore(BinaryReader& file, int fileFormat);

    // ---- XML (board element and the clipboard's hand element) ----
    void FromXMLTag(const cXMLTag& tag, bool resetBoardID);
    std::unique_ptr<cXMLTag> ToXMLTag() const;
    void HoldingFromXMLTag(int seatno, const cXMLTag& tag);
    std::string HoldingAsXML(int seatno) const;
    void SetHoldingFromXML(int seatno, std::string_view text);
    std::string AsXML() const;
    void SetAsXML(std::string_view text);

    // ---- PBN ----
    void ProcessPBNBoard(std::string_view inputText);
    // Appends the board's fifteen-line block (CR LF line ends).
    void WritePBN(std::string& out) const;

    // ---- Web page ----
    // Appends the board as a three-by-three table in compass layout (CR LF
    // line ends, tabs as written); raises "Board 12: ..." when the computed
    // hand cannot be had, appending nothing.
    void WriteAsHTML(std::string& out, bool includeSessionNo) const;
    // One hand as a small table of its four suits: a void as "-", the ten "10".
    static std::string HoldingAsHTMLTable(std::string_view holding);

    // ---- Duplimate and DealMaster ----
    void RestoreFromBRI(std::string_view bri);
    std::string ToDLMFileString() const;
    void RestoreFromDLM(std::string_view dlmData);

private:
    std::array<std::string, 3> holdings_{}; // North, South, third entered seat
    bool calculateWest_ = false;
    std::string lastError_;

    int SeatIndex(std::string_view playerSeat) const;
    void ClearHoldings();
    bool CheckSeatCount(int index, std::string& error) const;
    // The computed seat in display form; raises on a duplicate card.
    std::string RemainingCards() const;
    // The same as rank masks per suit (bit 0 the ace .. bit 12 the two).
    void RemainingMasks(std::array<unsigned, 4>& pack) const;
    // Raises "North hand doesn't contain 13 cards" for the first entered
    // seat that does not hold 13 cards.
    void CheckEnteredSeats() const;
    // The ranks of a suit as typed, as a mask ("1" and "T" the ten).
    static unsigned SuitMask(std::string_view suitText);
    // The computed seat in normalised form (CalculatedHand's checks included).
    std::string CalculatedHolding() const;
    // Validity without touching LastError.
    bool validNow(bool southLast, std::string* error) const;
    // The cards of the four compass seats N, E, S, W as normalised holdings.
    std::array<std::string, 4> CompassHoldings() const;
    void AddSuitTags(cXMLTag& seatTag, int seatno, bool wantEmpty) const;
    void SetSeatFromCardNumbers(std::string_view seat, std::string_view text);
};

} // namespace cardlowe

// One board result at one table of the console: who played which contract,
// the lead and the tricks, or one of the three special results (passed out,
// not played, awarded); its texts for the results file and the interface
// component, and its duplicate score from North-South's side.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace padwick {

// A result as the interface component hands it over: the pairs, the board,
// the lead and the contract text ("4S*N+1", "3NT S =", "P").
struct BridgeMateResultData {
    std::int16_t NSPair = -1;
    std::int16_t EWPair = -1;
    std::int16_t Board = 0;
    std::string LeadCard;
    std::string Contract;
};

class cContractDetails {
public:
    cContractDetails();

    // Public fields.
    std::int16_t Round = 0;
    std::int16_t BoardNumber = 1;
    std::int16_t NSPairNo = -1;
    std::int16_t EWPairNo = -1;
    bool Reported = false;
    std::string LeadCard;

    // Raised after every change of the contract.
    std::function<void()> Changed;

    // Reads a stored result; with ignoreResult the tricks are left unset. A
    // malformed text leaves a cleared object.
    void FromResultData(const BridgeMateResultData& result, bool ignoreResult);
    // Same round and pair numbers, everything else cleared.
    std::shared_ptr<cContractDetails> SemiClone() const;
    void Clear();

    std::string ToString(bool includingResult) const;
    std::string TricksString() const;
    std::string BrannockFormat() const;
    std::string BmProFormat() const;
    std::int16_t DeclarerPair() const;
    std::string bmProResult() const;
    void Del();

    void SetLevel(std::int16_t newLevel);
    std::int16_t Level() const { return level_; }
    void ForceDeclarer(const std::string& newDeclarer);
    void SetDeclarerIsNS(bool isNS);
    std::string DeclarerSeat() const { return seat_; }
    void SetDoubled(bool redouble);
    std::string Doubling() const { return doubling_; }
    void SetDenomination(const std::string& denom);
    std::string Denomination() const { return denomination_; }
    bool IsValid() const;
    void SetPassedOut();
    bool PassedOut() const { return passedOut_; }
    void SetNotPlayed();
    bool NotPlayed() const { return notPlayed_; }
    void SetAwarded();
    bool Awarded() const { return awarded_; }
    bool IsRealScore() const { return !awarded_ && !notPlayed_; }
    bool DenominationSet() const { return !denomination_.empty(); }
    bool IsLegalTrickCount(int tricks) const;
    bool IsEmpty() const;
    bool Complete() const;
    std::int16_t TricksMade() const { return tricks_; }
    // "=" makes the contract exactly; "+n" or "-n" relative to it. A text that
    // is no such number changes nothing.
    void SetResult(const std::string& tricks);
    std::int16_t ScoreForNS() const;

    // The vulnerability code of a board: "O" none, "N", "E", "B" both.
    static char Vulnerability(int board);

private:
    void changed();
    void clearContract();
    std::int16_t level_ = 0;
    std::string denomination_;
    std::string seat_;
    std::string doubling_;
    std::int16_t tricks_ = -1;
    bool passedOut_ = false;
    bool notPlayed_ = false;
    bool awarded_ = false;
};

} // namespace padwick

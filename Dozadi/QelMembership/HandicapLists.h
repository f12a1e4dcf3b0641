// The working records of the handicap calculation: an ordered pair of
// membership numbers, one result or seed, and a list of them kept newest
// first with one entry per key.
#pragma once

#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qelmembership::parwell {

// Rounds to two decimals, a value exactly halfway going to the even digit,
// computed on x * 100 in double arithmetic (50.125 -> 50.12, 50.135 -> 50.14).
inline double round2(double x) { return dz::rt::roundHalfEven(x * 100.0) / 100.0; }

// Two membership numbers, the lower first; -1 is a non-member.
struct PairNumbers {
    std::int32_t lower = -1;
    std::int32_t higher = -1;

    static PairNumbers create(std::int32_t player, std::int32_t partner) {
        return PairNumbers{std::min(player, partner), std::max(player, partner)};
    }
    bool bothMembers() const { return lower != -1 && higher != -1; }
    bool bothNonMembers() const { return lower == -1 && higher == -1; }
    bool sameAs(const PairNumbers& other) const {
        return bothMembers() && lower == other.lower && higher == other.higher;
    }
};

// One result of a competition, or a seed (a stored starting value).
struct ResultEntry {
    std::string key;
    double competitionDate = 0;
    double percentage = 0;
    bool isSeed = false;
    bool samePairResult = false;
    std::int32_t competitionId = 0;

    // The number as a key part: empty for a non-member.
    static std::string memberNumberText(std::int32_t n) { return n == -1 ? std::string() : std::to_string(n); }

    static ResultEntry create(std::int32_t competitionId, double date, double percentage, const PairNumbers& pair,
                              bool samePair) {
        ResultEntry e;
        e.competitionId = competitionId;
        e.competitionDate = date;
        e.percentage = percentage;
        e.isSeed = competitionId == 0;
        e.samePairResult = samePair;
        // One key for a competition and pair, whichever player a row names first.
        e.key = e.isSeed ? (samePair ? "PairSeed" : "Seed")
                         : "K" + std::to_string(competitionId) + "_" + memberNumberText(pair.lower) + "_" +
                               memberNumberText(pair.higher);
        return e;
    }
    // At least one calendar day later than other.
    bool laterThan(const ResultEntry& other) const {
        return dz::rt::DateDiff("d", competitionDate, other.competitionDate) < 0;
    }
};

class ResultList {
public:
    const std::vector<ResultEntry>& entries() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool has(const std::string& key) const {
        return std::any_of(items_.begin(), items_.end(), [&](const ResultEntry& e) { return e.key == key; });
    }
    void append(const ResultEntry& e) {
        if (!has(e.key)) items_.push_back(e);
    }
    // In front of the first entry it is a day later than; entries of one day
    // keep the order they came in. An entry whose key is held is left out.
    void addNewestFirst(const ResultEntry& e) {
        if (has(e.key)) return;
        auto at = std::find_if(items_.begin(), items_.end(), [&](const ResultEntry& i) { return e.laterThan(i); });
        items_.insert(at, e);
    }
    void remove(const std::string& key) {
        items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const ResultEntry& e) { return e.key == key; }),
                     items_.end());
    }
    // Once the list is longer than the limit the seeds go: the results speak.
    void dropSeedsWhenFull(std::int16_t maxResults) {
        if (maxResults != 0 && items_.size() > static_cast<std::size_t>(maxResults)) {
            remove("PairSeed");
            remove("Seed");
        }
    }
    double mean() const {
        double sum = 0;
        for (const ResultEntry& e : items_) sum += e.percentage;
        return sum / static_cast<double>(items_.size());
    }
    // The mean, or for no entries the non-member value (-1) or 50.
    double average(std::int32_t memberNumber, double unknownPlayerHandicap) const {
        if (items_.empty()) return memberNumber == -1 ? unknownPlayerHandicap : 50.0;
        return mean();
    }

private:
    std::vector<ResultEntry> items_;
};

} // namespace qelmembership::parwell

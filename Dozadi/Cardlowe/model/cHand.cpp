/*
 * Keeps a board's hands as text, four suits in the order spades, hearts, diamonds, clubs with ";"
 * between them. Three seats are stored: North, South, and either East or West. The fourth is
 * computed as what they leave of the pack, and calculateWest_ says which seat that is. Typed text
 * is turned into rank masks and back, which sorts it and drops repeats. RemainingMasks takes the
 * stored cards out of a full pack and raises an error on a card met twice; the computed hand, the
 * validity check and rotation all build on it.
 */
#include "Cardlowe/model/cHand.h"

#include "Cardlowe/model/CountedStrings.h"
#include "Cardlowe/model/Internal.h"
#include "platform/base/Error.h"

#include <bit>
#include <cstring>
#include <vector>

namespace cardlowe {

namespace {

constexpr const char* kSource = "cHand";
constexpr const char* kSuitLetters = "SHDC";

// Splits a holding at ";" into exactly four parts: missing parts are empty and
// the fourth keeps any further ";".
std::array<std::string, 4> rawSuits(std::string_view holding) {
    std::array<std::string, 4> parts{};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // start passes the end once the last part is taken. With "AK;Q" the parts are "AK", "Q"
        // and two empty ones; after a closing ";" start equals the size and gives one more empty
        // part.
        if (start > holding.size()) break;
        const std::size_t at = i < 3 ? holding.find(';', start) : std::string_view::npos;
        if (at == std::string_view::npos) {
            parts[i] = std::string(holding.substr(start));
            start = holding.size() + 1;
        } else {
            parts[i] = std::string(holding.substr(start, at - start));
            start = at + 1;
        }
    }
    return parts;
}

std::string joinSuits(const std::array<std::string, 4>& suits) {
    // Four empty suits give ";;;" and not an empty text. The difference matters: an empty text
    // marks a seat never entered, which SetCalculateWest and CanSwitchEW test for.
    return suits[0] + ";" + suits[1] + ";" + suits[2] + ";" + suits[3];
}

std::string tenAsTen(std::string_view suit) {
    std::string out;
    for (char c : suit) {
        if (c == 'T' || c == 't') out += "10";
        else out += c;
    }
    return out;
}

} // namespace

// ---- Normalising ----

namespace {

// Rank index (0 the ace .. 12 the two) of a character of a suit as typed, or
// -1; "1" reads as the ten (of "10"). A table: every card of every file read
// passes through here.
constexpr std::array<signed char, 256> kRankIndex = [] {
    std::array<signed char, 256> t{};
    // Zero cannot mean "no card", as it is the ace.
    for (auto& v : t) v = -1;
    const char* upperRanks = "AKQJT98765432";
    const char* lowerRanks = "akqjt";
    for (int r = 0; r < 13; ++r) t[static_cast<unsigned char>(upperRanks[r])] = static_cast<signed char>(r);
    for (int r = 0; r < 5; ++r) t[static_cast<unsigned char>(lowerRanks[r])] = static_cast<signed char>(r);
    // "0" stays at -1, so "10" counts as one ten and not as two cards.
    t[static_cast<unsigned char>('1')] = 4;
    return t;
}();

int rankIndex(char c) { return kRankIndex[static_cast<unsigned char>(c)]; }

unsigned rankMask(std::string_view text) {
    unsigned mask = 0;
    for (char c : text) {
        const int r = rankIndex(c);
        // Unknown characters are passed over and a repeated rank sets the same bit again. "AKA10"
        // sets bits 0, 1 and 4.
        if (r >= 0) mask |= 1u << r;
    }
    return mask;
}

int bitCount(unsigned mask) { return std::popcount(mask); }

} // namespace

namespace {
// The ranks of a mask in rank order; returns how many.
std::size_t maskRanks(unsigned mask, char* ranks) {
    std::size_t n = 0;
    // The lowest set bit is the highest rank left, and mask & (mask - 1) clears it. The mask may
    // use bits 0 to 12 only; ranks needs room for each set bit and gets no closing zero.
    for (; mask; mask &= mask - 1) ranks[n++] = kRankOrder[std::countr_zero(mask)];
    return n;
}
} // namespace

std::string cHand::NormaliseSuit(std::string_view text) {
    char ranks[13];
    // maskRanks fills the buffer while the arguments are evaluated, before the string copies it.
    return std::string(ranks, maskRanks(rankMask(text), ranks));
}

unsigned cHand::SuitMask(std::string_view suitText) { return rankMask(suitText); }

std::string cHand::NormaliseHolding(std::string_view holding) {
    auto suits = rawSuits(holding);
    for (auto& s : suits) s = NormaliseSuit(s);
    // The result has three separators even for an empty holding.
    return joinSuits(suits);
}

int cHand::CardCount(std::string_view holding) {
    int count = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4 && start <= holding.size(); ++part) {
        std::size_t end = holding.find(';', start);
        if (end == std::string_view::npos) end = holding.size();
        // Counts different ranks in each suit without building strings, so "AA;K" counts 2. Text
        // after a fourth ";" is not counted.
        count += bitCount(rankMask(holding.substr(start, end - start)));
        start = end + 1;
    }
    return count;
}

std::string cHand::SuitName(int index) {
    static const char* names[] = {"Spades", "Hearts", "Diamonds", "Clubs"};
    if (index < 0 || index > 3) dz::com::raise(kSource, "Illegal suit index " + std::to_string(index));
    return names[index];
}

std::string cHand::SuitSymbol(int index) {
    switch (index) {
    case 0: return "&spades;";
    case 1: return "<font color=\"red\">&hearts;</font>";
    case 2: return "<font color=\"red\">&diams;</font>";
    case 3: return "&clubs;";
    default: return {};
    }
}

// ---- Seats ----

std::string cHand::GetHandName(int arrayIndex) const {
    // Seats 2 and 3 trade names with calculateWest_; SeatIndex must keep the same mapping.
    switch (arrayIndex) {
    case 0: return "North";
    case 1: return "South";
    case 2: return calculateWest_ ? "East" : "West";
    case 3: return calculateWest_ ? "West" : "East";
    default: dz::com::raise(kSource, "Illegal hand name.");
    }
}

int cHand::SeatIndex(std::string_view playerSeat) const {
    // The first letter in capitals, taken as it stands: every card of a
    // file read asks for its seat.
    char c = playerSeat.empty() ? '\0' : playerSeat[0];
    // Only the first letter counts, so "north" and "N" are the same seat. An empty text leaves a
    // zero character, which no case accepts.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    switch (c) {
    case 'N': return 0;
    case 'S': return 1;
    case 'L': return 2;
    case 'W': return calculateWest_ ? 3 : 2;
    case 'E': return calculateWest_ ? 2 : 3;
    default: dz::com::raise(kSource, "Illegal hand name.");
    }
}

void cHand::ClearHoldings() {
    // Puts the seats back to never entered, so that the computed seat can be changed again.
    for (auto& h : holdings_) h.clear();
}

bool cHand::UpdateHolding(std::string_view playerSeat, std::string_view suit, std::string_view newHolding) {
    const int seat = SeatIndex(playerSeat);
    // Index 3 is the computed seat and has no entry in holdings_.
    if (seat == 3) dz::com::raise(kSource, "Attempting to set calculated hand.");
    const char letter = suit.empty() ? '\0' : detail::upper(suit.substr(0, 1))[0];
    int suitIndex = -1;
    for (int i = 0; i < 4; ++i)
        if (kSuitLetters[i] == letter) suitIndex = i;
    if (suitIndex < 0) dz::com::raise(kSource, "Illegal suit name " + std::string(suit));

    auto suits = rawSuits(holdings_[seat]);
    for (auto& s : suits) s = NormaliseSuit(s);
    const std::string normalised = NormaliseSuit(newHolding);
    // Compared after normalising, so typing "kqa" over "AKQ" is no change.
    const bool changed = suits[suitIndex] != normalised;
    suits[suitIndex] = normalised;
    // Stored even when nothing changed, so a seat never entered becomes ";;;" and from then on
    // counts as entered.
    holdings_[seat] = joinSuits(suits);
    return changed;
}

bool cHand::SetHand(std::string_view playerSeat, std::string_view spades, std::string_view hearts,
                    std::string_view diamonds, std::string_view clubs, bool& handUpdated) {
    const int seat = SeatIndex(playerSeat);
    if (seat == 3) dz::com::raise(kSource, "Attempting to set calculated hand.");
    // The normalised holding, built in place: every card of a file read
    // passes through here.
    char holding[4 * 13 + 3];
    // Four suits of up to 13 ranks and three separators make 55 characters at most, so the buffer
    // cannot overflow.
    std::size_t n = 0;
    int cards = 0;
    const std::string_view suits[4] = {spades, hearts, diamonds, clubs};
    for (int s = 0; s < 4; ++s) {
        if (s) holding[n++] = ';';
        const std::size_t k = maskRanks(rankMask(suits[s]), holding + n);
        n += k;
        cards += static_cast<int>(k);
    }
    const std::string_view built(holding, n);
    if (built != holdings_[seat]) {
        holdings_[seat].assign(built);
        // Set to true but not to false, so a caller can gather changes over several calls and must
        // clear the flag first. The first entry of a hand without cards also counts, because ";;;"
        // differs from the empty text.
        handUpdated = true;
    }
    // The hand is stored whatever its size; the result just tells whether it has 13 cards.
    return cards == 13;
}

std::string cHand::GetHand(std::string_view playerSeat, bool blankForVoids) const {
    const int seat = SeatIndex(playerSeat);
    if (seat == 3) {
        std::string hand = CalculatedHand();
        // CalculatedHand marks voids with "-", and taking those out leaves the separators in
        // place. It raises an error unless each stored seat has 13 cards.
        if (blankForVoids) std::erase(hand, '-');
        return hand;
    }
    auto suits = rawSuits(holdings_[seat]);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        // A stored "AT;;K;" comes out as "A10;-;K;-", or as "A10;;K;" with blankForVoids.
        std::string s = tenAsTen(suits[i]);
        if (s.empty() && !blankForVoids) s = "-";
        if (i) out += ';';
        out += s;
    }
    return out;
}

std::string cHand::RemainingCards() const {
    std::array<unsigned, 4> pack;
    // Card counts are not checked here, so with few cards entered the result is longer than a
    // hand. The raise for a duplicate card passes through to the caller.
    RemainingMasks(pack);
    std::string out;
    for (int s = 0; s < 4; ++s) {
        if (s) out += ';';
        if (!pack[s]) out += '-';
        // Rank 4 is the ten, written with two characters.
        for (int r = 0; r < 13; ++r)
            if (pack[s] & (1u << r)) out += r == 4 ? std::string("10") : std::string(1, kRankOrder[r]);
    }
    return out;
}

void cHand::RemainingMasks(std::array<unsigned, 4>& pack) const {
    pack = {0x1FFF, 0x1FFF, 0x1FFF, 0x1FFF}; // bit r: rank r of the suit is still in the pack
    for (const auto& holding : holdings_) {
        int suit = 0;
        for (std::size_t i = 0; i < holding.size() && suit < 4; ++i) {
            char c = holding[i];
            if (c == ' ' || c == '-') continue;
            if (c == ';') {
                ++suit;
                continue;
            }
            // Takes both characters of "10" as one card and steps over the "0".
            if (c == '1' && i + 1 < holding.size() && holding[i + 1] == '0') {
                c = 'T';
                ++i;
            }
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // A "1" not followed by its "0" is no card here.
            const int r = c == '1' ? -1 : rankIndex(c);
            // A cleared bit means the card was met before: with the spade ace in both North and
            // South, the second one raises "Duplicate card: SA". r is tested first because a
            // negative shift is undefined.
            if (r < 0 || !(pack[suit] & (1u << r))) {
                std::string card = c == 'T' ? std::string("10") : std::string(1, c);
                dz::com::raise(kSource, std::string("Duplicate card: ") + kSuitLetters[suit] + card);
            }
            pack[suit] &= ~(1u << r);
        }
    }
}

void cHand::CheckEnteredSeats() const {
    // Three hands of 13 use 39 of the 52 cards, which leaves exactly 13 for the computed seat.
    for (int i = 0; i < 3; ++i)
        if (CardCount(holdings_[i]) != 13) dz::com::raise(kSource, GetHandName(i) + " hand doesn't contain 13 cards");
}

std::string cHand::CalculatedHand() const {
    // Checked first, so that a short hand raises an error naming its seat and does not yield an
    // oversized remainder.
    CheckEnteredSeats();
    return RemainingCards();
}

// Brings the display form back to the stored one: "10" becomes a single character and "-" becomes
// an empty suit.
std::string cHand::CalculatedHolding() const { return NormaliseHolding(CalculatedHand()); }

std::array<std::string, 4> cHand::CompassHoldings() const {
    // Raises an error unless the three stored hands are complete and free of duplicates. The
    // result runs round the table, while holdings_ has South second.
    const std::string computed = CalculatedHolding();
    const std::string& north = holdings_[0];
    const std::string& south = holdings_[1];
    const std::string third = NormaliseHolding(holdings_[2]);
    // N, E, S, W
    if (calculateWest_) return {NormaliseHolding(north), third, NormaliseHolding(south), computed};
    return {NormaliseHolding(north), computed, NormaliseHolding(south), third};
}

// ---- State ----

bool cHand::IsEmpty() const {
    for (const auto& h : holdings_)
        if (h.find_first_not_of(';') != std::string::npos) return false;
    return true;
}

bool cHand::SomeCardsSpecified() const {
    int total = 0;
    for (const auto& h : holdings_) total += CardCount(h);
    return total > 0;
}

bool cHand::Complete() const {
    // Looks at counts alone. A card held by two seats is found later, when the fourth hand is
    // computed.
    for (const auto& h : holdings_)
        if (CardCount(h) != 13) return false;
    return true;
}

bool cHand::CheckSeatCount(int index, std::string& error) const {
    const int count = CardCount(holdings_[index]);
    // On success error is left untouched.
    if (count == 13) return true;
    const std::string name = GetHandName(index);
    if (count > 13) error = name + " has " + std::to_string(count) + " cards.";
    else if (count == 1) error = name + " only has 1 card.";
    else if (count > 1) error = name + " only has " + std::to_string(count) + " cards.";
    else error = name + "  has no cards.";
    return false;
}

bool cHand::validNow(bool southLast, std::string* error) const {
    std::string err;
    bool ok = CheckSeatCount(0, err);
    // The order decides which seat is reported when several are wrong, since checking stops at the
    // first failure. It does not alter the verdict.
    if (ok) ok = southLast ? CheckSeatCount(2, err) && CheckSeatCount(1, err)
                           : CheckSeatCount(1, err) && CheckSeatCount(2, err);
    if (ok) {
        try {
            // Called for its error alone: it raises when two seats hold the same card, and the
            // result is dropped.
            RemainingCards();
        } catch (const dz::com::Error& e) {
            err = e.description();
            ok = false;
        }
    }
    // After a success the caller's text stays as it was.
    if (!ok && error) *error = err;
    return ok;
}

bool cHand::IsValid(bool southLast) { return validNow(southLast, &lastError_); }

// The same condition under which SetCalculateWest accepts a change.
bool cHand::CanSwitchEW() const { return holdings_[2].empty() || Complete(); }

void cHand::SetCalculateWest(bool value) {
    if (value == calculateWest_) return;
    if (!holdings_[2].empty()) {
        if (!Complete())
            dz::com::raise(kSource, std::string("Cannot change calculated seat after entering ") + "East or West cards.");
        // The hand computed so far becomes the stored one before the flag turns, so both seats
        // keep their cards. If a duplicate card raises an error here, neither the holding nor the
        // flag has changed.
        holdings_[2] = CalculatedHolding();
    }
    calculateWest_ = value;
}

void cHand::ConvertCalculatedSeat(bool calculateWest) {
    // A third seat entered without cards holds ";;;", which SetCalculateWest would refuse.
    // Clearing it makes the seat count as never entered.
    if (calculateWest != calculateWest_ && !Complete() && CardCount(holdings_[2]) == 0) holdings_[2].clear();
    SetCalculateWest(calculateWest);
}

void cHand::SwapEW() {
    // Storing the computed hand leaves the former third hand as the new remainder. The flag stays,
    // so East and West trade cards; an incomplete board is left alone.
    if (Complete()) holdings_[2] = CalculatedHolding();
}

// ---- Identity ----

std::string cHand::Dealer() const {
    // In C++ the remainder of a negative number is not positive; adding 4 brings it into 0 to 3.
    // Board 5 gives 1, North, and board -1 gives 3, South.
    switch (((BoardNo % 4) + 4) % 4) {
    case 1: return "North";
    case 2: return "East";
    case 3: return "South";
    default: return "West";
    }
}

namespace {
// Boards 1 to 16 of the cycle (index 0 is board 16): 0 none, 1 NS, 2 EW, 3 all.
constexpr int kVulnerability[16] = {2, 0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1};
// Board 17 has index 1 like board 1, and board 32 has index 0 like board 16.
int vulnerabilityOf(int board) { return kVulnerability[((board % 16) + 16) % 16]; }
} // namespace

std::string cHand::Vulnerability() const {
    static const char* words[] = {"Love All", "NS Vulnerable", "EW Vulnerable", "Both Vulnerable"};
    // The words must stay in the order of the table's codes, here and in PBNVulnerability.
    return words[vulnerabilityOf(BoardNo)];
}

std::string cHand::PBNVulnerability() const {
    static const char* words[] = {"None", "NS", "EW", "All"};
    return words[vulnerabilityOf(BoardNo)];
}

std::string cHand::Key() const { return BoardKey(BoardNo, BoxNo, SessionNo); }

bool cHand::ComesBefore(const cHand& another) const {
    // Sorted by box, then session, then board. Equal boards give false both ways, as a sort needs.
    if (BoxNo != another.BoxNo) return BoxNo < another.BoxNo;
    if (SessionNo != another.SessionNo) return SessionNo < another.SessionNo;
    return BoardNo < another.BoardNo;
}

void cHand::RotateHand(int rotation) {
    if (!IsValid(false))
        dz::com::raise(kSource, "Board " + std::to_string(BoardNo) + " isn't complete so cannot be rotated.");
    // Copied out before holdings_ is overwritten. This also brings in the computed hand, which has
    // to move with the others.
    const auto h = CompassHoldings(); // N, E, S, W
    std::array<std::string, 4> next;
    switch (rotation) {
    // Rotation 0 passes each hand one seat clockwise, so North gets West's cards; 1 passes it
    // across the table, and 2 one seat the other way. Other values change nothing.
    case 0: next = {h[3], h[0], h[1], h[2]}; break;
    case 1: next = {h[2], h[3], h[0], h[1]}; break;
    case 2: next = {h[1], h[2], h[3], h[0]}; break;
    default: return;
    }
    holdings_[0] = next[0];
    holdings_[1] = next[2];
    // Only the third stored seat is set; the fourth follows as the remainder.
    holdings_[2] = calculateWest_ ? next[1] : next[3];
}

// ---- Native file ----

void cHand::Archive(BinaryWriter& file, int /*nativeFormat*/) const {
    // Written as stored, in index order, which Restore relies on. The computed hand is not
    // written.
    for (const auto& h : holdings_) WriteCountedString(file, h);
}

void cHand::Restore(BinaryReader& file, int /*fileFormat*/) {
    // All three are read before holdings_ is touched, so an error raised while reading leaves the
    // hand as it was.
    std::array<std::string, 3> read;
    for (auto& h : read) h = ReadCountedString(file);
    // A seat never entered stays never entered, so that reading a file does
    // not stop the board from changing its computed seat.
    for (std::size_t i = 0; i < 3; ++i) holdings_[i] = read[i].empty() ? std::string() : NormaliseHolding(read[i]);
}

} // namespace cardlowe

/*
 * Holds one board's contract while it is entered, and turns it into texts and a score. Entry
 * methods change a part and end in changed(), which tells the listener; input they cannot use is
 * ignored without a notice. The tricks are kept as the total taken, so texts and score work out
 * the difference from level + 6 when asked. FromResultData fills the whole object from a stored
 * result instead.
 */
#include "Padwick/core/cContractDetails.h"

#include <cctype>
#include <string_view>

namespace padwick {
namespace {

std::string levelText(std::int16_t level) { return level > 0 ? std::to_string(level) : std::string(); }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A signed whole number of at most 16 bits ("+1", "-3", "2"); an empty text
// is 0. Nothing else is a number here.
bool readSigned16(std::string_view text, int& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        // Stops before v can overflow on a long text. 32768 itself is let through here because
        // "-32768" is valid; the test after the sign refuses it as a positive number.
        if (v > 32768) return false;
    }
    if (negative) v = -v;
    if (v < -32768 || v > 32767) return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

cContractDetails::cContractDetails() { clearContract(); }

// Any change makes an earlier report out of date, so Reported is dropped before the listener runs.
void cContractDetails::changed() {
    Reported = false;
    if (Changed) Changed();
}

// Resets without telling the listener, so the constructor and FromResultData can use it midway.
// Round and the pair numbers stay; the board number goes back to 1.
void cContractDetails::clearContract() {
    passedOut_ = notPlayed_ = awarded_ = false;
    LeadCard.clear();
    level_ = 0;
    denomination_.clear();
    seat_.clear();
    doubling_.clear();
    tricks_ = -1;
    BoardNumber = 1;
    Reported = false;
}

void cContractDetails::Clear() {
    clearContract();
    changed();
}

// The copy takes over the round and pairs only; its contract is empty, its board is 1 and the
// listener is not carried over.
std::shared_ptr<cContractDetails> cContractDetails::SemiClone() const {
    auto copy = std::make_shared<cContractDetails>();
    copy->Round = Round;
    copy->NSPairNo = NSPairNo;
    copy->EWPairNo = EWPairNo;
    return copy;
}

std::string cContractDetails::TricksString() const {
    // -1 means that no tricks have been entered. Otherwise 9 tricks in a level 4 contract give 9 -
    // 10, shown as " -1".
    if (tricks_ == -1) return {};
    int d = tricks_ - (level_ + 6);
    if (d == 0) return " =";
    if (d > 0) return " +" + std::to_string(d);
    return " -" + std::to_string(-d);
}

std::string cContractDetails::ToString(bool includingResult) const {
    if (passedOut_) return "Passed";
    if (notPlayed_) return "Not Played";
    if (awarded_) return "Awarded";
    std::string s = levelText(level_) + denomination_ + doubling_ + " " + seat_;
    if (includingResult) s += TricksString();
    return s;
}

// 4S doubled by North with 11 tricks gives "4SDN +1".
std::string cContractDetails::BrannockFormat() const {
    if (passedOut_) return "P";
    if (notPlayed_) return "N";
    if (awarded_) return "A";
    std::string s = levelText(level_) + denomination_;
    if (doubling_ == "X") s += "D";
    else if (doubling_ == "XX") s += "R";
    return s + seat_ + TricksString();
}

std::string cContractDetails::BmProFormat() const {
    if (passedOut_) return "P";
    if (notPlayed_) return "N";
    if (awarded_) return "A";
    std::string s = levelText(level_) + " " + denomination_;
    if (doubling_ == "X") s += " x";
    else if (doubling_ == "XX") s += " xx";
    return s;
}

// With no declarer yet, the answer is the North-South pair.
std::int16_t cContractDetails::DeclarerPair() const {
    return (seat_ == "E" || seat_ == "W") ? EWPairNo : NSPairNo;
}

std::string cContractDetails::bmProResult() const {
    int d = tricks_ - level_ - 6;
    if (d == 0) return "=";
    if (d > 0) return "+" + std::to_string(d);
    return "-" + std::to_string(-d);
}

// Takes back one part at a time, the seat first and the level last. A passed-out, not played or
// awarded board has no parts to step through and is cleared whole.
void cContractDetails::Del() {
    if (passedOut_ || notPlayed_ || awarded_) {
        Clear();
        return;
    }
    if (!seat_.empty()) seat_.clear();
    else if (!doubling_.empty()) doubling_.clear();
    else if (!denomination_.empty()) denomination_.clear();
    else level_ = 0;
    changed();
}

void cContractDetails::SetLevel(std::int16_t newLevel) {
    if (newLevel < 1 || newLevel > 7) return;
    level_ = newLevel;
    changed();
}

void cContractDetails::ForceDeclarer(const std::string& newDeclarer) {
    if (newDeclarer.empty()) return;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(newDeclarer[0])));
    if (c != 'N' && c != 'S' && c != 'E' && c != 'W') return;
    seat_ = std::string(1, c);
    changed();
}

// Repeated calls for one side switch between its two seats: the first call for North-South gives
// N, the next S.
void cContractDetails::SetDeclarerIsNS(bool isNS) {
    if (isNS) seat_ = seat_ == "N" ? "S" : "N";
    else seat_ = seat_ == "E" ? "W" : "E";
    changed();
}

void cContractDetails::SetDoubled(bool redouble) {
    doubling_ = redouble ? "XX" : "X";
    changed();
}

void cContractDetails::SetDenomination(const std::string& denom) {
    if (denom.empty()) return;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(denom[0])));
    // No trump is kept as "NT", the text ScoreForNS compares with; the suits are kept as one
    // letter.
    if (c == 'C' || c == 'D' || c == 'H' || c == 'S') denomination_ = std::string(1, c);
    else if (c == 'N') denomination_ = "NT";
    else return;
    changed();
}

bool cContractDetails::IsValid() const { return !seat_.empty() && !denomination_.empty() && level_ > 0; }

// The parts entered before stay stored, but the texts and the score look at the flags first. If
// several flags are set, the texts show passed out ahead of the others.
void cContractDetails::SetPassedOut() {
    passedOut_ = true;
    changed();
}
void cContractDetails::SetNotPlayed() {
    notPlayed_ = true;
    changed();
}
void cContractDetails::SetAwarded() {
    awarded_ = true;
    changed();
}

// The argument is the difference from the contract, not a total: at level 4 the range is -10 to 3.
bool cContractDetails::IsLegalTrickCount(int tricks) const {
    int t = level_ + 6 + tricks;
    return level_ >= 1 && t >= 0 && t <= 13;
}

// The three flags are not looked at, so a board passed out before any entry still counts as empty.
bool cContractDetails::IsEmpty() const {
    return doubling_.empty() && seat_.empty() && denomination_.empty() && level_ == 0;
}

bool cContractDetails::Complete() const { return passedOut_ || notPlayed_ || awarded_ || IsValid(); }

// The level must be set first, since the total is worked out from it: "+1" at level 4 stores 11.
// The range is not checked here; IsLegalTrickCount does that.
void cContractDetails::SetResult(const std::string& tricks) {
    if (!tricks.empty() && tricks[0] == '=') {
        tricks_ = static_cast<std::int16_t>(level_ + 6);
    } else {
        int v = 0;
        // The empty text needs its own test because readSigned16 would take it as 0, which means
        // just made.
        if (tricks.empty() || !readSigned16(tricks, v)) return;
        tricks_ = static_cast<std::int16_t>(v + level_ + 6);
    }
    changed();
}

char cContractDetails::Vulnerability(int board) {
    static constexpr const char* cycle = "EONEBNEBOEBONBON"; // index: board Mod 16
    // The pattern repeats every 16 boards, so board 18 has the vulnerability of board 2, 'N'. A
    // negative remainder is moved into the range of the index.
    int i = board % 16;
    if (i < 0) i += 16;
    return cycle[i];
}

// The score is worked out for the declaring side and its sign turned when East-West declare.
std::int16_t cContractDetails::ScoreForNS() const {
    if (!Complete() || passedOut_ || notPlayed_ || awarded_) return 0;
    const std::string dbl = upper(doubling_);
    const int factor = dbl == "X" ? 1 : dbl == "XX" ? 2 : 0;
    const bool nsDeclares = seat_ == "N" || seat_ == "S";
    bool vulnerable = false;
    switch (Vulnerability(BoardNumber)) {
    case 'N': vulnerable = nsDeclares; break;
    case 'E': vulnerable = !nsDeclares; break;
    case 'B': vulnerable = true; break;
    default: vulnerable = false; break;
    }
    const int need = level_ + 6;
    long score = 0;
    if (tricks_ < need) {
        const int d = need - tricks_;
        long penalty = 0;
        if (factor == 0) {
            penalty = d * (vulnerable ? 100 : 50);
        } else {
            // Doubled and not vulnerable, 1 to 4 down cost 100, 300, 500 and 800; the extra 100 a
            // trick starts with the fourth. Vulnerable, 2 down cost 500.
            if (vulnerable) penalty = 200 + 300L * (d - 1);
            else penalty = 100 + 200L * (d - 1) + (d > 3 ? 100L * (d - 3) : 0);
            if (factor == 2) penalty *= 2;
        }
        score = nsDeclares ? -penalty : penalty;
    } else {
        int first = 20, further = 20;
        if (denomination_ == "H" || denomination_ == "S") first = further = 30;
        else if (denomination_ == "NT") first = 40, further = 30;
        // Only the first trick in no trump differs: 3NT gives 40 + 2 * 30 = 100, and 4H gives 30 +
        // 3 * 30 = 120.
        long c = first + further * (level_ - 1);
        const int over = tricks_ - need;
        long rest = 0;
        if (factor == 0) {
            rest = over * further;
        } else if (factor == 1) {
            c *= 2;
            rest = over * (vulnerable ? 200 : 100) + 50;
        } else {
            c *= 4;
            rest = over * (vulnerable ? 400 : 200) + 100;
        }
        // c already includes the doubling, so a doubled part score can earn the game bonus. 2H
        // doubled, just made and not vulnerable, is 120 + 50 + 300 = 470.
        rest += c >= 100 ? (vulnerable ? 500 : 300) : 50;
        if (level_ == 6) rest += vulnerable ? 750 : 500;
        if (level_ == 7) rest += vulnerable ? 1500 : 1000;
        score = nsDeclares ? c + rest : -(c + rest);
    }
    return static_cast<std::int16_t>(score);
}

// Reads level, denomination, doubling, seat and tricks from left to right. "4 h ** s +1" becomes
// "4HXXS+1" and gives 4H redoubled by South with 11 tricks. A text that does not fit leaves a
// cleared contract, though the pair numbers stay.
void cContractDetails::FromResultData(const BridgeMateResultData& result, bool ignoreResult) {
    std::string text;
    for (char c : result.Contract) {
        if (c == ' ') continue;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text += c == '*' ? 'X' : c;
    }
    // Must come before the fields are filled, since it resets the lead and the board number. The
    // listener is told once, at the end or through fail.
    clearContract();
    LeadCard = result.LeadCard;
    BoardNumber = result.Board;
    NSPairNo = result.NSPair;
    EWPairNo = result.EWPair;
    auto fail = [this] { Clear(); };
    // A contract starts with a digit, so these letters cannot be mistaken for one; the text behind
    // them is not read.
    if (!text.empty() && (text[0] == 'P' || text[0] == 'N' || text[0] == 'A')) {
        if (text[0] == 'P') passedOut_ = true;
        else if (text[0] == 'N') notPlayed_ = true;
        else awarded_ = true;
        changed();
        return;
    }
    if (text.empty() || text[0] < '1' || text[0] > '7') return fail();
    level_ = static_cast<std::int16_t>(text[0] - '0');
    std::size_t i = 1;
    if (i >= text.size()) return fail();
    if (text.compare(i, 2, "NT") == 0) {
        denomination_ = "NT";
        i += 2;
    } else {
        char d = text[i];
        if (d != 'C' && d != 'D' && d != 'H' && d != 'S') return fail();
        denomination_ = std::string(1, d);
        i += 1;
    }
    // The longer mark is tested first; otherwise the second X would be taken for the seat and
    // refused.
    if (text.compare(i, 2, "XX") == 0) {
        doubling_ = "XX";
        i += 2;
    } else if (i < text.size() && text[i] == 'X') {
        doubling_ = "X";
        i += 1;
    }
    if (i >= text.size()) return fail();
    char s = text[i];
    if (s != 'N' && s != 'S' && s != 'E' && s != 'W') return fail();
    seat_ = std::string(1, s);
    ++i;
    // When the result is ignored, the tricks stay at -1. When it is wanted, an absent one reads as
    // 0, so "4SN" counts as just made with 10 tricks.
    if (!ignoreResult) {
        std::string rest = text.substr(i);
        int t = 0;
        if (!rest.empty() && rest[0] == '=') {
            t = level_ + 6;
        } else {
            int v = 0;
            if (!readSigned16(rest, v)) return fail();
            t = level_ + 6 + v;
        }
        if (t < 0 || t > 13) return fail();
        tricks_ = static_cast<std::int16_t>(t);
    }
    changed();
}

} // namespace padwick

// The board's own parts of the file formats: XML elements, the PBN deal, the
// Duplimate record and the DealMaster value.
#include "Cardlowe/model/cHand.h"

#include "Cardlowe/model/Internal.h"
#include "Cardlowe/model/XmlLibrary.h"
#include "platform/base/Error.h"

#include <cmath>
#include <cstring>

namespace cardlowe {

namespace {

constexpr const char* kSource = "cHand";
// Seats in clockwise order. The PBN code steps through this table modulo 4, and CompassHoldings
// gives its seats in the same order, so the one index serves both.
const char* const kCompass[4] = {"N", "E", "S", "W"};

// The stored form has the ten as "T" and the XML form as "10", so "AKT5" is written "AK105".
// Reading it back works because NormaliseSuit takes "1" as the ten and drops the "0".
std::string tensWritten(std::string_view suit) {
    std::string out;
    for (char c : suit) {
        if (c == 'T') out += "10";
        else out += c;
    }
    return out;
}

std::string twoDigits(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// A hand's XML text parsed, names in lower case.
cXMLTag parseHandXml(std::string_view text) {
    cXMLStream stream;
    stream.OpenText(text);
    // This must be set before Parse: the readers compare the top tag with "board" and "hand" in
    // lower case only, and a <Board> would otherwise be refused.
    stream.ForceLcaseWhenParsing = true;
    cXMLTag tag;
    tag.Parse(stream);
    return tag;
}

} // namespace

// ---- XML ----

void cHand::AddSuitTags(cXMLTag& seatTag, int seatno, bool wantEmpty) const {
    std::array<std::string, 4> suits;
    if (seatno < 3) {
        // An emptied seat is stored as an empty text, which splits into no parts at all.
        // Normalising first gives the four parts that the loop indexes.
        const auto parts = detail::split(NormaliseHolding(holdings_[seatno]), ';');
        for (int s = 0; s < 4; ++s) suits[s] = tensWritten(parts[s]);
    } else {
        // A deal that is not yet valid has no computed seat to write. Returning here leaves that
        // seat's element without suits, so a partly entered board can still be written;
        // CalculatedHand would raise.
        if (!validNow(false, nullptr)) return;
        const auto parts = detail::split(CalculatedHand(), ';');
        // CalculatedHand gives the display form, with tens already as "10" and a void as "-". A
        // void here is therefore not empty and gets its element even when wantEmpty is false.
        for (int s = 0; s < 4; ++s) suits[s] = parts[s];
    }
    for (int s = 0; s < 4; ++s) {
        if (suits[s].empty() && !wantEmpty) continue;
        auto suit = std::make_unique<cXMLTag>(detail::lower(SuitName(s)));
        suit->Indent = static_cast<std::int16_t>(seatTag.Indent + 1);
        suit->NewlineAfter = true;
        suit->AppendString(suits[s]);
        seatTag.Append(std::move(suit));
    }
}

std::unique_ptr<cXMLTag> cHand::ToXMLTag() const {
    auto board = std::make_unique<cXMLTag>("board");
    board->BlockFormat = true;
    board->SetAttribute("no", std::to_string(BoardNo));
    board->SetAttribute("box", std::to_string(BoxNo));
    board->SetAttribute("session", std::to_string(SessionNo));
    // The computed seat is written along with the entered ones, but FromXMLTag reads back only
    // seats 0 to 2. The element names of seats 2 and 3 follow from which seat is computed.
    for (int seat = 0; seat < 4; ++seat) {
        auto seatTag = std::make_unique<cXMLTag>(detail::lower(GetHandName(seat)));
        seatTag->BlockFormat = true;
        seatTag->Indent = 1;
        AddSuitTags(*seatTag, seat, false);
        board->Append(std::move(seatTag));
    }
    return board;
}

std::string cHand::AsXML() const { return ToXMLTag()->ToString(); }

// The element for one seat, as SetHoldingFromXML reads it. Voids are written too, so it has four
// suits unless the seat is the computed one and the deal is not valid. The seat attribute is not
// looked at on reading, so one seat's text can be put into another.
std::string cHand::HoldingAsXML(int seatno) const {
    const std::string name = GetHandName(seatno);
    cXMLTag hand("hand");
    hand.BlockFormat = true;
    hand.SetAttribute("seat", name.substr(0, 1));
    hand.SetAttribute("no", std::to_string(BoardNo));
    hand.SetAttribute("box", std::to_string(BoxNo));
    hand.SetAttribute("session", std::to_string(SessionNo));
    AddSuitTags(hand, seatno, true);
    return hand.ToString();
}

void cHand::FromXMLTag(const cXMLTag& tag, bool resetBoardID) {
    if (tag.TagName != "board") dz::com::raise(kSource, "Missing <board> tag");
    if (resetBoardID) {
        // The three numbers are read and checked before any is stored, so a refused number leaves
        // the board with its old identity and its old cards.
        const int board = tag.GetNumericAttribute("no", 1);
        const int box = tag.GetNumericAttribute("box", 0);
        const int session = tag.GetNumericAttribute("session", 1);
        if (board <= 0) dz::com::raise(kSource, "Invalid board number: " + std::to_string(board));
        if (box < 0) dz::com::raise(kSource, "Invalid box number: " + std::to_string(box));
        if (session < 0) dz::com::raise(kSource, "Invalid session number: " + std::to_string(session));
        BoardNo = static_cast<std::int16_t>(board);
        BoxNo = static_cast<std::int16_t>(box);
        SessionNo = static_cast<std::int16_t>(session);
    }
    // Cleared first, because a seat or suit missing from the tag is skipped below and would
    // otherwise keep its old cards.
    ClearHoldings();
    for (int seat = 0; seat < 3; ++seat) {
        const std::string name = GetHandName(seat);
        const cXMLTag* seatTag = tag.GetChild(name);
        if (!seatTag) continue;
        for (int s = 0; s < 4; ++s)
            if (const cXMLTag* suit = seatTag->GetChild(SuitName(s)))
                UpdateHolding(name, SuitName(s), suit->GetStringValue());
    }
}

void cHand::HoldingFromXMLTag(int seatno, const cXMLTag& tag) {
    if (seatno < 0 || seatno > 3) dz::com::raise(kSource, "Illegal hand name.");
    if (seatno == 3) dz::com::raise(kSource, "Attempting to set calculated hand.");
    const std::string name = GetHandName(seatno);
    const cXMLTag* source = nullptr;
    if (tag.TagName == "board") source = tag.GetChild(name);
    else if (tag.TagName == "hand") source = &tag;
    else dz::com::raise(kSource, "Incorrect top level tag (<board> or <hand> expected)");
    // Cleared only after the seat and the tag have been accepted, so a wrong call changes nothing.
    // A <board> without this seat then leaves the seat empty.
    holdings_[seatno].clear();
    if (!source) return;
    for (int s = 0; s < 4; ++s)
        if (const cXMLTag* suit = source->GetChild(SuitName(s))) UpdateHolding(name, SuitName(s), suit->GetStringValue());
}

void cHand::SetHoldingFromXML(int seatno, std::string_view text) {
    const cXMLTag tag = parseHandXml(text);
    HoldingFromXMLTag(seatno, tag);
}

void cHand::SetAsXML(std::string_view text) {
    const cXMLTag tag = parseHandXml(text);
    // False keeps the board, box and session numbers: the text replaces the cards of this board,
    // whatever numbers it carries itself.
    FromXMLTag(tag, false);
}

// ---- PBN ----

namespace {
// Splits at sep into at most max views as detail::split does (an empty text
// has no parts); returns how many parts there are in all.
std::size_t splitViews(std::string_view text, char sep, std::string_view* out, std::size_t max) {
    if (text.empty()) return 0;
    std::size_t n = 0, start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        const std::string_view part =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // Parts beyond max are counted but not stored, so a caller can tell "too many" from "just
        // right": "a:b:c" with max 2 fills two views and returns 3. The views point into text,
        // which must outlive them.
        if (n < max) out[n] = part;
        ++n;
        if (at == std::string_view::npos) return n;
        start = at + 1;
    }
}
} // namespace

void cHand::ProcessPBNBoard(std::string_view inputText) {
    std::string_view parts[2];
    if (splitViews(inputText, ':', parts, 2) != 2)
        dz::com::raise(kSource, std::string("Illegal deal format.  ") + "Deal must contain exactly one : character.");
    const std::string_view first = detail::trimView(parts[0]);
    int firstSeat = -1;
    for (int i = 0; i < 4; ++i)
        if (detail::iequalsAscii(first, kCompass[i])) firstSeat = i;
    if (firstSeat < 0) dz::com::raise(kSource, "Unrecognised compass point " + std::string(parts[0]));

    // Tabs count as blanks and a run of blanks as one; a deal written
    // without either is read where it lies.
    std::string collapsed;
    // The hands below are views into either inputText or collapsed, which is why collapsed is
    // declared outside the branch that fills it.
    std::string_view rest = parts[1];
    if (rest.find('\t') != std::string_view::npos || rest.find("  ") != std::string_view::npos) {
        for (char c : parts[1]) {
            if (c == '\t') c = ' ';
            if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
            collapsed += c;
        }
        rest = collapsed;
    }
    std::string_view hands[4];
    // A blank before the first hand or after the last one makes an empty part of its own, so such
    // a deal counts five hands and raises.
    const std::size_t handCount = splitViews(rest, ' ', hands, 4);
    if (handCount != 4)
        dz::com::raise(kSource, "Deal contains " + std::to_string(handCount) + (handCount == 1 ? " hand." : " hands."));

    std::array<unsigned, 4> computedSeat{};
    std::array<unsigned, 4> entered{}; // the entered seats' cards together
    bool overlap = false;
    bool updated = false;
    bool allThirteen = true;
    for (int k = 0; k < 4; ++k) {
        // Hands follow clockwise from the named seat: with "E" firstSeat is 1 and the order is E,
        // S, W, N, the last from (1 + 3) % 4 = 0.
        const char* seat = kCompass[(firstSeat + k) % 4];
        std::string_view suits[4];
        const std::size_t suitCount = splitViews(hands[k], '.', suits, 4);
        if (suitCount != 4)
            dz::com::raise(kSource, std::string(seat) + " hand has " + std::to_string(suitCount) +
                                        (suitCount == 1 ? " suit." : " suits."));
        // The computed seat cannot be stored. Its cards are kept as masks and compared at the end
        // with what the other three seats leave.
        if (SeatIndex(seat) == 3) {
            for (int s = 0; s < 4; ++s) computedSeat[static_cast<std::size_t>(s)] = SuitMask(suits[s]);
        } else {
            // SetHand stands before the && so that it runs for each entered seat, even after an
            // earlier one came out short.
            allThirteen = SetHand(seat, suits[0], suits[1], suits[2], suits[3], updated) && allThirteen;
            for (int s = 0; s < 4; ++s) {
                const unsigned m = SuitMask(suits[s]);
                // Tested before this seat's cards are added to the mask; the other way round each
                // card would clash with itself.
                overlap = overlap || (entered[static_cast<std::size_t>(s)] & m) != 0;
                entered[static_cast<std::size_t>(s)] |= m;
            }
        }
    }
    // The entered seats are stored by now, so an error raised from here on leaves the board with
    // the new cards.
    if (!allThirteen) CheckEnteredSeats();
    // The cards no entered seat holds; a card held twice is reported as the
    // computed hand reports it.
    std::array<unsigned, 4> remaining;
    if (overlap) {
        RemainingMasks(remaining);
    } else {
        // The mask keeps the thirteen rank bits. If the entered seats hold all of a suit but the
        // ace, entered is 0x1FFE and the result is 1, the ace.
        for (std::size_t s = 0; s < 4; ++s) remaining[s] = ~entered[s] & 0x1FFFu;
    }
    if (remaining != computedSeat)
        dz::com::raise(kSource, std::string("Inconsistent card holdings - some cards missing or ") + "duplicated.");
}

void cHand::WritePBN(std::string& out) const {
    // Fetched before anything is written: this raises when the computed seat cannot be had, and
    // out then stays as it was.
    const auto compass = CompassHoldings(); // N, E, S, W
    const std::string dealer = Dealer().substr(0, 1);
    int first = 0;
    for (int i = 0; i < 4; ++i)
        if (dealer == kCompass[i]) first = i;
    // The deal starts with the dealer and goes clockwise, so for dealer South it reads "S:" and
    // then the hands of S, W, N and E. Tens stay "T", as stored.
    std::string deal = dealer + ":";
    for (int k = 0; k < 4; ++k) {
        if (k) deal += ' ';
        const auto suits = detail::split(compass[(first + k) % 4], ';');
        for (int s = 0; s < 4; ++s) {
            if (s) deal += '.';
            deal += suits[s];
        }
    }
    auto tag = [](const char* name, const std::string& value) {
        return std::string("[") + name + " \"" + value + "\"]\r\n";
    };
    std::string block;
    block += tag("Event", "?");
    block += tag("Site", "?");
    block += tag("Date", "?");
    block += tag("Board", std::to_string(BoardNo));
    block += tag("West", "?");
    block += tag("North", "?");
    block += tag("South", "?");
    block += tag("East", "?");
    block += tag("Dealer", dealer);
    block += tag("Vulnerable", PBNVulnerability());
    block += tag("Deal", deal);
    block += tag("Declarer", "?");
    block += tag("Contract", "?");
    block += tag("Result", "?");
    // The empty line ends the game in PBN, so blocks appended one after another stay apart.
    block += "\r\n";
    out += block;
}

// ---- Duplimate ----

void cHand::SetSeatFromCardNumbers(std::string_view seat, std::string_view text) {
    // Two characters a card, so 26 characters give 13 cards, and further text is ignored. An odd
    // length rounds to the even count by default: 25 characters give 12 cards and 23 also give 12,
    // the last from a single digit.
    const int half = static_cast<int>(std::nearbyint(static_cast<double>(text.size()) / 2.0));
    const int count = half > 13 ? 13 : half;
    std::array<std::string, 4> suits;
    for (int k = 0; k < count; ++k) {
        const std::string pair(text.substr(static_cast<std::size_t>(2 * k), 2));
        const std::string digits = detail::trim(pair);
        // Checked by hand before std::stoi, which would accept a sign or trailing letters and
        // throws its own exception type on other text. The trim above lets " 7" pass as 7.
        bool numeric = !digits.empty();
        for (char c : digits)
            if (c < '0' || c > '9') numeric = false;
        if (!numeric) dz::com::raise(kSource, "Card number in DUP file is not a number (\"" + pair + "\")");
        const int n = std::stoi(digits);
        if (n < 1 || n > 52) dz::com::raise(kSource, "Card number in DUP file is not in the range 1-52");
        // Cards run 1 to 52 by suit from the ace down. Card 14 gives suit 13 / 13 = 1 and rank 0,
        // the ace of hearts; card 52 gives suit 3 and rank 12, the two of clubs.
        const int suit = (n - 1) / 13;
        suits[suit] += kRankOrder[n - 1 - 13 * suit];
    }
    bool updated = false;
    SetHand(seat, suits[0], suits[1], suits[2], suits[3], updated);
}

void cHand::RestoreFromBRI(std::string_view bri) {
    // A record too short for a hand gives an empty text, and so an empty seat, where substr alone
    // would throw.
    auto part = [&](std::size_t from) { return from < bri.size() ? bri.substr(from, 26) : std::string_view(); };
    SetSeatFromCardNumbers("N", part(0));
    SetSeatFromCardNumbers("S", part(52));
    // The third 26-character field in reading order is East's cards. When West is computed this is
    // the third seat's proper hand; otherwise East's cards stand in the West seat only until the
    // step below.
    SetSeatFromCardNumbers("L", part(26));
    if (!calculateWest_) {
        // The record gives East; West is what North, South and East leave.
        holdings_[2] = NormaliseHolding(RemainingCards());
    }
}

// ---- DealMaster ----

std::string cHand::ToDLMFileString() const {
    const std::string board = std::to_string(BoardNo);
    if (!Complete()) dz::com::raise(kSource, "Hand " + board + ": cannot convert partially dealt hands to DLM.");
    // DealMaster seats: North 0, East 1, South 2, West 3.
    std::array<int, 52> owner;
    // Each card starts with the computed seat, and the entered seats then claim theirs. What is
    // left over is the computed hand.
    owner.fill(calculateWest_ ? 3 : 1);
    const int entered[3] = {0, 2, calculateWest_ ? 1 : 3};
    for (int i = 0; i < 3; ++i) {
        const auto suits = detail::split(holdings_[i], ';');
        for (std::size_t s = 0; s < suits.size() && s < 4; ++s)
            for (char c : suits[s]) {
                const char up = detail::upper(std::string(1, c))[0];
                const char* at = up ? std::strchr(kRankOrder, up) : nullptr;
                if (!at) dz::com::raise(kSource, "Board " + board + ": Illegal card in hand");
                // A slot is 13 times the suit plus the rank: the ten of hearts goes to 13 + 4 =
                // 17.
                owner[13 * s + static_cast<std::size_t>(at - kRankOrder)] = entered[i];
            }
    }
    int counts[4] = {0, 0, 0, 0};
    for (int o : owner) ++counts[o];
    // A card held by two seats ends with the later one, which leaves the earlier seat with 12
    // cards and the computed seat with 14, so the counts give it away.
    for (int c : counts)
        if (c != 13) dz::com::raise("chand", "Board " + board + ": Incorrect card counts. ?Duplicate card");
    static const char* letters = "abcdefghijklmnop";
    std::string value;
    int check = BoardNo;
    for (int i = 0; i < 26; ++i) {
        // One letter carries the owners of two cards as 4 * first + second: North then South is 2,
        // "c", and West twice is 15, "p".
        const char letter = letters[4 * owner[2 * i] + owner[2 * i + 1]];
        value += letter;
        check ^= static_cast<unsigned char>(letter);
    }
    // The check value is the board number combined by exclusive or with the 26 letters and then
    // with 1, padded to at least three digits, so 7 is written "007".
    check ^= 1;
    std::string digits = std::to_string(check);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    return value + digits;
}

void cHand::RestoreFromDLM(std::string_view dlmData) {
    const std::string data = detail::lower(dlmData);
    static const std::string letters = "abcdefghijklmnop";
    std::array<int, 26> codes;
    for (std::size_t i = 0; i < 26; ++i) {
        // Only the first 26 characters are read. Each missing one counts as "a", which deals its
        // two cards to North and leaves the judgement to the count check at the end.
        const char c = i < data.size() ? data[i] : 'a';
        const std::size_t p = letters.find(c);
        if (p == std::string::npos || c == '\0') dz::com::raise(kSource, "Illegal card destination code in DLM file");
        codes[i] = static_cast<int>(p);
    }
    std::array<std::string, 4> cards; // two digits a card, in card order
    std::array<int, 4> counts{};
    for (int i = 0; i < 26; ++i) {
        const int seats[2] = {codes[i] / 4, codes[i] % 4};
        for (int k = 0; k < 2; ++k) {
            // Letter i covers cards 2i + 1 and 2i + 2, so the last one covers 51 and 52. Both are
            // written with two digits because SetSeatFromCardNumbers reads fixed pairs.
            cards[seats[k]] += twoDigits(2 * i + 1 + k);
            ++counts[seats[k]];
        }
    }
    SetSeatFromCardNumbers("N", cards[0]);
    SetSeatFromCardNumbers("S", cards[2]);
    SetSeatFromCardNumbers("L", cards[calculateWest_ ? 1 : 3]);
    // SetSeatFromCardNumbers stops at 13 cards, so a longer hand shows only in these counts. The
    // seats are already set when this raises.
    for (int c : counts)
        if (c != 13)
            dz::com::raise(kSource, "Error in card counts on board " + std::to_string(BoardNo) + ". North: " +
                                        std::to_string(counts[0]) + " South: " + std::to_string(counts[2]) +
                                        " East: " + std::to_string(counts[1]) + " West: " + std::to_string(counts[3]));
}

} // namespace cardlowe

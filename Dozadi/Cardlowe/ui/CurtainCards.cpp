/*
 * Lays out and prints a grid of cards, each showing one seat's holding on one board.
 * PrintAllCurtainCards picks the paper's orientation, measures the fonts once into a Measures,
 * then walks the boards and seats, drawing the cut lines when a page begins and handing each
 * card's text rectangle to PrintCurtainCard. Font, colour and position live in the printer object
 * and stay as the last call left them, so every measurement and print depends on the font calls
 * just before it. CurtainCardProblem draws nothing: it lets a caller find a board that cannot be
 * computed before the run begins.
 */
#include "Cardlowe/ui/CurtainCards.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/ui/Globals.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <vector>

using dz::forms::PrinterObject;

namespace cardlowe {

namespace {

constexpr int kRule = 15; // cut lines, twips

// Twips shared by all the cards of a run. SignWidth and LineHeight are maxima taken over the
// printer's own fonts, so they start at 0 and must be measured before the first card.
struct Measures {
    cSize CardSize;
    std::int32_t InsetAcross = 0, InsetDown = 0, Gap = 0;
    double SignWidth = 0;
    double LineHeight = 0;
};

// A change of font always takes effect when another comes in between.
void SetFontName(PrinterObject& p, std::string_view name) {
    p.setFontName("Courier");
    p.setFontName(name);
}

// Goes by way of a size one smaller, the same detour as in SetFontName. CurrentY is read first and
// put back last, so the caller's vertical position survives the change.
void SetFontSize(PrinterObject& p, double size) {
    const double y = p.CurrentY();
    p.setCurrentY(0);
    p.setFontSize(size - 1);
    p.setFontSize(size);
    p.setCurrentY(y);
}

// Half the spare width goes on the left: in a rectangle 2289 wide, text 1089 wide starts 600 in.
// Text wider than the rectangle gives a negative offset and starts left of it.
void PrintCentred(PrinterObject& p, const cRect& r, std::string_view text) {
    if (text.empty()) return;
    p.setCurrentX(r.Left + (r.Width() - p.TextWidth(text)) / 2);
    p.setCurrentY(r.Top);
    p.Print(text, false);
}

void PrintAt(PrinterObject& p, const cRect& r, std::string_view text) {
    if (text.empty()) return;
    p.setCurrentX(r.Left);
    p.setCurrentY(r.Top);
    p.Print(text, false);
}

void VerticalRule(PrinterObject& p, double x, double y1, double y2, double thickness) {
    p.Box(x - thickness / 2, y1, x + thickness / 2, y2, 0, true);
}

void HorizontalRule(PrinterObject& p, double x1, double x2, double y, double thickness) {
    p.Box(x1, y - thickness / 2, x2, y + thickness / 2, 0, true);
}

// rect is a copy, and its Top serves as the running pen position: each line printed moves it down
// by that line's height.
void PrintCurtainCard(PrinterObject& p, const Measures& m, const std::string& boardText,
                      const std::string& seatName, const std::string& holding, cRect rect) {
    p.setFontBold(true);
    SetFontSize(p, 16);
    const std::string title = "Board " + boardText;
    PrintCentred(p, rect, title);
    // The height has to be taken while the 16 point bold font is still set; after the next
    // SetFontSize it would be that of the seat's line.
    rect.Top += static_cast<std::int32_t>(std::lround(p.TextHeight(title)));
    SetFontSize(p, 14);
    PrintCentred(p, rect, seatName);
    rect.Top += static_cast<std::int32_t>(std::lround(p.TextHeight(seatName))) + m.Gap;
    SetFontSize(p, 10);
    p.setFontBold(false);
    const std::vector<std::string> suits = SplitSuits(holding);
    for (int suit = 0; suit < 4; ++suit) {
        // Font and colour are set afresh in each pass, because the pass before ended in black
        // Arial.
        p.setForeColor(SuitColour(suit));
        SetFontName(p, "Symbol");
        SetFontSize(p, 10);
        PrintAt(p, rect, SuitSymbolChar(suit));
        p.setForeColor(0);
        SetFontName(p, "Arial");
        SetFontSize(p, 10);
        // A holding cut into fewer than four parts shows its missing suits as "-", just like an
        // empty suit.
        const std::string ranks =
            suit < static_cast<int>(suits.size()) ? SpacedRanks(suits[static_cast<std::size_t>(suit)]) : "-";
        cRect at = rect;
        // The ranks start at the widest sign's width for every suit, so the four lines align in a
        // column.
        at.Left = rect.Left + static_cast<std::int32_t>(std::lround(m.SignWidth));
        PrintAt(p, at, ranks);
        rect.Top += static_cast<std::int32_t>(std::lround(m.LineHeight));
    }
}

} // namespace

std::int32_t InchesToTwips(double inches) { return static_cast<std::int32_t>(std::lround(inches * 1440)); }

// Integer division drops the part card: 10000 twips over a 2880 card gives 3. A card size of zero
// or less gives 0 instead of a division by zero.
cSize CardsThatFit(const cRect& page, const cSize& card) {
    cSize fit;
    fit.Width = card.Width > 0 ? page.Width() / card.Width : 0;
    fit.Height = card.Height > 0 ? page.Height() / card.Height : 0;
    return fit;
}

// Brings both spellings of the ten to a single T first, by dropping "1" and reading "0" as T, so
// the spacing loop can treat each character as one card: "AKJ10" becomes "AKJT", then "A K J 10".
// A suit given as "-" passes through unchanged.
std::string SpacedRanks(std::string_view suitText) {
    std::string ranks;
    for (char c : suitText) {
        if (c == '1' || c == ' ') continue;
        if (c == '0') c = 'T';
        ranks += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (ranks.empty()) return "-";
    std::string out;
    for (char c : ranks) {
        if (!out.empty()) out += ' ';
        out += c == 'T' ? std::string("10") : std::string(1, c);
    }
    return out;
}

std::string SuitSymbolChar(int suit) {
    // A number outside 0 to 3 gives empty text, which PrintAt skips.
    switch (suit) {
    case 0: return "\u00AA";
    case 1: return "\u00A9";
    case 2: return "\u00A8";
    case 3: return "\u00A7";
    default: return {};
    }
}

std::int32_t SuitColour(int suit) { return suit == 1 || suit == 2 ? 0x800000 : 0; }

std::optional<std::string> CurtainCardProblem(const cHandSet& hands) {
    // The computed hand is asked for only to see whether it raises, and the first failure ends the
    // search. Exceptions of other types pass through to the caller.
    for (const cHand* board : hands.ActiveBoards()) {
        try {
            (void)board->CalculatedHand();
        } catch (const dz::com::Error& e) {
            return "Board " + BoardLabel(board->BoardNo, board->BoxNo) + ": " + e.description();
        }
    }
    return std::nullopt;
}

void PrintAllCurtainCards(const cHandSet& hands, PrinterObject& p) {
    p.setOrientation(dz::forms::vbPRORPortrait);
    Measures m;
    m.CardSize.Width = InchesToTwips(2);
    m.CardSize.Height = InchesToTwips(3);
    m.InsetAcross = m.InsetDown = m.Gap = InchesToTwips(0.2);
    const std::int32_t margin = InchesToTwips(0.3);
    cRect page;
    page.Left = page.Top = margin;
    page.Right = static_cast<std::int32_t>(p.ScaleWidth()) - margin - margin;
    page.Bottom = static_cast<std::int32_t>(p.ScaleHeight()) - margin - margin;

    // Both orientations are counted on the same margins. With a scale of 12240 by 15840 the area
    // is 10944 by 14544: upright holds 3 by 3, turned 5 by 2, so landscape wins with 10 against 9.
    // A tie stays portrait, and the second Rotate then undoes the first.
    cSize fit = CardsThatFit(page, m.CardSize);
    page.Rotate();
    const cSize turned = CardsThatFit(page, m.CardSize);
    if (turned.Width * turned.Height > fit.Width * fit.Height) {
        p.setOrientation(dz::forms::vbPRORLandscape);
        fit = turned;
    } else {
        page.Rotate();
    }
    const std::vector<cHand*> boards = hands.ActiveBoards();
    // Leaves before anything is drawn, so neither NewPage nor EndDoc is reached.
    if (boards.empty() || fit.Width < 1 || fit.Height < 1) return;

    p.setFontBold(false);
    SetFontName(p, "Symbol");
    SetFontSize(p, 10);
    // Measured in the regular 10 point Symbol font that PrintCurtainCard uses for the signs; the
    // added space is the gap before the ranks.
    for (int suit = 0; suit < 4; ++suit) {
        m.SignWidth = std::max(m.SignWidth, p.TextWidth(SuitSymbolChar(suit) + " "));
        m.LineHeight = std::max(m.LineHeight, p.TextHeight(SuitSymbolChar(suit)));
    }
    SetFontName(p, "Arial");
    SetFontSize(p, 10);
    // The taller of the two fonts sets the line step, since sign and ranks share a line.
    m.LineHeight = std::max(m.LineHeight, p.TextHeight("AKQJ1098765432"));

    static const char* const kSeats[] = {"North", "South", "East", "West"};
    const int across = fit.Width, down = fit.Height;
    const int cardW = m.CardSize.Width, cardH = m.CardSize.Height;
    int c = 0, r = 0;
    bool firstPage = true;
    for (const cHand* board : boards) {
        for (const char* seat : kSeats) {
            // Column and row both back at 0 mean a new page. Starting it here, and not after the
            // last card, keeps a run that fills its page exactly from ending on a blank sheet.
            if (c == 0 && r == 0) {
                if (!firstPage) p.NewPage();
                firstPage = false;
                // One rule more than there are cards closes the grid, and the extra kRule of
                // length carries the lines through the far corner.
                for (int j = 0; j <= across; ++j)
                    VerticalRule(p, page.Left + j * cardW, page.Top, page.Top + cardH * down + kRule, kRule);
                for (int k = 0; k <= down; ++k)
                    HorizontalRule(p, page.Left, page.Left + cardW * across + kRule, page.Top + k * cardH, kRule);
            }
            cRect text;
            text.Left = page.Left + cardW * c + m.InsetAcross + kRule;
            text.Right = text.Left + cardW - 2 * m.InsetAcross - kRule;
            text.Top = page.Top + cardH * r + m.InsetDown + kRule;
            text.Bottom = text.Top + cardH - 2 * m.InsetDown - kRule;
            PrintCurtainCard(p, m, BoardLabel(board->BoardNo, board->BoxNo), seat,
                             board->GetHand(std::string_view(seat, 1), false), text);
            // Cards run down a column before moving across. With two down, North and South share
            // one column and East and West the next; a page may end in the middle of a board.
            if (++r == down) {
                r = 0;
                if (++c == across) c = 0;
            }
        }
    }
    p.EndDoc();
}

} // namespace cardlowe

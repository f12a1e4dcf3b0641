// Curtain cards: one 2 by 3 inch card per seat of every board holding a
// card, with the board, the seat and its four suits, in a grid of cut lines,
// as many to a page as fit (the page turned when more fit that way). Drawn
// on the printer object in twips; no window needed.
#pragma once

#include "Cardlowe/model/cHandSet.h"
#include "platform/forms/Printer.h"
#include "shared/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardlowe {

std::int32_t InchesToTwips(double inches);
// Whole cards across and down.
cSize CardsThatFit(const cRect& page, const cSize& card);
// "AKT2" gives "A K 10 2"; an empty suit "-".
std::string SpacedRanks(std::string_view suitText);
// The Symbol font's sign of a suit (0 spades .. 3 clubs) and its colour.
std::string SuitSymbolChar(int suit);
std::int32_t SuitColour(int suit);

// "Board 12: ..." for the first active board whose computed hand cannot be
// had (nothing can be printed for it); nothing when every board can print.
std::optional<std::string> CurtainCardProblem(const cHandSet& hands);
// The whole print run: raises the printer's failure (the document is then
// abandoned) or the board's.
void PrintAllCurtainCards(const cHandSet& hands, dz::forms::PrinterObject& printer);

} // namespace cardlowe

// A pair of players with the pair's own name.
#pragma once

#include "data/cPlayerDetails.h"

#include <memory>
#include <string>

class cPartnership {
public:
    double ParScore = 50;
    std::string KnownAs;
    std::shared_ptr<cPlayerDetails> p1 = std::make_shared<cPlayerDetails>();
    std::shared_ptr<cPlayerDetails> p2 = std::make_shared<cPlayerDetails>();

    // The same players the other way round, with the same name and handicap.
    std::shared_ptr<cPartnership> OtherOrder() const;
    // The pair's display name; TransferSurname writes a shared surname once;
    // Alternate asks for the other order ("" when it would read the same).
    // The manager's build uses KnownAs in format 9 only; the membership
    // server's in every format but 10.
    std::string Name(std::int16_t NameFormat, bool TransferSurname = false, bool Alternate = false) const;
};

// libFuzzer target for the parse of a stored result's contract text: any
// text gives a valid result, one of the special results or a cleared object,
// and its texts and score can always be taken.
#include "Padwick/core/cContractDetails.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    padwick::cContractDetails c;
    padwick::BridgeMateResultData r;
    r.Board = static_cast<std::int16_t>(data[0]);
    r.Contract.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    c.FromResultData(r, (data[0] & 1) != 0);
    if (!c.Complete() && !c.IsEmpty()) std::abort();
    if (c.TricksMade() < -1 || c.TricksMade() > 13) std::abort();
    (void)c.ToString(true);
    (void)c.BrannockFormat();
    (void)c.BmProFormat();
    (void)c.bmProResult();
    (void)c.ScoreForNS();
    return 0;
}

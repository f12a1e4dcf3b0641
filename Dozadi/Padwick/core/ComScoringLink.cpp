/*
 * Reaches a scoring component through COM and presents it as an IScoringLink. CreateBridgeMateLink
 * makes the object, asks it for the link interface and wraps it in an adapter. Each adapter method
 * packs its arguments into Variants, calls a member by name and converts the reply to plain C++
 * types. Members are found by their text at run time, so a misspelt name or a wrong argument order
 * still compiles.
 */
#include "Padwick/core/ComScoringLink.h"

#include "platform/com/Com.h"

namespace padwick {

using namespace dz::com;

const Guid CLSID_BridgeMateLink = Guid::fromString("{9D1D6E1F-BED0-47C4-9B9A-558A229C193E}");
const Guid IID_BridgeMateLink = Guid::fromString("{3B4C9B35-86DB-417F-807B-2337697B17F1}");
const Guid IID_BridgeMateResult = Guid::fromString("{4C6C6554-E1AA-40C8-9C31-9BE3682F0D9F}");
const Guid IID_BridgeMateRound = Guid::fromString("{C7FF0884-5453-4711-B0F9-54BA6738EBF8}");

namespace {

// Copies the properties out one by one, so the returned data no longer depends on the COM object.
BridgeMateResultData resultOf(const Object& r) {
    BridgeMateResultData d;
    d.NSPair = r.get("NSPair").toInt16();
    d.EWPair = r.get("EWPair").toInt16();
    d.Board = r.get("Board").toInt16();
    d.LeadCard = r.get("LeadCard").toString();
    d.Contract = r.get("Contract").toString();
    return d;
}

class ComScoringLink : public IScoringLink {
public:
    explicit ComScoringLink(Object link) : link_(std::move(link)) {}

    std::string Folder() override { return link_.get("Folder").toString(); }
    void SetDatabasePath(const std::string& path) override { link_.let("DatabasePath", Variant(path)); }
    std::int16_t SectionCount() override { return link_.get("SectionCount").toInt16(); }
    std::int16_t SectionTableCount(std::int16_t section) override {
        return link_.get("SectionTableCount", {Variant(section)}).toInt16();
    }
    // A reply that is not an array means no movement and gives an empty list. The array is read
    // from 1 up to and including its upper bound: a bound of 3 yields three rounds, in array
    // order.
    std::vector<RoundRecord> GetTableMovement(std::int16_t section, std::int16_t table) override {
        Variant v = link_.call("GetTableMovement", {Variant(section), Variant(table)});
        std::vector<RoundRecord> out;
        if (!v.isArray()) return out;
        const SafeArray& a = v.array();
        for (std::int32_t i = 1; i <= a.ubound(); ++i) {
            Object round(a.at(i));
            out.push_back(RoundRecord{round.get("Boards").toString(), round.get("NSPair").toInt16(),
                                      round.get("EWPair").toInt16()});
        }
        return out;
    }
    std::int32_t GetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat) override {
        return link_.call("GetPlayerNumber", {Variant(section), Variant(table), Variant(seat)}).toInt32();
    }
    void SetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat,
                         std::int32_t player) override {
        link_.call("SetPlayerNumber", {Variant(section), Variant(table), Variant(seat), Variant(player)});
    }
    // Here round comes before table, while BoardHasResult takes table before round. All are 16-bit
    // integers, so swapped arguments pass unnoticed by the compiler; keep the order below in step
    // with the signature.
    void StoreResult(std::int16_t section, std::int16_t round, std::int16_t table, std::int16_t board,
                     std::int16_t nsPair, std::int16_t ewPair, std::int16_t declarerPair,
                     const std::string& declarerSeat, const std::string& contract, const std::string& result,
                     const std::string& leadCard) override {
        link_.call("StoreResult", {Variant(section), Variant(round), Variant(table), Variant(board), Variant(nsPair),
                                   Variant(ewPair), Variant(declarerPair), Variant(declarerSeat), Variant(contract),
                                   Variant(result), Variant(leadCard)});
    }
    std::optional<BridgeMateResultData> GetResult(std::int16_t section, std::int16_t board, std::int16_t round,
                                                  std::int16_t nsPair, std::int16_t ewPair) override {
        Object r(link_.call("GetResult",
                            {Variant(section), Variant(board), Variant(round), Variant(nsPair), Variant(ewPair)}));
        // Nothing is the component's reply for no result. It must be tested before resultOf reads
        // properties from the object.
        if (r.isNothing()) return std::nullopt;
        return resultOf(r);
    }
    bool BoardHasResult(std::int16_t section, std::int16_t table, std::int16_t round, std::int16_t board) override {
        return link_.call("BoardHasResult", {Variant(section), Variant(table), Variant(round), Variant(board)})
            .toBool();
    }
    std::vector<BridgeMateResultData> GetBoardResults(std::int16_t section, std::int16_t board, std::int16_t nsPair,
                                                      std::int16_t ewPair) override {
        // The reply is a collection object, not an array as in GetTableMovement, so it is walked
        // through Count and Item. Item counts from 1, and Count is read once before the loop.
        // Nothing gives an empty list, the same as a collection with no items.
        Object c(link_.call("GetBoardResults", {Variant(section), Variant(board), Variant(nsPair), Variant(ewPair)}));
        std::vector<BridgeMateResultData> out;
        if (c.isNothing()) return out;
        const std::int32_t n = c.get("Count").toInt32();
        for (std::int32_t i = 1; i <= n; ++i) out.push_back(resultOf(Object(c.call("Item", {Variant(i)}))));
        return out;
    }
    std::int16_t FirstUnscoredRound(std::int16_t section, std::int16_t table, std::int16_t flags) override {
        return link_.call("FirstUnscoredRound", {Variant(section), Variant(table), Variant(flags)}).toInt16();
    }

private:
    // Holds the reference to the component for as long as the adapter lives; every method goes
    // through it.
    Object link_;
};

} // namespace

// Returns null both when the object cannot be created and when it lacks the link interface, so
// callers must test the pointer before use. Only creation is covered by this catch: a COM error
// raised later by an adapter method passes on to that method's caller.
std::shared_ptr<IScoringLink> CreateBridgeMateLink() {
    try {
        Object created = createObjectByClsid(CLSID_BridgeMateLink);
        DispatchRef link = created.ref().query<IDispatch>(IID_BridgeMateLink);
        if (!link) return nullptr;
        return std::make_shared<ComScoringLink>(Object(link));
    } catch (const Error&) {
        return nullptr;
    }
}

} // namespace padwick

/*
 * Serves the link object and the objects it hands out to automation clients. A client creates a
 * link through the class registered in the server module and sets DatabasePath; the first member
 * that needs data then opens the session store, which the link keeps until the path changes. Rows
 * read from the store are copied into result and round objects, so those stay as they were when
 * later results are stored. Before doing its work, most link members ask the table of armed
 * failures, which is shared by all links and guarded by a mutex.
 */
#include "platform/outside/bridgemate/Objects.h"

#include "platform/outside/bridgemate/SessionStore.h"
#include "platform/runtime/Text.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dz::outside::bridgemate {

using namespace dz::com;

namespace {

// No entry stays with a count of zero or less: FailNextCalls erases instead of storing such a
// count, and checkFailure erases an entry when it reaches zero.
struct Failures {
    std::mutex mutex;
    std::map<std::string, std::pair<int, std::string>> armed; // upper-cased member -> count, description
};

// Built on first use and shared by all links. C++ makes the construction itself thread-safe;
// reading or changing the map needs the mutex.
Failures& failures() {
    static Failures f;
    return f;
}

// Raises the failure armed for the member, counting it down.
void checkFailure(const std::string& member) {
    Failures& f = failures();
    std::lock_guard lock(f.mutex);
    // The member's own entry is used before the one for all members, and the throw leaves the
    // other untouched. With Folder armed once and * twice, the first Folder call uses up FOLDER,
    // and the next two checked calls of whatever member use up *.
    for (const std::string& key : {dz::rt::UCase(member), std::string("*")}) {
        auto it = f.armed.find(key);
        if (it == f.armed.end() || it->second.first <= 0) continue;
        // Copied first, because erasing the entry destroys the text it holds.
        const std::string description = it->second.second;
        if (--it->second.first == 0) f.armed.erase(it);
        throw Error(vbObjectError, kLibraryName, description);
    }
}

class BridgeMateResult : public Automation<BridgeMateResult> {
public:
    std::int16_t NSPair = 0, EWPair = 0, Board = 0;
    std::string LeadCard, Contract;
    static const ClassMembers<BridgeMateResult>& members() {
        static const auto m = ClassMembers<BridgeMateResult>("BridgeMateResult", kLibraryName)
                                  .interfaces({Guid::fromString(kResultIid)})
                                  .field("NSPair", 1, &BridgeMateResult::NSPair)
                                  .field("EWPair", 2, &BridgeMateResult::EWPair)
                                  .field("Board", 3, &BridgeMateResult::Board)
                                  .field("LeadCard", 4, &BridgeMateResult::LeadCard)
                                  .field("Contract", 5, &BridgeMateResult::Contract);
        return m;
    }
    // Takes a copy of the stored row, with contract, declarer and result already joined into one
    // text by ContractText.
    explicit BridgeMateResult(const StoredResult& r)
        : Automation(&serverModule().liveObjects()), NSPair(r.NSPair), EWPair(r.EWPair), Board(r.Board),
          LeadCard(r.LeadCard), Contract(r.ContractText()) {}
};

class BridgeMateRound : public Automation<BridgeMateRound> {
public:
    std::int16_t NSPair = -1, EWPair = -1;
    std::string Boards;
    static const ClassMembers<BridgeMateRound>& members() {
        static const auto m = ClassMembers<BridgeMateRound>("BridgeMateRound", kLibraryName)
                                  .interfaces({Guid::fromString(kRoundIid)})
                                  .field("NSPair", 1, &BridgeMateRound::NSPair)
                                  .field("EWPair", 2, &BridgeMateRound::EWPair)
                                  .field("Boards", 3, &BridgeMateRound::Boards);
        return m;
    }
    explicit BridgeMateRound(const StoredRound& r)
        : Automation(&serverModule().liveObjects()), NSPair(r.NSPair), EWPair(r.EWPair), Boards(r.Boards) {}
};

// A collection of results, counted from 1.
class Results : public Automation<Results> {
public:
    std::vector<DispatchRef> items;
    std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
    DispatchRef Item(std::int32_t index) {
        // The test comes before the subtraction: clients count from 1, so Item(1) is items[0], and
        // 0 or Count() + 1 gets Visual Basic's error 9.
        if (index < 1 || index > Count()) throw Error(9, kLibraryName, "Subscript out of range");
        return items[index - 1];
    }
    static const ClassMembers<Results>& members() {
        static const auto m = ClassMembers<Results>("Results", kLibraryName)
                                  .getter("Count", 1, &Results::Count)
                                  .method("Item", 0, &Results::Item);
        return m;
    }
    Results() : Automation(&serverModule().liveObjects()) {}
};

class BridgeMateLink : public Automation<BridgeMateLink> {
public:
    BridgeMateLink() : Automation(&serverModule().liveObjects()) {}

    std::string Folder() {
        checkFailure("Folder");
        return SessionFolder();
    }
    // An armed failure for DatabasePath strikes only the assignment; reading the path does not ask
    // for one.
    std::string DatabasePath() const { return path_; }
    // An armed failure is raised before anything changes, so the old path and store stay in use.
    // Otherwise the old database is closed at once, but the new one is not opened here: a wrong
    // path shows only at the next member that needs the store.
    void SetDatabasePath(std::string path) {
        checkFailure("DatabasePath");
        store_.reset();
        path_ = std::move(path);
    }
    std::int16_t SectionCount() {
        checkFailure("SectionCount");
        return store().SectionCount();
    }
    std::int16_t SectionTableCount(std::int16_t section) {
        checkFailure("SectionTableCount");
        return store().SectionTableCount(section);
    }
    Variant GetTableMovement(std::int16_t section, std::int16_t table) {
        checkFailure("GetTableMovement");
        const auto rounds = store().TableMovement(section, table);
        // The array starts at 1, so the element at n is the table's nth round, taken from rounds[n
        // - 1].
        SafeArray a = SafeArray::vector(VT_DISPATCH, 1, static_cast<std::int32_t>(rounds.size()));
        for (std::size_t i = 0; i < rounds.size(); ++i)
            a.set(static_cast<std::int32_t>(i + 1), Variant(DispatchRef(makeObject<BridgeMateRound>(rounds[i]))));
        return Variant(std::move(a));
    }
    // The seat is upper-cased here and in SetPlayerNumber alike, because the store compares seats
    // exactly; "n" and "N" so reach the same row.
    std::int32_t GetPlayerNumber(std::int16_t section, std::int16_t table, std::string seat) {
        checkFailure("GetPlayerNumber");
        return store().PlayerNumber(section, table, dz::rt::UCase(seat));
    }
    void SetPlayerNumber(std::int16_t section, std::int16_t table, std::string seat, std::int32_t player) {
        checkFailure("SetPlayerNumber");
        store().SetPlayerNumber(section, table, dz::rt::UCase(seat), player);
    }
    void StoreResult(std::int16_t section, std::int16_t round, std::int16_t table, std::int16_t board,
                     std::int16_t ns, std::int16_t ew, std::int16_t declarerPair, std::string declarer,
                     std::string contract, std::string result, std::string lead) {
        checkFailure("StoreResult");
        // StoredResult is filled by position, so this order must stay in step with the order of
        // its fields.
        store().StoreResult(
            StoredResult{section, round, table, board, ns, ew, declarerPair, declarer, contract, result, lead});
    }
    DispatchRef GetResult(std::int16_t section, std::int16_t board, std::int16_t round, std::int16_t ns,
                          std::int16_t ew) {
        checkFailure("GetResult");
        auto r = store().Result(section, board, round, ns, ew);
        // No such result is an ordinary answer, given as an empty reference and not as an error.
        if (!r) return DispatchRef();
        return DispatchRef(makeObject<BridgeMateResult>(*r));
    }
    bool BoardHasResult(std::int16_t section, std::int16_t table, std::int16_t round, std::int16_t board) {
        checkFailure("BoardHasResult");
        return store().BoardHasResult(section, table, round, board);
    }
    // The pairs ns and ew name the result to leave out, not the one to find: the answer is the
    // board's other results, in the order stored, or an empty collection.
    DispatchRef GetBoardResults(std::int16_t section, std::int16_t board, std::int16_t ns, std::int16_t ew) {
        checkFailure("GetBoardResults");
        auto results = makeObject<Results>();
        for (const StoredResult& r : store().BoardResults(section, board, ns, ew))
            results->items.push_back(DispatchRef(makeObject<BridgeMateResult>(r)));
        return DispatchRef(results);
    }
    std::int16_t FirstUnscoredRound(std::int16_t section, std::int16_t table, std::int16_t flags) {
        checkFailure("FirstUnscoredRound");
        return store().FirstUnscoredRound(section, table);
    }
    // Clients see this as FailNextCalls. It must not take that name in the class, where it would
    // hide the free function called here. It asks for no armed failure, so a client can still
    // disarm everything while * is armed.
    void FailNext(std::string member, std::int32_t count, std::string description) {
        FailNextCalls(member, count, description);
    }

    static const ClassMembers<BridgeMateLink>& members() {
        static const auto m = ClassMembers<BridgeMateLink>("BridgeMateLink", kLibraryName)
                                  .interfaces({Guid::fromString(kLinkIid)})
                                  .getter("Folder", 1, &BridgeMateLink::Folder)
                                  .getter("DatabasePath", 2, &BridgeMateLink::DatabasePath)
                                  .letter("DatabasePath", 2, &BridgeMateLink::SetDatabasePath)
                                  .getter("SectionCount", 3, &BridgeMateLink::SectionCount)
                                  .getter("SectionTableCount", 4, &BridgeMateLink::SectionTableCount)
                                  .method("GetTableMovement", 5, &BridgeMateLink::GetTableMovement)
                                  .method("GetPlayerNumber", 6, &BridgeMateLink::GetPlayerNumber)
                                  .method("SetPlayerNumber", 7, &BridgeMateLink::SetPlayerNumber)
                                  .method("StoreResult", 8, &BridgeMateLink::StoreResult)
                                  .method("GetResult", 9, &BridgeMateLink::GetResult)
                                  .method("BoardHasResult", 10, &BridgeMateLink::BoardHasResult)
                                  .method("GetBoardResults", 11, &BridgeMateLink::GetBoardResults)
                                  .method("FirstUnscoredRound", 12, &BridgeMateLink::FirstUnscoredRound)
                                  .method("FailNextCalls", 100, &BridgeMateLink::FailNext);
        return m;
    }

private:
    // Opens the database on first need and keeps it for later calls. If opening throws, store_
    // stays empty, so the next call tries again; with no path set the call fails before touching a
    // file.
    SessionStore& store() {
        if (path_.empty()) throw Error(vbObjectError, kLibraryName, "No session database chosen");
        if (!store_) store_ = std::make_unique<SessionStore>(path_);
        return *store_;
    }
    std::string path_;
    std::unique_ptr<SessionStore> store_;
};

} // namespace

void FailNextCalls(const std::string& member, int count, const std::string& description) {
    Failures& f = failures();
    std::lock_guard lock(f.mutex);
    if (member.empty()) {
        f.armed.clear();
        return;
    }
    const std::string key = member == "*" ? member : dz::rt::UCase(member);
    // Arming a member again replaces its count and description and does not add to them; a count
    // of 0 or less disarms just that member.
    if (count <= 0) f.armed.erase(key);
    else f.armed[key] = {count, description};
}

// Each link has its own path and store, so two clients can work on different sessions.
DispatchRef createBridgeMateLink() { return DispatchRef(makeObject<BridgeMateLink>()); }

ServerModule& serverModule() {
    // The lambda finishes the registration before any caller gets the module, so the class and the
    // type library are in place from the first use. Nothing in it may create a link, since the
    // link's constructor asks for this same module.
    static ServerModule m = [] {
        ServerModule s(kLibraryName, reinterpret_cast<const void*>(&createBridgeMateLink));
        s.addClass({Guid::fromString(kLinkClsid), kLinkProgId, "BridgeMateLink", &createBridgeMateLink});
        s.setTypeLib({Guid::fromString(kTypeLibId),
                      kLibraryName,
                      1,
                      0,
                      0,
                      {{Guid::fromString(kLinkIid), "IBridgeMateLink"},
                       {Guid::fromString(kResultIid), "IBridgeMateResult"},
                       {Guid::fromString(kRoundIid), "IBridgeMateRound"}}});
        return s;
    }();
    return m;
}

} // namespace dz::outside::bridgemate

// cDatabase: names compared without regard to case in every script, and the
// name-uniqueness flags of the active members.
#include "data/cDatabase.h"

#include "data/src/DataInternal.h"
#include "platform/runtime/CaseFold.h"

#include <algorithm>
#include <cctype>

using dz::com::Variant;
using namespace dataimpl;

std::string cDatabase::NameIs(std::string_view Column, std::string_view Name, std::vector<Variant>& Parameters) {
    const std::string value = SQLText(Name);
    const std::string column(Column);
    if (dz::rt::isAscii(value)) {
        // Nothing beyond ASCII folds to an ASCII letter: the equals of an
        // ASCII name are its ASCII case variants, which NOCASE alone finds,
        // with no second comparison of each row in the fold.
        Parameters.emplace_back(value);
        return "(" + column + " = ? Collate NoCase)";
    }
    // The ASCII beginning, then a character beyond ASCII (a byte from
    // 0x80 up): in NOCASE order from the beginning lowered and that byte,
    // to the beginning with its last character one higher.
    std::size_t n = 0;
    while (n < value.size() && static_cast<unsigned char>(value[n]) < 0x80) ++n;
    std::string beginning = value.substr(0, n);
    for (auto& c : beginning)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string bounds = column + " >= ? Collate NoCase";
    Parameters.emplace_back(beginning + '\x80');
    if (n > 0) {
        beginning.back() = static_cast<char>(beginning.back() + 1);
        bounds += " And " + column + " < ? Collate NoCase";
        Parameters.emplace_back(beginning);
    }
    Parameters.emplace_back(value);
    return "(" + bounds + " And " + column + " = ? Collate FoldCase)";
}

namespace {

// The flag two neighbours of one first name give each other, from their
// surnames' folded forms: 2 for surnames of one initial (their first
// characters, not bytes), 1 for the same surname (or both without one), else 3.
int surnameFlag(const std::string& last, const std::string& otherLast) {
    if (!last.empty() && !otherLast.empty() && dz::rt::firstFolded(last) == dz::rt::firstFolded(otherLast))
        return last == otherLast ? 1 : 2;
    if (last.empty() && otherLast.empty()) return 1;
    return 3;
}

struct FlagRow {
    std::int32_t number = 0;
    std::string first, last; // folded (dz::rt::foldCase), escapes undone
    int flag = 0;            // as stored
};

// Whether one stored text sorts before another in the database's case-blind
// order (ASCII letters folded to lower case, then byte order).
bool nocaseLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
        const auto y = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

FlagRow flagRow(const RecordsetPtr& rs) {
    FlagRow r;
    r.number = cDatabase::GetNumericField(rs, "MembershipNumber", 0);
    r.first = dz::rt::foldCase(cDatabase::GetTextField(rs, "FirstName", false, ""));
    r.last = dz::rt::foldCase(cDatabase::GetTextField(rs, "LastName", false, ""));
    r.flag = cDatabase::GetNumericField(rs, "UniquenessFlag", 0);
    return r;
}

} // namespace

void cDatabase::writeUniquenessFlag(std::int32_t MembershipNumber, int Flag) {
    connection().Execute("Update Members Set UniquenessFlag = ? Where MembershipNumber = ?",
                         {Variant(static_cast<std::int32_t>(Flag)), Variant(MembershipNumber)});
}

void cDatabase::SetNameUniquenessFlags(std::string_view OnlyForFirstName) {
    DatabaseLevel level(*this);
    // Names compare and sort without regard to case in any script, whatever
    // collation the file's columns were made with, so that equal names are
    // neighbours, and names of one first character too.
    std::string sql = "Select MembershipNumber, FirstName, LastName, UniquenessFlag From Members Where Active <> 0 ";
    std::vector<Variant> parameters;
    if (!OnlyForFirstName.empty()) sql += " And " + NameIs("FirstName", OnlyForFirstName, parameters) + " ";
    sql += "Order By FirstName Collate FoldCase, LastName Collate FoldCase, MiddleInitials Collate FoldCase";
    std::vector<FlagRow> rows;
    {
        auto rs = OpenRecordset(sql, parameters);
        for (; !rs->Eof(); rs->MoveNext()) rows.push_back(flagRow(rs));
        rs->Close();
    }
    // A member's flag is the lower of the two its neighbours give it.
    std::vector<int> wanted(rows.size(), 4);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const int pair = rows[i].first != rows[i - 1].first ? 4 : surnameFlag(rows[i].last, rows[i - 1].last);
        wanted[i] = std::min(wanted[i], pair);
        wanted[i - 1] = std::min(wanted[i - 1], pair);
    }
    // All the flags of one pass are written together, and only those that change.
    OwnTransaction transaction(connection());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].flag != wanted[i]) writeUniquenessFlag(rows[i].number, wanted[i]);
    transaction.commit();
}

void cDatabase::SetNameUniquenessFlagsAround(std::string_view FirstName, std::string_view LastName) {
    DatabaseLevel level(*this);
    // Members without a first name sit beside those whose first name is Null,
    // and a Null surname beside the empty ones, where the look-ups below do not
    // reach: those names take the whole pass (of all, or of the first name).
    if (dz::rt::Trim(FirstName).empty()) {
        SetNameUniquenessFlags("");
        return;
    }
    // The nearest rows are found in the file's name index, whose NOCASE order
    // folds ASCII alone. The equals of an ASCII name in the fold of names are
    // exactly those NOCASE finds, and any text compares with an ASCII text
    // alike in both orders: so the rows of an ASCII name, and the nearest
    // rows on either side when their surnames are ASCII too, are those of
    // the fold. Other names take the pass of their first name.
    if (!dz::rt::isAscii(SQLText(FirstName)) || !dz::rt::isAscii(SQLText(LastName))) {
        SetNameUniquenessFlags(FirstName);
        return;
    }
    // One query reads all that the name's place decides, each part marked:
    // 0 a member of the first name without a surname (Null), 1 the members of
    // the name's surname, 2 and 3 the two nearest below and above it.
    static const std::string around = [] {
        const std::string part = ", MembershipNumber, FirstName, LastName, UniquenessFlag From Members Where "
                                 "Active <> 0 And FirstName = ?1 Collate NoCase And LastName ";
        return "Select * From (Select 0 As Part" + part + "Is Null Limit 1) Union All " +
               "Select * From (Select 1" + part + "= ?2 Collate NoCase) Union All " +
               "Select * From (Select 2" + part +
               "< ?2 Collate NoCase Order By LastName Collate NoCase Desc Limit 2) Union All " +
               "Select * From (Select 3" + part + "> ?2 Collate NoCase Order By LastName Collate NoCase Limit 2)";
    }();
    std::vector<FlagRow> block, below, above;
    // The surnames of the rows on either side as stored, which is what the
    // database's order compares.
    std::vector<std::string> belowStored, aboveStored;
    {
        auto rs = OpenRecordset(around, {Variant(SQLText(FirstName)), Variant(SQLText(LastName))});
        for (; !rs->Eof(); rs->MoveNext()) {
            const std::int32_t part = GetNumericField(rs, "Part", -1);
            if (part == 0) {
                rs->Close();
                SetNameUniquenessFlags(FirstName);
                return;
            }
            if (part == 1) {
                block.push_back(flagRow(rs));
                continue;
            }
            (part == 2 ? below : above).push_back(flagRow(rs));
            (part == 2 ? belowStored : aboveStored).push_back(rs->value("LastName").toString());
        }
        rs->Close();
    }
    // The nearest first on either side, whatever order the parts come in.
    if (below.size() == 2 && nocaseLess(belowStored[0], belowStored[1])) {
        std::swap(below[0], below[1]);
        std::swap(belowStored[0], belowStored[1]);
    }
    if (above.size() == 2 && nocaseLess(aboveStored[1], aboveStored[0])) {
        std::swap(above[0], above[1]);
        std::swap(aboveStored[0], aboveStored[1]);
    }
    if ((!belowStored.empty() && !dz::rt::isAscii(belowStored[0])) ||
        (!aboveStored.empty() && !dz::rt::isAscii(aboveStored[0]))) {
        SetNameUniquenessFlags(FirstName);
        return;
    }
    using Side = const std::string*;
    auto alone = [](Side before, const std::string& last, Side after) {
        int flag = 4;
        if (before) flag = std::min(flag, surnameFlag(last, *before));
        if (after) flag = std::min(flag, surnameFlag(last, *after));
        return flag;
    };
    // Whether the nearest rows on one side are a surname of one member.
    auto lone = [](const std::vector<FlagRow>& side) {
        return !side.empty() && !(side.size() == 2 && side[1].last == side[0].last);
    };
    std::vector<std::pair<std::int32_t, int>> writes;
    auto want = [&](const FlagRow& row, int flag) {
        if (row.flag != flag) writes.emplace_back(row.number, flag);
    };
    const Side ownSide = block.empty() ? nullptr : &block[0].last;
    const Side nearestBelow = below.empty() ? nullptr : &below[0].last;
    const Side nearestAbove = above.empty() ? nullptr : &above[0].last;
    if (block.size() == 1) want(block[0], alone(nearestBelow, block[0].last, nearestAbove));
    else
        for (const auto& row : block) want(row, 1);
    if (lone(below))
        want(below[0], alone(below.size() == 2 ? &below[1].last : nullptr, below[0].last,
                             ownSide ? ownSide : nearestAbove));
    if (lone(above))
        want(above[0], alone(ownSide ? ownSide : nearestBelow, above[0].last,
                             above.size() == 2 ? &above[1].last : nullptr));
    if (writes.empty()) return;
    OwnTransaction transaction(connection());
    for (const auto& [number, flag] : writes) writeUniquenessFlag(number, flag);
    transaction.commit();
}

/*
 * Keeps an ordered list of texts that can be filled by splitting one text at delimiters and turned
 * back into one text by joining. Both split routines clear the list, cut items off the front of a
 * working copy, and pass each through addSplitItem, which applies the rules for empty items. Items
 * carry their own case flag, so the methods that add or copy items stamp the list's flag on them.
 * Indexes outside the list are tolerated: reads give an empty text and changes do nothing.
 */
#include "Kitterby/core/QelStringList.h"

#include <cstring>
#include <string>

namespace kitterby {

void QelStringList::Add(const char* text) {
    QelString item(text ? text : "");
    item.CaseSensitive = CaseSensitive;
    items_.push_back(std::move(item));
}

// One item found by a split. With DropOuterEmpty an empty item is held back
// until a non-empty one follows, so that empty items at either end are dropped.
void QelStringList::addSplitItem(const std::string& item, int options, int& heldBack) {
    if (item.empty()) {
        if (options & DropEmpty) {
        } else if (options & DropOuterEmpty) {
            if (Count() > 0)
                ++heldBack;
        } else {
            Add("");
        }
    } else {
        for (; heldBack > 0; --heldBack)
            Add("");
        Add(item.c_str());
    }
}

QelString QelStringList::Get(int index) const {
    if (index < 0 || index >= Count())
        return QelString();
    return items_[static_cast<std::size_t>(index)];
}

void QelStringList::Set(int index, const char* text) {
    if (index < 0 || index >= Count())
        return;
    items_[static_cast<std::size_t>(index)].Assign(text ? text : "");
}

void QelStringList::RemoveAt(int index) {
    if (index < 0 || index >= Count())
        return;
    items_.erase(items_.begin() + index);
}

// The copies are built aside and moved in last, so assigning a list to itself works. Items take
// this list's case flag, not the source's.
void QelStringList::Assign(const QelStringList& other) {
    std::vector<QelString> copy;
    for (const auto& item : other.items_) {
        QelString s(item.View());
        s.CaseSensitive = CaseSensitive;
        copy.push_back(std::move(s));
    }
    items_ = std::move(copy);
}

// Existing items hold their own copy of the flag; changing only the list's field would leave them
// comparing the old way.
void QelStringList::SetCaseSensitivity(int flag) {
    CaseSensitive = flag;
    for (auto& item : items_)
        item.CaseSensitive = flag;
}

// Returns the first match or -1. The exact argument alone decides on case, so a copy of each item
// gets its flag overridden and the list stays untouched.
int QelStringList::IndexOf(const char* text, bool exact) const {
    for (int i = 0; i < Count(); ++i) {
        QelString probe = items_[static_cast<std::size_t>(i)];
        probe.CaseSensitive = exact ? 1 : 0;
        if (probe.Equals(text ? text : ""))
            return i;
    }
    return -1;
}

namespace {

// Turns CR LF pairs and lone CRs into a single LF: "a\r\nb\rc" becomes "a\nb\nc".
std::string normaliseLines(std::string t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < t.size() && t[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

std::string trimmed(const std::string& s) {
    QelString q(s);
    q.Trim();
    return q.Str();
}

} // namespace

int QelStringList::Split(const char* text, char delimiter, int options, const char* quotes) {
    // -1 asks for the default and must be replaced before any flag test, since it has every bit
    // set.
    if (options == -1)
        options = delimiter == '\n' ? 5 : 0;
    char d[2] = {delimiter, 0};
    return Split(text, d, options, quotes);
}

int QelStringList::Split(const char* text, const char* delimiter, int options, const char* quotes) {
    if (options == -1)
        options = 0;
    Clear();
    std::string t = text ? text : "";
    std::string delim = delimiter ? delimiter : "";
    // Without a delimiter the whole text becomes one item, even an empty one unless DropOuterEmpty
    // is set.
    if (delim.empty()) {
        if (t.empty() && (options & DropOuterEmpty))
            return 0;
        Add(t.c_str());
        return 1;
    }
    if (options & NormaliseLines)
        t = normaliseLines(t);
    std::string q = quotes ? quotes : "";
    int heldBack = 0;
    // A delimiter at the very end adds no empty item, because nothing remains to loop on: "a,,b,"
    // at "," gives "a", "" and "b".
    while (!t.empty()) {
        std::size_t end = t.size();
        if (q.empty()) {
            std::size_t f = t.find(delim);
            if (f != std::string::npos)
                end = f;
        } else {
            char open = 0;
            for (std::size_t i = 0; i < t.size(); ++i) {
                // Inside quotes only the same quote character ends the quoted run, and delimiters
                // are passed over. Quotes stay in the item: a,'b,c',d gives a, 'b,c' and d. An
                // unclosed quote takes the rest of the text.
                if (open) {
                    if (t[i] == open)
                        open = 0;
                    continue;
                }
                if (t.compare(i, delim.size(), delim) == 0) {
                    end = i;
                    break;
                }
                if (q.find(t[i]) != std::string::npos)
                    open = t[i];
            }
        }
        std::string item = t.substr(0, end);
        // Trimming comes before addSplitItem so that an item of only white space counts as empty
        // there.
        if (options & TrimItems)
            item = trimmed(item);
        addSplitItem(item, options, heldBack);
        std::size_t remove = end + (end < t.size() ? delim.size() : 0);
        t.erase(0, std::min(remove, t.size()));
    }
    return Count();
}

int QelStringList::SplitAny(const char* text, const QelStringList& delimiters, int options,
                            const char* quotes) {
    if (options == -1)
        options = 0;
    // Delimiters are copied before Clear, so this list may itself be the delimiter list. Empty
    // ones are dropped, as they would match everywhere without consuming text.
    std::vector<std::string> delims;
    for (int i = 0; i < delimiters.Count(); ++i) {
        std::string d = delimiters.Get(i).Str();
        if (!d.empty())
            delims.push_back(d);
    }
    Clear();
    std::string t = text ? text : "";
    if (delims.empty()) {
        if (t.empty() && (options & DropOuterEmpty))
            return 0;
        Add(t.c_str());
        return 1;
    }
    std::string q = quotes ? quotes : "";
    int heldBack = 0;
    while (!t.empty()) {
        std::size_t end = 65535;
        std::size_t dlen = 0;
        if (q.empty()) {
            for (const auto& d : delims) {
                std::size_t f = t.find(d);
                // The earliest match wins; at equal positions the strict comparison keeps the
                // delimiter listed first. With "--" before "-", "a--b" gives "a" and "b"; in the
                // reverse order an empty item appears between them.
                if (f != std::string::npos && f < end) {
                    end = f;
                    dlen = d.size();
                }
            }
        } else {
            char open = 0;
            bool found = false;
            for (std::size_t i = 0; i < t.size() && !found; ++i) {
                if (open) {
                    if (t[i] == open)
                        open = 0;
                    continue;
                }
                for (const auto& d : delims) {
                    if (t.compare(i, d.size(), d) == 0) {
                        end = i;
                        dlen = d.size();
                        found = true;
                        break;
                    }
                }
                if (!found && q.find(t[i]) != std::string::npos)
                    open = t[i];
            }
        }
        if (end > t.size())
            end = t.size();
        std::string item = t.substr(0, end);
        addSplitItem(item, options, heldBack);
        t.erase(0, std::min(end + dlen, t.size()));
    }
    return Count();
}

QelString QelStringList::Join(const char* separator, int options) const {
    if (options == -1)
        options = 0;
    std::string sep = separator ? separator : "";
    std::string out;
    for (const auto& item : items_) {
        if ((options & SkipEmpty) && item.Length() == 0)
            continue;
        out += item.Str();
        out += sep;
    }
    // Each joined item was followed by a separator, so the last one is cut off here. "a", "" and
    // "b" with "," give "a,,b", or "a,b" with SkipEmpty. The size test keeps an empty result from
    // being cut.
    if (!(options & KeepLastSeparator) && out.size() >= sep.size())
        out.erase(out.size() - sep.size());
    QelString r(out);
    r.CaseSensitive = CaseSensitive;
    return r;
}

int QelStringList::RemoveEmpty() {
    int removed = 0;
    // The index advances only when an item is kept, because erasing moves the next item into the
    // same position.
    for (std::size_t i = 0; i < items_.size();) {
        if (items_[i].Length() == 0) {
            items_.erase(items_.begin() + static_cast<long>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace kitterby

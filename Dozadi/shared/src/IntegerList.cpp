/*
 * Keeps a set of 16-bit integers in one vector, in ascending order and without duplicates. Text
 * such as "3-5&8" is parsed into it, and it can be written back either item by item or as ranges.
 * Insertion goes through Add, which finds the place by binary search; lookups, neighbours and the
 * largest and smallest item depend on that order. Code that writes to the vector directly must
 * keep it sorted and unique.
 */
#include "shared/IntegerList.h"

#include <algorithm>

#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

using dz::rt::Trim;

void cIntegerList::Clear() { items_.clear(); }

// Takes a number off the front of text and leaves the trimmed remainder there for the caller to
// inspect. Blanks may stand before and after the minus sign; without digits the result is 0.
std::int16_t cIntegerList::ParseLeadingInteger(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
        while (i < text.size() && text[i] == ' ') ++i;
    }
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // stop growing once past the 16-bit range: the overflow is raised below
        if (v <= 32768) v = v * 10 + (text[i] - '0');
        ++i;
    }
    // The sign is applied before the range check, so -32768 is accepted while 32768 overflows.
    if (negative) v = -v;
    const std::int16_t n = dz::rt::checked16(v);
    text = Trim(std::string_view(text).substr(i));
    return n;
}

// Replaces the list with the numbers and ranges in the text; ampersands and commas both separate.
// "3-5&8" gives 3, 4, 5 and 8.
void cIntegerList::SetTo(std::string_view initString) {
    Clear();
    std::string text(initString);
    std::replace(text.begin(), text.end(), '&', ',');
    // Blank text must stop here, since parsing an empty part would add a 0.
    if (Trim(text).empty()) return;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::int16_t a = ParseLeadingInteger(part);
        std::int16_t b = a;
        // A minus sign left after the first number marks a range. From "-3--1" the first parse
        // takes -3 and leaves "--1"; dropping one sign leaves -1 as the other end.
        if (!part.empty() && part[0] == '-') {
            part.erase(0, 1);
            b = ParseLeadingInteger(part);
        }
        AddAllIntegersBetween(a, b);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void cIntegerList::MergeIn(const cIntegerList& another) {
    // Merging a list into itself is harmless to the loop: each value is found present, so nothing
    // is inserted while iterating.
    for (std::int16_t v : another.items_) Add(v);
}

std::int16_t cIntegerList::Item(std::int16_t index) const {
    // The index counts from 1 up to Count(); anything else raises the subscript error.
    if (index < 1 || index > Count()) dz::rt::raiseRuntime(dz::rt::errSubscriptOutOfRange);
    return items_[static_cast<std::size_t>(index - 1)];
}

std::int16_t cIntegerList::NextAfter(std::int16_t seed) const {
    // Finds the first item strictly greater than the seed, which need not be in the list. With 2
    // and 5, seed 2 gives 5 and seed 5 gives 0, meaning no further item.
    auto it = std::upper_bound(items_.begin(), items_.end(), seed);
    return it == items_.end() ? 0 : *it;
}

void cIntegerList::Add(std::int16_t intValue) {
    // The position found is either the equal item, which makes the call a no-op, or the place
    // where insertion keeps the order.
    auto it = std::lower_bound(items_.begin(), items_.end(), intValue);
    if (it != items_.end() && *it == intValue) return;
    items_.insert(it, intValue);
}

void cIntegerList::Remove(std::int16_t notNeeded) {
    auto it = std::lower_bound(items_.begin(), items_.end(), notNeeded);
    if (it != items_.end() && *it == notNeeded) items_.erase(it);
}

bool cIntegerList::Contains(std::int16_t intValue) const {
    return std::binary_search(items_.begin(), items_.end(), intValue);
}

bool cIntegerList::Overlaps(const cIntegerList& another) const {
    for (std::int16_t v : another.items_)
        if (Contains(v)) return true;
    return false;
}

std::string cIntegerList::ToString() const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The separator is one that SetTo accepts, so the text can be read back.
        if (i) out += '&';
        out += std::to_string(items_[i]);
    }
    return out;
}

// Negative items are written like any other ("-3--1, 2"), and SetTo reads that
// text back to the same list.
std::string cIntegerList::ToPrettyString() const {
    std::string out;
    std::size_t i = 0;
    // Each pass covers one run of consecutive values, from i to j: 1, 2, 3, 7 gives "1-3, 7", and
    // a pair is also written as a range.
    while (i < items_.size()) {
        std::size_t j = i;
        while (j + 1 < items_.size() && items_[j + 1] == items_[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(items_[i]);
        if (j > i) out += "-" + std::to_string(items_[j]);
        i = j + 1;
    }
    return out;
}

std::unique_ptr<cIntegerList> cIntegerList::Clone() const {
    auto copy = std::make_unique<cIntegerList>();
    copy->items_ = items_;
    return copy;
}

std::unique_ptr<cIntegerList> cIntegerList::AllItemsUpTo(std::int16_t maxValue) const {
    auto copy = std::make_unique<cIntegerList>();
    // Copying in order from a sorted list keeps the copy sorted, so Add is not needed.
    for (std::int16_t v : items_)
        if (v <= maxValue) copy->items_.push_back(v);
    return copy;
}

std::int16_t cIntegerList::NearestTo(std::int16_t sought) const {
    if (items_.empty()) return 0;
    std::int16_t best = items_.front();
    // Widened because a difference of up to 65535, once squared, does not fit in 32 bits.
    long long bestDistance = (long long)(best - sought) * (best - sought);
    for (std::int16_t v : items_) {
        long long d = (long long)(v - sought) * (v - sought);
        // The strict comparison lets the smaller item win a tie: sought 4 among 2 and 6 gives 2.
        if (d < bestDistance) {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

// Adds 1 to n to what is already there without clearing it; n below 1 adds nothing.
void cIntegerList::SetToAllIntegersUpTo(std::int16_t n) {
    for (int v = n; v >= 1; --v) Add(static_cast<std::int16_t>(v));
}

void cIntegerList::AddAllIntegersBetween(std::int16_t firstVal, std::int16_t lastVal) {
    // The ends may come in either order. The counter is an int so that a range ending at 32767 can
    // step past it and stop.
    int lo = std::min(firstVal, lastVal), hi = std::max(firstVal, lastVal);
    for (int v = lo; v <= hi; ++v) Add(static_cast<std::int16_t>(v));
}

// An empty list gives -1, whereas Smallest lets the caller choose the value for that case.
std::int16_t cIntegerList::Largest() const { return items_.empty() ? -1 : items_.back(); }

std::int16_t cIntegerList::Smallest(std::int16_t defaultIfEmpty) const {
    return items_.empty() ? defaultIfEmpty : items_.front();
}

bool cIntegerList::IsContiguous() const {
    // Neighbours differing by exactly one suffice because the items are sorted; an empty or
    // one-item list passes.
    for (std::size_t i = 1; i < items_.size(); ++i)
        if (items_[i] != items_[i - 1] + 1) return false;
    return true;
}

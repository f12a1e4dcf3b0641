// cIntegerList: an ordered set of 16-bit integers that is set from, and shown
// as, a range text such as "1-3, 5, 7-9" (boards, rounds, competition types,
// certificate colours).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class cIntegerList {
public:
    cIntegerList() = default;

    void Clear();
    // Empties the list, then adds what the range text names: parts separated
    // by "," (or "&"), each a number or two numbers joined by "-", in either
    // order. A number outside the 16-bit range raises the overflow error (6);
    // the parts before it stay added.
    void SetTo(std::string_view initString);
    void MergeIn(const cIntegerList& another);
    bool IsEmpty() const { return items_.empty(); }
    std::int16_t Count() const { return static_cast<std::int16_t>(items_.size()); }
    // The item at a place from 1 in ascending order; raises the subscript
    // error (9) outside 1 to Count.
    std::int16_t Item(std::int16_t index) const;
    // The smallest item greater than seed; 0 when there is none.
    std::int16_t NextAfter(std::int16_t seed) const;
    void Add(std::int16_t intValue);
    void Remove(std::int16_t notNeeded);
    bool Contains(std::int16_t intValue) const;
    bool Overlaps(const cIntegerList& another) const;
    // Items joined by "&" ("1&2&3&5").
    std::string ToString() const;
    // The range text ("1-3, 5, 7-9").
    std::string ToPrettyString() const;
    std::unique_ptr<cIntegerList> Clone() const;
    std::unique_ptr<cIntegerList> AllItemsUpTo(std::int16_t maxValue) const;
    // The nearest item (the smaller of two equally near); 0 when empty.
    std::int16_t NearestTo(std::int16_t sought) const;
    // Adds n, n-1, ... 1 to what the list holds.
    void SetToAllIntegersUpTo(std::int16_t n);
    void AddAllIntegersBetween(std::int16_t firstVal, std::int16_t lastVal);
    // The last item; -1 when empty.
    std::int16_t Largest() const;
    std::int16_t Smallest(std::int16_t defaultIfEmpty) const;
    bool IsContiguous() const;

    const std::vector<std::int16_t>& items() const { return items_; }

private:
    static std::int16_t ParseLeadingInteger(std::string& text);
    std::vector<std::int16_t> items_;
};

// The installer's ordered list of texts: numbered variables, alternative
// folders, the parts of a record's text split at delimiters.
#pragma once

#include "Kitterby/core/QelString.h"

#include <vector>

namespace kitterby {

// Owns its texts as QelString values in a vector, so positions run from 0 to Count() - 1 and shift
// down when an item is removed. DeregisterFileType shows the usual path: Split cuts a command line
// into items, Get takes the first, and IndexOf looks it up in another list whose case rule was set
// beforehand.
class QelStringList {
public:
    // Split options.
    enum { DropOuterEmpty = 1, DropEmpty = 2, NormaliseLines = 4, TrimItems = 16 };
    // Join options.
    enum { KeepLastSeparator = 1, SkipEmpty = 2 };

    int CaseSensitive = 1;

    QelStringList() = default;
    QelStringList(const QelStringList& other) { Assign(other); }
    // The self test keeps Assign from being handed its own list as the source.
    QelStringList& operator=(const QelStringList& other) { if (this != &other) Assign(other); return *this; }
    virtual ~QelStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    void Add(const char* text);
    void Add(const QelString& text) { Add(text.Text()); }
    QelString Get(int index) const;
    void Set(int index, const char* text);
    void RemoveAt(int index);
    void Clear() { items_.clear(); }
    void Assign(const QelStringList& other);
    void SetCaseSensitivity(int flag);
    int IndexOf(const char* text, bool exact) const;
    // Options are bits to be added together: 18 means TrimItems (16) plus DropEmpty (2).
    int Split(const char* text, char delimiter, int options, const char* quotes);
    int Split(const char* text, const char* delimiter, int options, const char* quotes);
    int SplitAny(const char* text, const QelStringList& delimiters, int options, const char* quotes);
    QelString Join(const char* separator, int options) const;
    int RemoveEmpty();

private:
    void addSplitItem(const std::string& item, int options, int& heldBack);

    std::vector<QelString> items_;
};

} // namespace kitterby

// NamePicker: the list of member names and pair names that the manager's
// member list, member chooser and partnerships window show. Each entry
// carries a number (a member's membership number, a pair's two players) and
// a handicap; entries stay in the order of their text, compared as a reader
// of English expects: without regard to case, an accented letter beside its
// plain one ("Émile" before "Eve"), so the host's name format decides the
// order (entries of equal text keep the order they were added in).
//
// Indexes are positions in that order, from 0; -1 means none. The selection
// and the entry last right-clicked follow their entry when later entries are
// added in front of it.
//
// Mouse: a left click selects an entry (ItemSelected); a double click raises
// ItemDoubleClick or PairDoubleClick; a right click on an entry makes it the
// context entry without moving the selection and raises ItemRightClick or
// PairRightClick, outside every entry BlankRightClick (X and Y in pixels of
// the list's area). Keys: the arrows, Page Up and Down, Home and End move the
// selection, Enter acts as a double click on it, a letter brings the first
// entry under it into view and selects it, the same letter again the next
// one under it; a letter no entry starts with leaves the selection alone.
//
// The list asks its host for letter tabs (LetterTabsWanted) while it holds
// more entries than fit in it at once.
//
// Adding is cheap at tens of thousands of entries: the entries added are put
// in order together when the list is next read (one sort for a whole fill),
// and nothing is drawn until the window paints.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NamePicker : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit NamePicker(QWidget* parent = nullptr);

    // Appends a member entry shown as name.
    void AddName(std::string_view name, std::int32_t number, double handicap);
    // Appends a pair entry shown as pairName.
    void AddPairName(std::string_view pairName, std::int32_t player1, std::string_view name1, std::int32_t player2,
                     std::string_view name2, double handicap);
    // Removes every entry (and the selection and context entry).
    void Clear();
    // Brings the first entry whose text starts with the letter (or sorts
    // after it) into view at the top.
    void GoToLetter(std::string_view letter);

    int ListCount() const { return static_cast<int>(order_.size()); }
    int SelectedIndex() const;
    // Selects an entry (-1: none) and raises ItemSelected for an entry.
    void setSelectedIndex(int index);
    // The entry last right-clicked.
    int ContextIndex() const;

    // The entry's number; of a pair entry its first player. 0 outside the list.
    std::int32_t ItemData(int index) const;
    std::string ItemText(int index) const;
    double ItemHandicap(int index) const;
    bool IsPair(int index) const;
    // Non-zero marks a retired member, drawn in RetiredColour.
    std::int32_t ItemRetired(int index) const;
    void setItemRetired(int index, std::int32_t retired);
    // The first entry with that number, -1 when none.
    int IndexOfData(std::int32_t number) const;
    // The colour of retired entries' text, a Windows colour (0x00BBGGRR).
    std::int32_t RetiredColour() const { return retiredColour_; }
    void setRetiredColour(std::int32_t colour);

    // The first entry shown at the top.
    int TopIndex() const;
    // Where an entry is drawn, in the list area's pixels (empty when the
    // index is outside the list); for hosts placing a menu and for tests.
    QRect itemRect(int index) const;
    // The entry at a point of the list area, -1 when none.
    int indexAt(const QPoint& point) const;
    // Whether the list currently asks for letter tabs.
    bool lettersWanted() const { return lettersWanted_; }

signals:
    void PairDoubleClick(const std::string& pairName, std::int32_t player1, const std::string& name1,
                         std::int32_t player2, const std::string& name2, double handicap);
    void ItemDoubleClick(const std::string& name, std::int32_t number, double handicap);
    void ItemSelected(const std::string& name, std::int32_t number, double handicap);
    void PairRightClick(int x, int y, const std::string& pairName, std::int32_t player1, const std::string& name1,
                        std::int32_t player2, const std::string& name2, double handicap);
    void ItemRightClick(int x, int y, const std::string& name, std::int32_t number, double handicap);
    void LetterTabsWanted(bool show);
    void BlankRightClick(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry {
        QString text;
        std::int32_t number = 0;
        double handicap = 0;
        bool pair = false;
        std::int32_t player2 = 0;
        std::string name1, name2;
        std::int32_t retired = 0;
    };
    void insert(Entry entry);
    // The position of an entry (by its id) in the order; -1 for none.
    int positionOf(int id) const;
    int idAt(int index) const;
    // Puts the entries added since the last read in their places.
    void settleOrder() const;
    bool less(int a, int b) const;
    int rowHeight() const;
    int visibleRows() const;
    void updateScrollRange();
    // Brings the scroll range up to date after additions.
    void flushRange();
    void updateLetters();
    // The first entry under the letter (or sorting after it; the last entry
    // past the end); -1 for an empty list.
    int letterIndex(std::string_view letter);
    // Where a typed letter moves the selection: to the next entry under it
    // when the selected one is under it too (back to the first after the
    // last of them), else to the first under it; -1 when no entry starts
    // with it, so that the selection stays.
    int letterKeyIndex(QChar letter, int current);
    bool startsWithLetter(int index, QChar letter) const;
    void ensureVisible(int index);
    void raiseDoubleClick(int index);

    std::vector<Entry> entries_;   // in the order added; an entry's id is its place here
    std::vector<QString> keys_;    // the sort key of each entry's text, by id
    // Ids in display order: the first sortedCount_ in order, any after them
    // added since and placed at the next read (settleOrder).
    mutable std::vector<int> order_;
    mutable std::size_t sortedCount_ = 0;
    std::unordered_map<std::int32_t, int> firstIdOfNumber_; // member entries only
    int selectedId_ = -1;
    int contextId_ = -1;
    std::int32_t retiredColour_ = 0xFF0000;
    bool lettersWanted_ = false;
    bool rangeDirty_ = false;
};

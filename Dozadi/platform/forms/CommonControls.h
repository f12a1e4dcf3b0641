// The list view (report mode), tab strip and status bar of the common
// controls, as the windows use them. Item and tab indexes count from 1, as
// in the original collections (ListItems(1), Tabs(1), Panels(1)); an index
// out of range raises error 35600 ("Index out of bounds").
#pragma once

#include <QProgressBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace dz::forms {

inline constexpr int lvwColumnLeft = 0;
inline constexpr int lvwColumnRight = 1;
inline constexpr int lvwColumnCenter = 2;
inline constexpr int lvwAscending = 0;
inline constexpr int lvwDescending = 1;

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // ColumnHeaders.Add: a column with its width in twips.
    void addColumn(std::string_view text, int widthTwips = 1440, int alignment = lvwColumnLeft);
    int ColumnCount() const { return columnCount(); }
    int ColumnWidth(int column) const;   // column from 1
    void setColumnWidth(int column, int twips);

    // ListItems.Add: returns the new item's index (from 1). A key must be
    // unique (error 35602 "Key is not unique in collection").
    int addItem(std::string_view text, std::string_view key = "");
    int ListCount() const { return topLevelItemCount(); }
    void Remove(int index);
    void Clear();
    std::string itemText(int index) const;
    void setItemText(int index, std::string_view text);
    // SubItems(n), n from 1 (the second column).
    std::string SubItem(int index, int n) const;
    void setSubItem(int index, int n, std::string_view text);
    std::string Tag(int index) const;
    void setTag(int index, std::string_view tag);
    std::string Key(int index) const;
    // The index of the item with the key, 0 when none.
    int findKey(std::string_view key) const;
    // SelectedItem: its index, 0 when none. Setting it raises ItemClick.
    int SelectedIndex() const;
    void setSelectedIndex(int index);
    bool Selected(int index) const;

    bool Sorted() const { return sorted_; }
    void setSorted(bool on);
    int SortKey() const { return sortKey_; }
    void setSortKey(int column0);
    int SortOrder() const { return sortOrder_; }
    void setSortOrder(int order);

signals:
    void ItemClick(int index);
    void ColumnClick(int column); // from 1
    void DblClick();

protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    QTreeWidgetItem* at(int index) const;
    void resort();
    bool sorted_ = false;
    int sortKey_ = 0;
    int sortOrder_ = lvwAscending;
    bool quiet_ = false;
};

class TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    // Tabs.Add: returns the new tab's index (from 1).
    int addTab(std::string_view caption, std::string_view key = "");
    int TabCount() const { return count(); }
    std::string Caption(int index) const;
    std::string Key(int index) const;
    // SelectedItem.Index: from 1. Setting it raises Click (when it moves).
    int SelectedIndex() const { return currentIndex() + 1; }
    void setSelectedIndex(int index);
    void Remove(int index);
    void Clear();
signals:
    void Click();

protected:
    bool event(QEvent* e) override;

private:
    bool quiet_ = false;
};

inline constexpr int sbrNormal = 0;
inline constexpr int sbrSimple = 1;
inline constexpr int sbrText = 0;
inline constexpr int sbrCaps = 1;
inline constexpr int sbrNum = 2;
inline constexpr int sbrIns = 3;
inline constexpr int sbrTime = 5;
inline constexpr int sbrDate = 6;

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;
    // Panels.Add: returns the panel's index (from 1). A width of 0 lets the
    // panel take the room that is left (the spring panel).
    int addPanel(std::string_view text = "", int widthTwips = 0, int style = sbrText);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    std::string PanelText(int index) const;
    void setPanelText(int index, std::string_view text);
    // Style: sbrNormal shows the panels, sbrSimple the one SimpleText.
    int Style() const { return style_; }
    void setStyle(int style);
    std::string SimpleText() const { return simpleText_; }
    void setSimpleText(std::string_view text);
    // Shows the layer's status text (setStatusText) in a panel (0: as the
    // simple text) from now on.
    void followStatusText(int panel = 1);
    QLabel* panelLabel(int index) const;

private:
    void refresh();
    std::vector<QLabel*> panels_;
    std::vector<int> styles_;
    QLabel* simple_ = nullptr;
    int style_ = sbrNormal;
    std::string simpleText_;
    int listener_ = 0;
};

// The progress bar: Value between Min and Max, drawn as a filled bar. While
// the length of the work is unknown it is made busy, a bar that moves to
// and fro with no value.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    int Min() const { return min_; }
    void setMin(int value);
    int Max() const { return max_; }
    void setMax(int value);
    // Clamped to Min..Max; setting it ends the busy state.
    int Value() const { return value_; }
    void setValue(int value);
    bool Busy() const { return busy_; }
    void setBusy(bool busy);

private:
    void apply();
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool busy_ = false;
};

} // namespace dz::forms

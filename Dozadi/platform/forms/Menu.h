// Menus of a form: the menu bar's menus, their items (captions with "&"
// access keys, shortcuts, checked, enabled and visible state, "-" for a
// separator), arrays of items loaded at run time, and pop-up menus.
// Choosing an item raises its Click; the form connects it to its handler
// (mnuFileExit_Click).
//
//   auto* file = form.addMenu("mnuFile", "&File");
//   auto* exit = file->add("mnuFileExit", "E&xit");
//   connect(exit, &MenuItem::Click, this, &frmMain::mnuFileExit_Click);
#pragma once

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;

namespace dz::forms {

class Form;

class MenuItem : public QObject {
    Q_OBJECT
public:
    // The designed name ("mnuRecent" for every element of an array).
    std::string Name() const { return name_; }
    // The index within its array, -1 for an item that is no array element.
    int Index() const { return index_; }

    std::string Caption() const { return caption_; }
    // "-" makes the item a separator.
    void setCaption(std::string_view caption);
    bool Checked() const { return checked_; }
    void setChecked(bool on);
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);
    std::string Shortcut() const { return shortcut_; }
    // "Ctrl+B", "F1", "Del" ...; "" for none.
    void setShortcut(std::string_view shortcut);
    bool isSeparator() const { return caption_ == "-"; }

    // Adds an item under this one (which becomes a submenu).
    MenuItem* add(std::string_view name, std::string_view caption, std::string_view shortcut = "");
    // Adds an element of an item array ("mnuRecent(1)").
    MenuItem* addArrayItem(std::string_view name, int index, std::string_view caption);
    MenuItem* addSeparator(std::string_view name = "");
    // The items under this one, in order.
    std::vector<MenuItem*> items() const { return children_; }
    MenuItem* parentItem() const { return parentItem_; }

    // Chooses the item as the user does: raises Click when the item is
    // visible and it and its menus are enabled (a pop-up's menu may be
    // hidden from the bar). Returns whether Click was raised.
    bool click();

    QAction* action() const { return action_; }
    // The submenu (created on the first item added).
    QMenu* menu();

signals:
    void Click();

private:
    friend MenuItem* addMenu(Form&, std::string_view, std::string_view);
    friend MenuItem* loadMenuItem(Form&, std::string_view, int);
    friend void unloadMenuItem(Form&, std::string_view, int);
    MenuItem(Form* form, MenuItem* parentItem, std::string_view name, int index, QAction* action);
    void insertChild(MenuItem* child, int position);
    Form* form_;
    MenuItem* parentItem_;
    std::string name_;
    int index_;
    std::string caption_;
    std::string shortcut_;
    bool checked_ = false;
    bool enabled_ = true;
    QAction* action_;
    QMenu* menu_ = nullptr;
    std::vector<MenuItem*> children_;
};

// Menus of a form (free functions so that Form.h stays small).
// A top-level menu on the form's menu bar.
MenuItem* addMenu(Form& form, std::string_view name, std::string_view caption);
// An item by its designed name (and index for an array element); raises
// the control-not-found error (730) when there is none.
MenuItem* menuItem(const Form& form, std::string_view name, int index = -1);
// The top-level menus in order.
std::vector<MenuItem*> menus(const Form& form);
// Load mnuRecent(index): a new element of an existing array, placed after
// its last element, with the caption and shortcut of its first element.
// Raises 360 when the element exists and 340 when the array does not.
MenuItem* loadMenuItem(Form& form, std::string_view name, int index);
// Unload mnuRecent(index).
void unloadMenuItem(Form& form, std::string_view name, int index);

// Shows a menu as a pop-up at a point of the form (twips; negative: at the
// mouse pointer) and returns when it closes; the chosen item's Click runs
// before it returns. Under a test responder the script picks the item.
void PopupMenu(Form& form, MenuItem* menu, double xTwips = -1, double yTwips = -1);

} // namespace dz::forms

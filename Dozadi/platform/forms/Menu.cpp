/*
 * Builds a form's menus from pairs of a MenuItem and a QAction: the action carries what the user
 * sees, the item keeps the state the program set and raises Click. Items are direct children of
 * the form whatever their depth and are looked up there by object name, while the menu tree lives
 * in parentItem_ and children_. insertChild keeps children_ and the QMenu in the same order, which
 * loadMenuItem relies on to place new elements. A choice reaches Click through the action's
 * triggered signal or through click().
 */
#include "platform/forms/Menu.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Responder.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace dz::forms {
namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The lookup key of an item: "mnuFile" with index -1 stays "mnuFile", and "mnuRecent" with index 1
// becomes "mnuRecent(1)". The constructor and find() must build it the same way.
QString objectNameOf(std::string_view name, int index) {
    return index < 0 ? q(name) : q(name) + "(" + QString::number(index) + ")";
}
} // namespace

// Only records the parent. Linking into the parent's children_ and submenu is left to insertChild,
// so a caller has to do both.
MenuItem::MenuItem(Form* form, MenuItem* parentItem, std::string_view name, int index, QAction* action)
    : QObject(form), form_(form), parentItem_(parentItem), name_(name), index_(index), action_(action) {
    setObjectName(objectNameOf(name, index));
    // Qt toggles a checkable action before it emits triggered, so the tick is put back to checked_
    // before the handler runs.
    connect(action_, &QAction::triggered, this, [this] {
        // Menu items tick only when the program says so.
        action_->setChecked(checked_);
        // Chosen by the user from the event loop: a failing handler is
        // reported, never unwound into the menu's event handling.
        try {
            emit Click();
        } catch (...) {
            reportUnhandledError();
        }
    });
}

void MenuItem::setCaption(std::string_view caption) {
    // Stored first, because isSeparator() reads caption_.
    caption_ = std::string(caption);
    action_->setSeparator(caption_ == "-");
    // A separator is a line alone: the styles draw a separator's text
    // beside it.
    const QString shown = isSeparator() ? QString() : mnemonicText(caption);
    action_->setText(shown);
    if (menu_) menu_->setTitle(shown);
}

void MenuItem::setChecked(bool on) {
    checked_ = on;
    // Once an item has been ticked it stays checkable. An item that was never ticked is left
    // uncheckable, so Qt has no tick to toggle when it is chosen.
    action_->setCheckable(on || action_->isCheckable());
    action_->setChecked(on);
}

// Returns the flag given to setEnabled, not the action's state, so hiding a menu does not make
// click() treat it as disabled.
bool MenuItem::Enabled() const { return enabled_; }
void MenuItem::setEnabled(bool on) {
    enabled_ = on;
    action_->setEnabled(on);
}
bool MenuItem::Visible() const { return action_->isVisible(); }
void MenuItem::setVisible(bool on) { action_->setVisible(on); }

void MenuItem::setShortcut(std::string_view shortcut) {
    shortcut_ = std::string(shortcut);
    action_->setShortcut(QKeySequence(q(shortcut)));
    action_->setShortcutContext(Qt::WindowShortcut);
    // Shortcuts work while the form is active, also for menus hidden from the bar.
    if (!shortcut.empty()) form_->addAction(action_);
}

// Created on demand, which turns a plain item into a submenu. Top-level items never get here with
// a null menu_, since addMenu hands them the bar's own menu.
QMenu* MenuItem::menu() {
    if (!menu_) {
        menu_ = new QMenu(form_);
        menu_->setTitle(mnemonicText(caption_));
        action_->setMenu(menu_);
    }
    return menu_;
}

// position must lie between 0 and the number of children. At the upper end before stays null and
// Qt appends; with three children, position 1 inserts ahead of children_[1].
void MenuItem::insertChild(MenuItem* child, int position) {
    QMenu* m = menu();
    QAction* before = nullptr;
    if (position < static_cast<int>(children_.size())) before = children_[position]->action_;
    m->insertAction(before, child->action_);
    children_.insert(children_.begin() + position, child);
}

MenuItem* MenuItem::add(std::string_view name, std::string_view caption, std::string_view shortcut) {
    auto* action = new QAction(form_);
    auto* item = new MenuItem(form_, this, name, -1, action);
    item->setCaption(caption);
    if (!shortcut.empty()) item->setShortcut(shortcut);
    insertChild(item, static_cast<int>(children_.size()));
    return item;
}

MenuItem* MenuItem::addArrayItem(std::string_view name, int index, std::string_view caption) {
    auto* action = new QAction(form_);
    auto* item = new MenuItem(form_, this, name, index, action);
    item->setCaption(caption);
    insertChild(item, static_cast<int>(children_.size()));
    return item;
}

MenuItem* MenuItem::addSeparator(std::string_view name) {
    // An unnamed separator is named after its parent and the current child count: the third entry
    // of mnuFile becomes "mnuFile_sep2".
    std::string n = name.empty() ? name_ + "_sep" + std::to_string(children_.size()) : std::string(name);
    return add(n, "-");
}

// Every ancestor must be enabled, but only the item itself must be visible. Click is emitted
// without a catch, so an error in a handler reaches the caller, unlike a choice made through the
// action.
bool MenuItem::click() {
    for (MenuItem* m = this; m; m = m->parentItem_)
        if (!m->Enabled()) return false;
    if (isSeparator() || !Visible()) return false;
    action_->setChecked(checked_);
    emit Click();
    return true;
}

namespace {
MenuItem* find(const Form& form, std::string_view name, int index) {
    return form.findChild<MenuItem*>(objectNameOf(name, index), Qt::FindDirectChildrenOnly);
}
} // namespace

MenuItem* addMenu(Form& form, std::string_view name, std::string_view caption) {
    QMenu* m = form.menuBar()->addMenu(q(caption));
    // The menu's own action stands for the item, so caption, enabled and visible state act on the
    // entry in the bar. menu_ is set before setCaption so that the title follows the caption too.
    auto* item = new MenuItem(&form, nullptr, name, -1, m->menuAction());
    item->menu_ = m;
    item->setCaption(caption);
    return item;
}

MenuItem* menuItem(const Form& form, std::string_view name, int index) {
    if (auto* m = find(form, name, index)) return m;
    raiseControlNotFound(form.Name(), index < 0 ? std::string(name) : objectNameOf(name, index).toStdString());
}

std::vector<MenuItem*> menus(const Form& form) {
    std::vector<MenuItem*> out;
    for (auto* m : form.findChildren<MenuItem*>(QString(), Qt::FindDirectChildrenOnly))
        if (!m->parentItem()) out.push_back(m);
    return out;
}

MenuItem* loadMenuItem(Form& form, std::string_view name, int index) {
    // Checked before anything is created: a second item with the same object name would make
    // lookups ambiguous.
    if (find(form, name, index)) raiseRuntimeError(360, form.Name(), "Object already loaded");
    std::vector<MenuItem*> elements;
    for (auto* m : form.findChildren<MenuItem*>(QString(), Qt::FindDirectChildrenOnly))
        if (m->Name() == name && m->Index() >= 0) elements.push_back(m);
    if (elements.empty())
        raiseRuntimeError(errControlArrayElement, form.Name(),
                          "Control array element '" + std::string(name) + "' does not exist");
    // The element with the lowest index is the model, wherever it stands in the menu. Only caption
    // and shortcut are copied; the new item starts unchecked, enabled and visible.
    auto first = *std::min_element(elements.begin(), elements.end(),
                                   [](MenuItem* a, MenuItem* b) { return a->Index() < b->Index(); });
    MenuItem* parent = first->parentItem();
    if (!parent) raiseRuntimeError(errInvalidProcedureCall, form.Name());
    // After the array's last element in the parent menu.
    int position = 0;
    // With children mnuOpen, mnuRecent(0), mnuRecent(1), mnuExit the last match is at 2, so
    // position ends as 3 and the new element goes ahead of mnuExit.
    for (int i = 0; i < static_cast<int>(parent->children_.size()); ++i)
        if (parent->children_[i]->Name() == name) position = i + 1;
    auto* action = new QAction(&form);
    auto* item = new MenuItem(&form, parent, name, index, action);
    item->setCaption(first->Caption());
    if (!first->Shortcut().empty()) item->setShortcut(first->Shortcut());
    parent->insertChild(item, position);
    return item;
}

void unloadMenuItem(Form& form, std::string_view name, int index) {
    MenuItem* m = find(form, name, index);
    if (!m) raiseRuntimeError(errControlArrayElement, form.Name());
    // The parent's list and submenu must both forget the item, or insertChild would later work
    // with a dead pointer or mismatched positions.
    if (MenuItem* p = m->parentItem()) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), m), c.end());
        if (p->menu_) p->menu_->removeAction(m->action());
    }
    form.removeAction(m->action());
    m->action()->deleteLater();
    delete m;
}

void PopupMenu(Form& form, MenuItem* menu, double x, double y) {
    if (!menu) raiseRuntimeError(errInvalidProcedureCall, form.Name());
    if (Responder* r = responder()) {
        std::string chosen = r->popupMenu(form, *menu, x, y);
        if (chosen.empty()) return;
        // The responder answers with an object name, such as "mnuRecent(1)" for an array element.
        // A match counts only if menu is among its ancestors; otherwise nothing is raised. The
        // result of click() is ignored, so choosing a disabled item does nothing.
        for (MenuItem* item : form.findChildren<MenuItem*>(q(chosen), Qt::FindDirectChildrenOnly)) {
            for (MenuItem* p = item->parentItem(); p; p = p->parentItem())
                if (p == menu) {
                    item->click();
                    return;
                }
        }
        return;
    }
    // One negative coordinate is enough to use the mouse position; otherwise the twips are
    // relative to the form's client area.
    QPoint at = x < 0 || y < 0 ? QCursor::pos()
                               : form.client()->mapToGlobal(QPoint(twipsToPixels(x), twipsToPixels(y)));
    menu->menu()->exec(at);
}

} // namespace dz::forms

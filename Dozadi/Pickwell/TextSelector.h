// The text selector control: a one-line box above a list; typing the
// beginning of an item selects it, and the control checks the text when
// the user leaves it or presses Enter or Insert.
#pragma once

#include "platform/forms/Control.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QObject;
class QEvent;
class QWidget;

namespace dz::forms {
class TextBox;
class ListView;
} // namespace dz::forms

namespace pickwell {

class TextSelector final : public dz::forms::ControlObject<TextSelector> {
public:
    TextSelector();
    ~TextSelector() override;

    QWidget* CreateWidget(QWidget* parent) noexcept override;
    void InitProperties() noexcept override;
    dz::com::HRESULT ReadProperties(const dz::forms::PropertyBag& bag, dz::com::ExcepInfo* excep) noexcept override;
    dz::com::HRESULT WriteProperties(dz::forms::PropertyBag& bag) noexcept override;

    static const dz::com::ClassMembers<TextSelector>& members();

    void Validate() { CheckText(-1); }
    bool AddItem(const std::string& item, std::int32_t itemData);
    std::int16_t ListIndex() const;
    void setListIndex(std::int16_t n);
    std::int32_t ListCount() const;
    std::string Text() const;
    void setText(const std::string& text);
    void Clear();
    bool TextMatchesSelection() const;
    void SelectCurrentItem();
    void SelectAll();
    std::string List(int index) const;
    std::int32_t ItemData(int index) const;
    void setItemData(int index, std::int32_t value);
    std::int16_t NewIndex() const { return newIndex_; }
    void RemoveItem(std::int16_t index);
    std::int16_t FindByItemData(std::int32_t itemData, bool selectItem);
    bool Enabled() const;
    void setEnabled(bool on);
    void SelectFromTextBox();

    bool autoExtend_ = true;
    bool autoSelectAll_ = false;
    bool insertKeyEnabled_ = true;
    bool deleteKeyEnabled_ = true;
    bool validateOnEnter_ = true;

    // The widget's handlers.
    void layout();
    bool filter(QObject* target, QEvent* e);

private:
    enum Match { None, Exact, Abbreviation };
    // The first item (0-based) whose text begins with t, and how it matches.
    Match match(const std::string& t, int* index) const;
    void CheckText(int cause);
    // Makes item i (0-based; -1 none) the list's current item.
    void select(int i);
    std::string itemText(int i) const;
    void trimText();
    void caretToEnd();
    void listClick();
    void onTextChange();
    void leaving(QWidget* newFocus);

    QPointer<QWidget> widget_;
    dz::forms::TextBox* text_ = nullptr;
    dz::forms::ListView* list_ = nullptr;
    std::int16_t newIndex_ = 0;
    bool listToText_ = true;
    bool arrivalFromList_ = false;
};

} // namespace pickwell

/*
 * Shows one box for the border thickness and writes its number to the clocks the host handed over.
 * Activate() builds the page's widget on the first call and returns the same one while it lives;
 * typing in the box marks the page dirty. Apply() reads the text through dialogItemNumber() and
 * puts it to each object that answers to the clock's interface, clearing the mark once the whole
 * list has been passed.
 */
#include "Dialwick/AppearancePage.h"

#include "Dialwick/Clock.h"
#include "platform/forms/Controls.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"

#include <QWidget>

#include <algorithm>

namespace fm = dz::forms;
using dz::com::Variant;

namespace dialwick {

// The digits are gathered modulo 2^32 and the low 16 bits are then taken as signed: "70000" gives
// 4464, "32768" gives -32768 and "-1" gives -1.
std::int16_t dialogItemNumber(std::string_view text) {
    std::size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Blank text and a lone sign end here, before the digit loop.
    if (i == end) return 0;
    std::uint64_t v = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        v = (v * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFFFFFull;
    }
    std::uint32_t n = static_cast<std::uint32_t>(v);
    // Two's complement negation on unsigned bits, which is defined for any value, unlike negating
    // a signed minimum.
    if (negative) n = ~n + 1;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
}

AppearancePage::AppearancePage() : Automation(&liveObjects()) {}

AppearancePage::~AppearancePage() { delete face_.data(); }

dz::com::HRESULT AppearancePage::QueryInterface(const dz::com::Guid& iid, void** out) noexcept {
    if (out && iid == fm::IID_IPropertyPage) {
        // COM's rule: an interface handed out carries a reference for the caller.
        AddRef();
        *out = static_cast<fm::IPropertyPage*>(this);
        return dz::com::S_OK;
    }
    return Automation::QueryInterface(iid, out);
}

// The page's face, 271 x 105 dialog units in MS Sans Serif 8 (a unit is
// 1.5 pixels across and 1.625 down).
QWidget* AppearancePage::Activate(QWidget* parent) noexcept {
    try {
        if (face_) return face_;
        // Units to pixels, rounded to nearest: the page's 271 by 105 become 407 by 171.
        auto du = [](double x, double y) { return QPoint(static_cast<int>(x * 1.5 + 0.5), static_cast<int>(y * 1.625 + 0.5)); };
        auto* face = new QWidget(parent);
        face_ = face;
        face->setObjectName("ClockPPAppear");
        face->resize(du(271, 105).x(), du(271, 105).y());
        auto* label = new fm::Label(face);
        label->setObjectName("lblBorderThickness");
        label->setCaption("Border thickness:");
        label->setGeometry(QRect(du(5, 3), QSize(du(58, 8).x(), du(58, 8).y())));
        // The fonts here are wider than the designed one: the label keeps
        // its whole text and the box moves right of it.
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
        edit_ = new fm::TextBox(face);
        edit_->setObjectName("201");
        const QPoint editAt(std::max(du(69, 2).x(), label->geometry().right() + 6), du(69, 2).y());
        edit_->setGeometry(QRect(editAt, QSize(du(36, 12).x(), du(36, 12).y())));
        QObject::connect(edit_, &fm::TextBox::Change, face, [this] { dirty_ = true; });
        face->show();
        return face;
    } catch (...) {
        return nullptr;
    }
}

dz::com::HRESULT AppearancePage::Apply() noexcept {
    try {
        const std::int16_t value = dialogItemNumber(edit_ ? edit_->Text() : std::string());
        // The interface asked for is the one Clock's member table declares, so other objects in
        // the selection are passed over.
        const dz::com::Guid iclock = dz::com::Guid::fromString(kClockIid);
        for (const dz::com::DispatchRef& o : objects_) {
            void* p = nullptr;
            if (!o || dz::com::FAILED(o->QueryInterface(iclock, &p)) || !p) continue; // not a clock
            // The query served only as a test, so its reference is given back at once.
            o->Release();
            std::vector<Variant> args{Variant(static_cast<std::int32_t>(value))};
            dz::com::ExcepInfo e;
            // -505 is the clock's BorderWidth. A refused put stops the loop: clocks earlier in the
            // list keep the new width and dirty_ stays as it was.
            if (dz::com::FAILED(o->Invoke(-505, dz::com::DISPATCH_PROPERTYPUT, args, nullptr, &e))) {
                const std::string text = e.description.empty() ? "The border thickness could not be set." : e.description;
                fm::MsgBox(text, fm::vbExclamation, "Error");
                return dz::com::E_FAIL;
            }
        }
        dirty_ = false;
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

const dz::com::ClassMembers<AppearancePage>& AppearancePage::members() {
    static const auto m = dz::com::ClassMembers<AppearancePage>("ClockPPAppear", "Dialwick")
                              .interfaces({fm::IID_IPropertyPage});
    return m;
}

} // namespace dialwick

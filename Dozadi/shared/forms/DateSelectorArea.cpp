/*
 * Puts the date selector into a fixed-size area on the form, sets it up and hands back pointers to
 * both.
 */
#include "shared/forms/DateSelectorArea.h"

#include "platform/forms/Form.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/Units.h"

DateSelectorArea AddDateSelector(dz::forms::Form& form) {
    using dz::com::Variant;
    DateSelectorArea host;
    host.area = form.addControl<QWidget>("DateSelectorArea");
    host.area->setFixedSize(dz::forms::twipsToPixels(3600), dz::forms::twipsToPixels(3300));
    host.selector = dz::forms::HostedControl::create(form, "DateSelector", "Pickwell.DateSelector", host.area);
    host.selector->let("LONGMONTHS", Variant(false));
    host.selector->let("MonthFontSize", Variant(std::int16_t{12}));
    // Placing it once is enough, as the area never changes size; a control without a widget is
    // left alone.
    if (QWidget* w = host.selector->widget()) w->setGeometry(0, 0, host.area->width(), host.area->height());
    return host;
}

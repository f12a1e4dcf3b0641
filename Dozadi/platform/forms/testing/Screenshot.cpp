#include "platform/forms/testing/Screenshot.h"

#include "platform/forms/testing/TextFit.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <system_error>

namespace dz::forms::testing {

std::filesystem::path saveScreenshot(QWidget* widget, std::string_view name) {
    if (!widget) return {};
    widget->ensurePolished();
    // Layouts and the sizes they give wait in posted events.
    QCoreApplication::sendPostedEvents();
    if (QLayout* layout = widget->layout()) layout->activate();
    if (!widget->isVisible() && widget->size().isEmpty()) widget->adjustSize();
    // Grabbing lays out the rest of a window that was never shown.
    const QPixmap picture = widget->grab();
    // A picture is where a person would see a cut text: every one fails
    // the test.
    expectTextsFit(widget, std::string(name));
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!build || !*build) return {};
    const std::filesystem::path file =
        std::filesystem::path(build) / "screenshots" / (std::string(name) + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return {};
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) return {};
    return file;
}

} // namespace dz::forms::testing

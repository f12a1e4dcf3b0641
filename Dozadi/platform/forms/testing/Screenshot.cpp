#include "platform/forms/testing/Screenshot.h"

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
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!build || !*build) return {};
    const std::filesystem::path file =
        std::filesystem::path(build) / "screenshots" / (std::string(name) + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return {};
    widget->ensurePolished();
    // Layouts and the sizes they give wait in posted events.
    QCoreApplication::sendPostedEvents();
    if (QLayout* layout = widget->layout()) layout->activate();
    if (!widget->isVisible() && widget->size().isEmpty()) widget->adjustSize();
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) return {};
    return file;
}

} // namespace dz::forms::testing

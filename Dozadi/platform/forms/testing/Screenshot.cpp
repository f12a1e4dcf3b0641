#include "platform/forms/testing/Screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace dz::forms::testing {

std::filesystem::path saveScreenshot(QWidget* widget, const std::string& name) {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!widget || !build || !*build)
        return {};
    std::filesystem::path file = std::filesystem::path(build) / "screenshots" / (name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    QApplication::processEvents();
    QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG"))
        return {};
    return file;
}

} // namespace dz::forms::testing

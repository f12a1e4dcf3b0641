#include "platform/forms/testing/Screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace dz::forms::testing {

std::string saveScreenshot(QWidget* window, const std::string& name) {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!window || !build || !*build) return "";
    const std::filesystem::path file = std::filesystem::path(build) / "screenshots" / (name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) return "";
    return file.string();
}

} // namespace dz::forms::testing

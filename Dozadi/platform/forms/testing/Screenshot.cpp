#include "platform/forms/testing/Screenshot.h"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <system_error>

namespace dz::forms::testing {

std::filesystem::path saveScreenshot(QWidget* widget, std::string_view name) {
    if (!widget) return {};
    const char* dir = std::getenv("DOZADI_BUILD_DIR");
    std::filesystem::path root = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::filesystem::path file = root / "screenshots" / (std::string(name) + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return {};
    if (!widget->grab().save(QString::fromStdString(file.string()), "PNG")) return {};
    return file;
}

} // namespace dz::forms::testing

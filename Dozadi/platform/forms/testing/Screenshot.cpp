#include "platform/forms/testing/Screenshot.h"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dz::forms::testing {

std::string saveScreenshot(QWidget& widget, const std::string& name) {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!build || !*build) return {};
    const std::filesystem::path file = std::filesystem::path(build) / "screenshots" / (name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    widget.ensurePolished();
    if (!widget.isVisible()) widget.adjustSize();
    const QPixmap picture = widget.grab();
    if (!picture.save(QString::fromStdString(file.string()), "PNG")) return {};
    return file.string();
}

} // namespace dz::forms::testing

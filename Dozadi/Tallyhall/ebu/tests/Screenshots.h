// Pictures of the windows under test, for a person to judge:
// $DOZADI_BUILD_DIR/screenshots/Tallyhall/<name>.png.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string>

// False means a null widget, an unset DOZADI_BUILD_DIR or a failed save.
inline bool shot(QWidget* widget, const std::string& name) {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (!widget || !build)
        return false;
    QString path = QString::fromUtf8(build) + "/screenshots/Tallyhall/" + QString::fromStdString(name) + ".png";
    // QPixmap::save creates no folders, and a name may itself contain slashes, so the picture's
    // own folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Polishing and laying out by hand matter for a widget that was never shown.
    widget->ensurePolished();
    if (QLayout* layout = widget->layout())
        layout->activate();
    QApplication::processEvents();
    return widget->grab().save(path, "PNG");
}

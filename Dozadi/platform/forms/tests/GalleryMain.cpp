// Opens the gallery window. Without arguments it stays open until closed
// (for a look, on a desktop or under Xvfb); "--screenshot FILE" saves a
// picture of the window and ends, which works headless too.
#include "Gallery.h"

#include "platform/forms/App.h"

#include <QApplication>
#include <QPixmap>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dz::forms::setAppTitle("Forms gallery");
    dz::forms::gallery::frmGallery gallery;
    gallery.Show();
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
        QApplication::processEvents();
        return gallery.grab().save(argv[2]) ? 0 : 1;
    }
    QObject::connect(&gallery, &QObject::destroyed, &app, &QApplication::quit);
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}

/*
 * Joins the program arguments, without argv[0], into one blank-separated line and hands such a
 * line with the program's folder to a new frmMain.
 */
#include "Clockwend/ui/Startup.h"

#include "platform/fs/FileSystem.h"

namespace clockwend {

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::unique_ptr<frmMain> CreateMainWindow(const std::string& commandLine) {
    return std::make_unique<frmMain>(commandLine, dz::fs::programFolder());
}

} // namespace clockwend

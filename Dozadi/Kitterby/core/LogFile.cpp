/*
 * Keeps a text file open for each LogFile object and writes or reads it line by line. The handle's
 * open state doubles as the error state: WriteLogLine closes the file when a write fails, so later
 * lines are dropped and a caller can go on logging without checks.
 */
#include "Kitterby/core/LogFile.h"

#include "platform/fs/FileSystem.h"

namespace kitterby {

bool LogFile::Create(const QelString& path) {
    Close();
    // Created anew: an existing file is replaced, and a link standing under
    // the name is replaced too instead of being written through.
    file_ = dz::fs::File::open(ToUtf8(path), dz::fs::OpenMode::CreateAlways);
    return IsOpen();
}

bool LogFile::OpenForReading(const QelString& path) {
    Close();
    file_ = dz::fs::File::open(ToUtf8(path), dz::fs::OpenMode::Read);
    return IsOpen();
}

bool LogFile::OpenForAppend(const QelString& path) {
    Close();
    file_ = dz::fs::File::open(ToUtf8(path), dz::fs::OpenMode::Append);
    return IsOpen();
}

void LogFile::Close() { file_.close(); }

void WriteLogLine(LogFile& file, const QelString& text, bool lineEnd) {
    if (!file.IsOpen())
        return;
    std::string bytes = text.Str();
    if (lineEnd)
        bytes += "\r\n";
    if (!file.Handle().write(bytes))
        file.Close();
}

// End of file also answers true, with the line left empty, so an empty line is the end mark. The
// LF of a CR LF pair is passed over as a blank line by the next call.
bool ReadInventoryLine(LogFile& file, QelString& line) {
    line.Clear();
    if (!file.IsOpen())
        return false;
    std::string text;
    for (;;) {
        char c;
        const long long r = file.Handle().read(&c, 1);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        if (c == '\r' || c == '\n') {
            if (text.empty())
                continue;
            break;
        }
        text.push_back(c);
    }
    line = QelString(text);
    return true;
}

} // namespace kitterby

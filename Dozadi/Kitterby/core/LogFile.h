// The installer's two text files, the log and the inventory: plain 8-bit
// lines ended by CR LF, written through one handle that closes itself on
// the first failed write.
#pragma once

#include "Kitterby/core/QelString.h"
#include "platform/fs/File.h"

namespace kitterby {

class LogFile {
public:
    LogFile() = default;
    ~LogFile() { Close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the file anew (an existing one is replaced). Windows path.
    bool Create(const QelString& path);
    bool OpenForReading(const QelString& path);
    // Opens an existing file for writing at its end.
    bool OpenForAppend(const QelString& path);
    bool IsOpen() const { return file_.isOpen(); }
    void Close();
    dz::fs::File& Handle() { return file_; }

private:
    dz::fs::File file_;
};

// Writes the text (and CR LF when asked); a failed or short write closes the
// file so that later lines are dropped.
void WriteLogLine(LogFile& file, const QelString& text, bool lineEnd = true);
// Reads one line; blank lines are passed over; false only when a read fails.
bool ReadInventoryLine(LogFile& file, QelString& line);

} // namespace kitterby

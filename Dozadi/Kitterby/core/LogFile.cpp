#include "Kitterby/core/LogFile.h"

#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kitterby {

namespace {
int openHost(const QelString& path, int flags) {
    std::filesystem::path host = dz::fs::hostPath(ToUtf8(path));
    if (host.empty())
        return -1;
    return ::open(host.c_str(), flags | O_CLOEXEC, 0644);
}
} // namespace

bool LogFile::Create(const QelString& path) {
    Close();
    // Created anew: an existing file is replaced, and a link standing under
    // the name is replaced too instead of being written through.
    std::filesystem::path host = dz::fs::hostPath(ToUtf8(path));
    if (host.empty())
        return false;
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(host.c_str());
    fd_ = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

bool LogFile::OpenForReading(const QelString& path) {
    Close();
    fd_ = openHost(path, O_RDONLY);
    return fd_ >= 0;
}

bool LogFile::OpenForAppend(const QelString& path) {
    Close();
    fd_ = openHost(path, O_WRONLY | O_APPEND);
    return fd_ >= 0;
}

void LogFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void WriteLogLine(LogFile& file, const QelString& text, bool lineEnd) {
    if (!file.IsOpen())
        return;
    std::string bytes = text.Str();
    if (lineEnd)
        bytes += "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(file.Handle(), bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            file.Close();
            return;
        }
        done += static_cast<std::size_t>(w);
    }
}

bool ReadInventoryLine(LogFile& file, QelString& line) {
    line.Clear();
    if (!file.IsOpen())
        return false;
    std::string text;
    for (;;) {
        char c;
        ssize_t r = ::read(file.Handle(), &c, 1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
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

#include "Kitterby/core/AppendixReader.h"

#include "Kitterby/core/Expansion.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/SystemError.h"
#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kitterby {

namespace {
std::mutex g_cancelMutex;
std::function<bool()> g_cancelCheck;

bool cancelRequested() {
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(g_cancelMutex);
        check = g_cancelCheck;
    }
    return check ? check() : false;
}

std::uint64_t rd(const unsigned char* p, int n, bool big) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        int k = big ? i : n - 1 - i;
        v = (v << 8) | p[k];
    }
    return v;
}

// a + b, saturating instead of wrapping
std::uint64_t addSat(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t mulSat(std::uint64_t a, std::uint64_t b) { return (b && a > UINT64_MAX / b) ? UINT64_MAX : a * b; }
} // namespace

void AppendixReader::SetCancelCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> lock(g_cancelMutex);
    g_cancelCheck = std::move(check);
}

AppendixReader::AppendixReader(bool uninstall) : UninstallMode(uninstall ? 1 : 0) {
    ResetRecord();
    Header.FileTime = 0;
}

AppendixReader::~AppendixReader() { ClosePackage(); }

void AppendixReader::ClosePackage() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool AppendixReader::Fail(const char* message) {
    ErrorMessage = message;
    return false;
}

bool AppendixReader::Seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::uint64_t AppendixReader::Position() const {
    off_t p = ::lseek(fd_, 0, SEEK_CUR);
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

std::uint64_t AppendixReader::FileSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t AppendixReader::BytesLeft() const {
    std::uint64_t size = FileSize(), pos = Position();
    return pos >= size ? 0 : size - pos;
}

long long AppendixReader::ReadBytes(void* buffer, std::uint64_t n) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd_, p + done, static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1 << 20)));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += static_cast<std::uint64_t>(r);
    }
    return static_cast<long long>(done);
}

bool AppendixReader::OpenPackage(const QelString& path) {
    ClosePackage();
    PackagePath = path;
    ErrorMessage.Clear();
    AppendixPosition = 0;
    std::string host = dz::fs::hostPath(ToUtf8(path)).string();
    int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = host.empty() ? ENOENT : errno;
        if (err == ENOENT || err == ENOTDIR) {
            ErrorMessage.Format("Target file %s not found", path.Text());
        } else if (err == EACCES || err == EPERM) {
            ErrorMessage.Format("Error opening target file %s: access denied.", path.Text());
        } else {
            ErrorMessage.Format("Error %u opening file %s", Win32FromErrno(err), path.Text());
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        ErrorMessage.Format("Error opening target file %s: access denied.", path.Text());
        return false;
    }
    fd_ = fd;
    return LocateAppendix();
}

bool AppendixReader::ElfImageEnd(const unsigned char* h, std::uint64_t& end) {
    const bool is64 = h[4] == 2;
    const bool big = h[5] == 2;
    if ((h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2))
        return Fail("Unable to read ELF header.");
    const std::uint64_t size = FileSize();
    std::uint64_t phoff, shoff, ehsize, phentsize, phnum, shentsize, shnum;
    if (is64) {
        phoff = rd(h + 32, 8, big);
        shoff = rd(h + 40, 8, big);
        ehsize = rd(h + 52, 2, big);
        phentsize = rd(h + 54, 2, big);
        phnum = rd(h + 56, 2, big);
        shentsize = rd(h + 58, 2, big);
        shnum = rd(h + 60, 2, big);
    } else {
        phoff = rd(h + 28, 4, big);
        shoff = rd(h + 32, 4, big);
        ehsize = rd(h + 40, 2, big);
        phentsize = rd(h + 42, 2, big);
        phnum = rd(h + 44, 2, big);
        shentsize = rd(h + 46, 2, big);
        shnum = rd(h + 48, 2, big);
    }
    const std::uint64_t shNeed = is64 ? 64 : 40, phNeed = is64 ? 56 : 32;
    end = std::max<std::uint64_t>(ehsize, is64 ? 64 : 52);

    // Section headers: the table itself and every section that has bytes in the file.
    if (shoff != 0) {
        if (shentsize < shNeed)
            return Fail("Unable to read Section Table.");
        unsigned char sh[64];
        if (shnum == 0) {
            // Extended numbering: the count sits in the first header's size field.
            if (!Seek(shoff) || ReadBytes(sh, shNeed) != static_cast<long long>(shNeed))
                return Fail("Unable to read Section Table.");
            shnum = is64 ? rd(sh + 32, 8, big) : rd(sh + 20, 4, big);
        }
        std::uint64_t tableBytes = mulSat(shnum, shentsize);
        if (shoff > size || tableBytes > size - shoff)
            return Fail("Unable to read Section Table.");
        end = std::max(end, shoff + tableBytes);
        for (std::uint64_t i = 0; i < shnum; ++i) {
            if (!Seek(shoff + i * shentsize) || ReadBytes(sh, shNeed) != static_cast<long long>(shNeed))
                return Fail("Unable to read Section Table.");
            std::uint64_t type = rd(sh + 4, 4, big);
            std::uint64_t off = is64 ? rd(sh + 24, 8, big) : rd(sh + 16, 4, big);
            std::uint64_t len = is64 ? rd(sh + 32, 8, big) : rd(sh + 20, 4, big);
            if (type == 8 /* SHT_NOBITS */ || type == 0 /* SHT_NULL */)
                continue;
            end = std::max(end, addSat(off, len));
        }
    }
    if (phoff != 0 && phnum != 0) {
        if (phentsize < phNeed)
            return Fail("Unable to read Program Header Table.");
        std::uint64_t tableBytes = mulSat(phnum, phentsize);
        if (phoff > size || tableBytes > size - phoff)
            return Fail("Unable to read Program Header Table.");
        end = std::max(end, phoff + tableBytes);
        unsigned char ph[56];
        for (std::uint64_t i = 0; i < phnum; ++i) {
            if (!Seek(phoff + i * phentsize) || ReadBytes(ph, phNeed) != static_cast<long long>(phNeed))
                return Fail("Unable to read Program Header Table.");
            std::uint64_t off = is64 ? rd(ph + 8, 8, big) : rd(ph + 4, 4, big);
            std::uint64_t len = is64 ? rd(ph + 32, 8, big) : rd(ph + 16, 4, big);
            end = std::max(end, addSat(off, len));
        }
    }
    return true;
}

bool AppendixReader::PeImageEnd(const unsigned char* dos, std::uint64_t& end) {
    std::uint64_t peOffset = rd(dos + 60, 4, false);
    unsigned char sig[4];
    if (!Seek(peOffset) || ReadBytes(sig, 4) != 4)
        return Fail("Unable to read Windows header signature.");
    if (std::memcmp(sig, "PE\0\0", 4) != 0)
        return Fail("Executable is not PE format.");
    unsigned char fileHeader[20];
    if (ReadBytes(fileHeader, 20) != 20)
        return Fail("Unable to read PE header.");
    unsigned char opt[224];
    if (ReadBytes(opt, 224) != 224)
        return Fail("Unable to read Opt header.");
    std::uint64_t sections = rd(fileHeader + 2, 2, false);
    std::uint64_t tableBytes = sections * 40;
    if (tableBytes > BytesLeft())
        return Fail("Unable to read Section Table.");
    if (sectionTable_.SetSize(tableBytes) == nullptr && tableBytes > 0)
        return Fail("Out of memory.");
    if (tableBytes && ReadBytes(sectionTable_.Data(), tableBytes) != static_cast<long long>(tableBytes))
        return Fail("Unable to read Section Table.");
    std::uint32_t e = 0;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const unsigned char* s = sectionTable_.Data() + i * 40;
        std::uint32_t rawSize = static_cast<std::uint32_t>(rd(s + 16, 4, false));
        std::uint32_t rawPtr = static_cast<std::uint32_t>(rd(s + 20, 4, false));
        e = std::max<std::uint32_t>(e, rawPtr + rawSize);
    }
    end = e;
    return true;
}

bool AppendixReader::LocateImageEnd(std::uint64_t& end) {
    if (!Seek(0))
        return Fail("Read error on EXE file.");
    unsigned char head[64];
    if (ReadBytes(head, 64) != 64)
        return Fail("Unable to read DOS header.");
    if (std::memcmp(head, "\x7f" "ELF", 4) == 0)
        return ElfImageEnd(head, end);
    if (head[0] != 'M' || head[1] != 'Z')
        return Fail("MZ Signature missing.");
    return PeImageEnd(head, end);
}

bool AppendixReader::LocateAppendix() {
    ErrorMessage.Clear();
    std::uint64_t e = 0;
    if (!LocateImageEnd(e))
        return false;
    if (e >= FileSize())
        return Fail("Install information not found.");
    if (!Seek(e))
        return Fail("Read error on EXE file.");
    long long got = ReadBytes(ScanBuffer, sizeof ScanBuffer);
    if (got < 0)
        return Fail("Read error on EXE file.");
    std::uint64_t n = static_cast<std::uint64_t>(got);
    std::uint64_t base = e;
    while (n >= kSignatureSize) {
        for (std::uint64_t p = 0; p + kSignatureSize <= n; ++p) {
            if (std::memcmp(ScanBuffer + p, kAppendixSignature, kSignatureSize) == 0) {
                AppendixPosition = base + p;
                return true;
            }
        }
        std::memmove(ScanBuffer, ScanBuffer + n - 16, 16);
        base += n - 16;
        got = ReadBytes(ScanBuffer + 16, sizeof ScanBuffer - 16);
        if (got < 0)
            return Fail("Read error on EXE file.");
        n = 16 + static_cast<std::uint64_t>(got);
        if (got == 0)
            break;
    }
    return Fail("Install information not found.");
}

bool AppendixReader::CheckAppendixVersion() {
    ErrorMessage.Clear();
    if (AppendixPosition == 0) {
        ResetRecord();
        return Fail("Appendix position not known");
    }
    unsigned char h[kRecordHeaderSize];
    bool ok = Seek(AppendixPosition + kSignatureSize) && ReadBytes(h, kRecordHeaderSize) == kRecordHeaderSize;
    if (ok) {
        RecordHeader v = DecodeHeader(h);
        ok = v.Code == -1 && static_cast<std::int32_t>(v.TextLength) <= kAppendixVersion;
    }
    ResetRecord();
    if (!ok)
        return Fail("Install information is wrong version.");
    DestinationFolder.Clear();
    return true;
}

std::int32_t AppendixReader::ReadRecordRaw(QelString& rawText) {
    ErrorMessage.Clear();
    rawText.Clear();
    RawText.Clear();
    unsigned char h[kRecordHeaderSize];
    if (fd_ < 0 || ReadBytes(h, kRecordHeaderSize) != kRecordHeaderSize) {
        ResetRecord();
        ErrorMessage = "Read fail on install file.";
        return -1;
    }
    Header = DecodeHeader(h);
    if (Header.TextLength > 0) {
        // The length is checked against the file before any room is made for it.
        if (Header.TextLength > BytesLeft()) {
            ResetRecord();
            ErrorMessage = "Read fail on install file (text component).";
            return -1;
        }
        std::string text(Header.TextLength, '\0');
        if (ReadBytes(text.data(), Header.TextLength) != static_cast<long long>(Header.TextLength)) {
            ResetRecord();
            ErrorMessage = "Read fail on install file (text component).";
            return -1;
        }
        text.resize(std::strlen(text.c_str()));
        RawText = QelString(text);
    }
    rawText = RawText;
    RecordFileName.Clear();
    return Header.Code;
}

std::int32_t AppendixReader::ExpandRecord(QelString& text, const QelStringList& variables) {
    ErrorMessage.Clear();
    try {
        text = SubstituteText(RawText, variables);
    } catch (const QelString& failure) {
        ErrorMessage.Format("Error in install file (string substitution): %s", failure.Text());
        text.Clear();
        return -1;
    }
    if (KeepsFileName(Header.Code))
        RecordFileName = text;
    else
        RecordFileName.Clear();
    if (Header.Code == DRT_TEMP)
        DestinationFolder = text;
    return Header.Code;
}

std::int32_t AppendixReader::ReadRecord(QelString& text, const QelStringList& variables) {
    QelString raw;
    if (ReadRecordRaw(raw) == -1 && !ErrorMessage.IsEmpty()) {
        text.Clear();
        return -1;
    }
    return ExpandRecord(text, variables);
}

void AppendixReader::ReadDataBlock(QelBuffer& buffer) {
    if (Header.DataLength >= (std::int64_t(1) << 32) || Header.DataLength < -1) {
        ErrorMessage = "Data block too large";
        ThrowText(ErrorMessage);
    }
    std::uint64_t n = Header.DataLength > 0 ? static_cast<std::uint64_t>(Header.DataLength) : 0;
    if (n > BytesLeft()) {
        ErrorMessage = "Read error on install file";
        ThrowText(ErrorMessage);
    }
    if (buffer.SetSize(n) == nullptr && n > 0) {
        ErrorMessage = "Read error on install file";
        ThrowText(ErrorMessage);
    }
    if (n > 0)
        ReadDataBlockExact(buffer.Data(), n);
}

void AppendixReader::ReadDataBlockExact(void* memory, std::uint64_t size) {
    if (Header.DataLength < 0 || static_cast<std::uint64_t>(Header.DataLength) != size) {
        ErrorMessage = "Incorrect size data block";
        ThrowText(ErrorMessage);
    }
    if (size > BytesLeft() || ReadBytes(memory, size) != static_cast<long long>(size)) {
        ErrorMessage = "Read error on install file";
        ThrowText(ErrorMessage);
    }
}

void AppendixReader::SkipDataBlock() {
    if (Header.DataLength > 0) {
        std::uint64_t left = BytesLeft();
        auto n = static_cast<std::uint64_t>(Header.DataLength);
        if (n > left)
            ::lseek(fd_, 0, SEEK_END);
        else
            ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR);
        Header.DataLength = 0;
    }
}

void AppendixReader::ResetRecord() {
    Header.Code = -1;
    Header.TextLength = 0;
    Header.DataLength = -1;
    RecordFileName.Clear();
}

QelString AppendixReader::OutputPath(const QelString& name) const {
    if (DestinationFolder.IsEmpty())
        return name;
    QelString out = DestinationFolder;
    out.Append('\\');
    out.Append(name);
    return out;
}

void AppendixReader::SetOutputFolder(const QelString& path) {
    DestinationFolder = path;
    SetOutputFolder();
}

void AppendixReader::SetOutputFolder() {
    if (!DestinationFolder.IsEmpty())
        CreateFolderLevels(DestinationFolder);
}

void AppendixReader::AssignOutputFolder(const QelString& path) { DestinationFolder = path; }

bool AppendixReader::IsAcceptableFileName(const QelString& name) {
    // Characters no Windows file name may hold (wildcards, quotes, pipes and
    // control characters) are refused: such a name would be read as a
    // pattern or split a command line.
    for (unsigned char c : name.View())
        if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return false;
    return !LeavesItsFolder(name);
}

bool AppendixReader::RecreateFile() {
    if (RecordFileName.IsEmpty() || Header.DataLength < 0) {
        ErrorMessage = "Recreate file called when not positioned on data record.";
        SkipDataBlock();
        return false;
    }
    if (DestinationFolder.IsEmpty()) {
        ErrorMessage = "Attempt to create file when output folder not set.";
        SkipDataBlock();
        return false;
    }
    // A packaged file goes into the output folder and nowhere else: a name
    // that climbs out of it, or names a root or a drive of its own, is refused.
    if (!IsAcceptableFileName(RecordFileName)) {
        ErrorMessage.Format("Illegal file name in install file: %s", RecordFileName.Text());
        SkipDataBlock();
        return false;
    }
    const QelString path = OutputPath();
    const std::string utf8 = ToUtf8(path);
    auto creationFailure = [&](std::uint32_t code) {
        SkipDataBlock();
        if (code == ERROR_ACCESS_DENIED_CODE)
            ErrorMessage.Format("Error creating %s: access denied.", path.Text());
        else
            ErrorMessage.Format("Error %d when creating file %s", static_cast<int>(code), path.Text());
        return false;
    };
    std::filesystem::path host = dz::fs::hostPath(utf8);
    if (host.empty() || !dz::fs::folderExists(ToUtf8([&] { QelString f; SplitPath(path, &f, nullptr); return f; }())))
        return creationFailure(ERROR_PATH_NOT_FOUND_CODE);
    std::uint32_t attrs = dz::fs::attributes(utf8);
    if (attrs != dz::fs::INVALID_FILE_ATTRIBUTES &&
        (attrs & (dz::fs::FILE_ATTRIBUTE_DIRECTORY | dz::fs::FILE_ATTRIBUTE_READONLY)))
        return creationFailure(ERROR_ACCESS_DENIED_CODE);

    // The file is written under a temporary name beside its destination and
    // renamed when complete, so that a cancelled or failed write never leaves
    // a truncated file in place of a good one.
    std::filesystem::path temp = host;
    temp += ".kitterby-part";
    // Made afresh: a leftover of an earlier run, or a link placed under the
    // temporary name, is never written through.
    ::unlink(temp.c_str());
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
        return creationFailure(Win32FromErrno(errno));

    ErrorMessage.Clear();
    std::uint64_t left = static_cast<std::uint64_t>(Header.DataLength);
    while (left > 0 && ErrorMessage.IsEmpty()) {
        if (cancelRequested()) {
            ErrorMessage = "Cancelled by user.";
            SkipDataBlock();
            break;
        }
        std::uint64_t piece = std::min<std::uint64_t>(left, sizeof ScanBuffer);
        if (ReadBytes(ScanBuffer, piece) != static_cast<long long>(piece)) {
            ::close(out);
            ::unlink(temp.c_str());
            ErrorMessage = "Read fail on installation file whilst reading file restore data.";
            ThrowText(ErrorMessage);
        }
        std::size_t written = 0;
        while (written < piece) {
            ssize_t w = ::write(out, ScanBuffer + written, static_cast<std::size_t>(piece - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            written += static_cast<std::size_t>(w);
        }
        left -= piece;
        Header.DataLength = static_cast<std::int64_t>(left);
        if (written != piece) {
            ErrorMessage.Format("Write fail on file %s", path.Text());
            SkipDataBlock();
        }
    }
    if (::close(out) != 0 && ErrorMessage.IsEmpty())
        ErrorMessage.Format("Write fail on file %s", path.Text());
    Header.DataLength = -1;
    if (ErrorMessage.IsEmpty() && Header.FileTime != 0) {
        // The written file takes the packaged time, so that the update rule
        // compares like with like on the next run.
        std::uint64_t units = Header.FileTime > kFileTimeUnixEpoch ? Header.FileTime - kFileTimeUnixEpoch : 0;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_NOW;
        times[1].tv_sec = static_cast<time_t>(units / 10000000ull);
        times[1].tv_nsec = static_cast<long>((units % 10000000ull) * 100);
        ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
    }
    if (ErrorMessage.IsEmpty() && ::rename(temp.c_str(), host.c_str()) != 0)
        ErrorMessage.Format("Write fail on file %s", path.Text());
    if (!ErrorMessage.IsEmpty()) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace kitterby

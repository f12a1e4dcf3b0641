/*
 * Reads the install information appended to an executable and writes its packaged files out.
 * OpenPackage finds the end of the image and the signature behind it; CheckAppendixVersion then
 * leaves the position at the first record. From there records are read in sequence, and the data
 * block of one must be read, skipped or recreated as a file before the next header is read.
 * Header, RawText, RecordFileName and DestinationFolder carry the state between these calls.
 * ErrorMessage holds the reason for a failure, and the data block reads throw it as well.
 */
#include "Kitterby/core/AppendixReader.h"

#include "Kitterby/core/Expansion.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/SystemError.h"
#include "platform/fs/FileSystem.h"
#include "platform/version/ImageEnd.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace kitterby {

namespace {
std::mutex g_cancelMutex;
std::function<bool()> g_cancelCheck;

// The check is copied under the lock and called outside it, so a slow check holds nobody up and
// one that calls SetCancelCheck does not deadlock.
bool cancelRequested() {
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(g_cancelMutex);
        check = g_cancelCheck;
    }
    return check ? check() : false;
}

} // namespace

// The check is shared by all readers in the process; an empty function means that nothing is ever
// cancelled.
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
    file_.close();
    fileSize_ = 0;
    position_ = 0;
}

bool AppendixReader::Fail(const char* message) {
    ErrorMessage = message;
    return false;
}

// The position is kept here as well as in the handle, so that the checks of
// lengths against the bytes left ask the host nothing.
bool AppendixReader::Seek(std::uint64_t offset) {
    if (!file_.seek(offset))
        return false;
    position_ = offset;
    return true;
}

std::uint64_t AppendixReader::Position() const { return position_; }

// The package does not change while it is read: its size is taken once.
std::uint64_t AppendixReader::FileSize() const { return fileSize_; }

// A position past the end counts as nothing left; the unsigned subtraction would otherwise wrap to
// a huge number.
std::uint64_t AppendixReader::BytesLeft() const {
    std::uint64_t size = FileSize(), pos = Position();
    return pos >= size ? 0 : size - pos;
}

// A short read returns the smaller count, so callers compare it with what they asked for. After a
// failed read the handle is asked where it stands, with 0 if it cannot tell.
long long AppendixReader::ReadBytes(void* buffer, std::uint64_t n) {
    const long long got = file_.read(buffer, n);
    if (got >= 0)
        position_ += static_cast<std::uint64_t>(got);
    else
        position_ = file_.position().value_or(0);
    return got;
}

// The new handle becomes file_ only once it is known to be an open file and not a folder. If
// LocateAppendix then fails, the package stays open until ClosePackage or the next OpenPackage.
bool AppendixReader::OpenPackage(const QelString& path) {
    ClosePackage();
    PackagePath = path;
    ErrorMessage.Clear();
    AppendixPosition = 0;
    std::error_code ec;
    dz::fs::File file = dz::fs::File::open(ToUtf8(path), dz::fs::OpenMode::Read, &ec);
    if (!file.isOpen()) {
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
            ErrorMessage.Format("Target file %s not found", path.Text());
        } else if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
            ErrorMessage.Format("Error opening target file %s: access denied.", path.Text());
        } else {
            ErrorMessage.Format("Error %u opening file %s", Win32FromError(ec), path.Text());
        }
        return false;
    }
    if (file.isFolder()) {
        ErrorMessage.Format("Error opening target file %s: access denied.", path.Text());
        return false;
    }
    file_ = std::move(file);
    fileSize_ = file_.size().value_or(0);
    position_ = 0;
    return LocateAppendix();
}

bool AppendixReader::LocateImageEnd(std::uint64_t& end) {
    // The search reads by offset through readAt and leaves position_ alone; LocateAppendix seeks
    // before its own first read.
    const dz::ver::ImageEnd found = dz::ver::findImageEnd(
        [this](std::uint64_t offset, void* buffer, std::uint64_t n) { return file_.readAt(offset, buffer, n); },
        FileSize());
    using F = dz::ver::ImageEndFailure;
    switch (found.failure) {
    case F::None: end = found.end; return true;
    case F::NoHeader: return Fail("Unable to read DOS header.");
    case F::UnknownFormat: return Fail("MZ Signature missing.");
    case F::ElfHeader: return Fail("Unable to read ELF header.");
    case F::ElfSectionTable: return Fail("Unable to read Section Table.");
    case F::ElfProgramHeaderTable: return Fail("Unable to read Program Header Table.");
    case F::PeSignatureUnreadable: return Fail("Unable to read Windows header signature.");
    case F::NotPe: return Fail("Executable is not PE format.");
    case F::PeHeader: return Fail("Unable to read PE header.");
    case F::PeOptionalHeader: return Fail("Unable to read Opt header.");
    case F::PeSectionTable: return Fail("Unable to read Section Table.");
    }
    return Fail("Read error on EXE file.");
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
        // The last 16 bytes, one less than the signature, are kept in front of the next read, so a
        // signature split between two reads is still found. With n = 1000 and base = 5000, the
        // kept bytes start at file offset 5984, which becomes the new base.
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

// The version header is laid out like a record, with Code -1 and the version in TextLength. On
// success the next read starts at the first record, 17 + 24 = 41 bytes after the start of the
// signature.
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

// Returns -1 for a failed read but also for a stored code of -1; a non-empty ErrorMessage tells
// the failure apart. On success the position is at the start of the record's data block, if it has
// one.
std::int32_t AppendixReader::ReadRecordRaw(QelString& rawText) {
    ErrorMessage.Clear();
    rawText.Clear();
    RawText.Clear();
    unsigned char h[kRecordHeaderSize];
    if (!file_.isOpen() || ReadBytes(h, kRecordHeaderSize) != kRecordHeaderSize) {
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
        // The text ends at its first zero byte, so a stored terminator does not become part of it.
        text.resize(std::strlen(text.c_str()));
        RawText = QelString(text);
    }
    rawText = RawText;
    RecordFileName.Clear();
    return Header.Code;
}

// Works from RawText and reads nothing from the file, so a record can be expanded after
// ReadRecordRaw once its variables are known.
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
    // Only notes the folder; SetOutputFolder is what creates it on disk.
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

// A length of -1 or 0 gives an empty buffer, and 4 GB or more is refused. Header.DataLength is
// left as it was, so SkipDataBlock must not follow a successful read: it would skip the same
// length again, into the next record.
void AppendixReader::ReadDataBlock(QelBuffer& buffer) {
    if (Header.DataLength >= (std::int64_t(1) << 32) || Header.DataLength < -1) {
        ErrorMessage = "Data block too large";
        ThrowText(ErrorMessage);
    }
    std::uint64_t n = Header.DataLength > 0 ? static_cast<std::uint64_t>(Header.DataLength) : 0;
    // Checked before SetSize, so that a damaged length does not lead to a large allocation.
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

// Setting the length to 0 makes a second call harmless. A block longer than the rest of the file
// moves to its end, where the next header read fails.
void AppendixReader::SkipDataBlock() {
    if (Header.DataLength > 0) {
        std::uint64_t left = BytesLeft();
        auto n = static_cast<std::uint64_t>(Header.DataLength);
        if (n > left) {
            file_.seekToEnd();
            position_ = file_.position().value_or(0);
        } else if (file_.skip(n)) {
            position_ += n;
        }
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

// The bytes are taken as unsigned, so those of 128 and above do not fall under the test for
// control characters. Separators are not refused here; LeavesItsFolder judges the path.
bool AppendixReader::IsAcceptableFileName(const QelString& name) {
    // Characters no Windows file name may hold (wildcards, quotes, pipes and
    // control characters) are refused: such a name would be read as a
    // pattern or split a command line.
    for (unsigned char c : name.View())
        if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return false;
    return !LeavesItsFolder(name);
}

// A length of 0 is valid and makes an empty file; -1 means there is no block. The refusals before
// the copy skip the block, so the caller can go on with the next record.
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
    // The file is written under a temporary name beside its destination and
    // renamed when complete, so that a cancelled or failed write never leaves
    // a truncated file in place of a good one. The temporary file is made
    // afresh: a leftover of an earlier run, or a link placed under its name,
    // is never written through.
    std::error_code openError;
    dz::fs::File out = dz::fs::File::openReplacement(utf8, ".kitterby-part", &openError);
    if (!out.isOpen()) {
        if (openError == std::errc::no_such_file_or_directory)
            return creationFailure(ERROR_PATH_NOT_FOUND_CODE);
        if (openError == std::errc::is_a_directory || openError == std::errc::permission_denied)
            return creationFailure(ERROR_ACCESS_DENIED_CODE);
        return creationFailure(Win32FromError(openError));
    }

    // The loop below runs while ErrorMessage is empty, so text left from an earlier call would
    // stop the copy and count as its failure.
    ErrorMessage.Clear();
    WroteExecutableImage = false;
    bool firstPiece = true;
    // Copied in large pieces (the cancel question is asked before each).
    if (copyBuffer_.empty())
        copyBuffer_.resize(kCopyPiece);
    std::uint64_t left = static_cast<std::uint64_t>(Header.DataLength);
    while (left > 0 && ErrorMessage.IsEmpty()) {
        if (cancelRequested()) {
            ErrorMessage = "Cancelled by user.";
            SkipDataBlock();
            break;
        }
        std::uint64_t piece = std::min<std::uint64_t>(left, copyBuffer_.size());
        // A short read throws, unlike a failed write, which returns false. The output is closed
        // first, so the temporary file goes.
        if (ReadBytes(copyBuffer_.data(), piece) != static_cast<long long>(piece)) {
            out.close();
            ErrorMessage = "Read fail on installation file whilst reading file restore data.";
            ThrowText(ErrorMessage);
        }
        if (firstPiece) {
            firstPiece = false;
            // The sizes are tested because copyBuffer_ is reused: after a one-byte piece the bytes
            // behind it may belong to the previous file. An empty file leaves the flag false.
            WroteExecutableImage = (piece >= 4 && std::memcmp(copyBuffer_.data(), "\x7f" "ELF", 4) == 0) ||
                                   (piece >= 2 && copyBuffer_[0] == 'M' && copyBuffer_[1] == 'Z');
        }
        const bool written = out.write(copyBuffer_.data(), piece);
        // The piece has already left the package, even if writing it failed. Lowering the length
        // first makes SkipDataBlock pass over the rest alone: 40 bytes when 60 of 100 were read.
        left -= piece;
        Header.DataLength = static_cast<std::int64_t>(left);
        if (!written) {
            ErrorMessage.Format("Write fail on file %s", path.Text());
            SkipDataBlock();
        }
    }
    // The block is used up, so a second call for the same record is refused.
    Header.DataLength = -1;
    // A time before 1970 is raised to the start of 1970, and a stored 0 sets no time. This comes
    // before commit, while the file still has its temporary name.
    if (ErrorMessage.IsEmpty() && Header.FileTime != 0) {
        // The written file takes the packaged time, so that the update rule
        // compares like with like on the next run.
        out.setLastWriteFileTime(std::max<std::uint64_t>(Header.FileTime, kFileTimeUnixEpoch));
    }
    if (ErrorMessage.IsEmpty() && !out.commit())
        ErrorMessage.Format("Write fail on file %s", path.Text());
    if (!ErrorMessage.IsEmpty()) {
        out.close(); // the temporary file goes
        return false;
    }
    return true;
}

} // namespace kitterby

// Finds the install information appended to the installer's executable and
// hands out its records one at a time.
//
// The search starts at the end of the executable image, which itself holds
// the signature among its constant data: for an ELF file the end of its
// sections, segments and section-header table; for a PE file the end of its
// last section. Lengths read from the file are checked against the bytes left
// before anything is allocated.
#pragma once

#include "Kitterby/core/Appendix.h"
#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"
#include "platform/fs/File.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kitterby {

class AppendixReader {
public:
    explicit AppendixReader(bool uninstall);
    virtual ~AppendixReader();
    AppendixReader(const AppendixReader&) = delete;
    AppendixReader& operator=(const AppendixReader&) = delete;

    QelString ErrorMessage;
    int Verbose = 0;
    QelStringList AlternativeFolders;
    RecordHeader Header;
    QelString RecordFileName;
    std::uint64_t AppendixPosition = 0;
    unsigned char ScanBuffer[4096] = {};
    QelString PackagePath;
    QelString DestinationFolder;
    int UninstallMode = 0;
    // The raw text of the current record, before expansion.
    QelString RawText;

    // path is a Windows path.
    bool OpenPackage(const QelString& path);
    void ClosePackage();
    bool IsOpen() const { return file_.isOpen(); }
    bool CheckAppendixVersion();
    // Reads the next header and text and expands the text.
    std::int32_t ReadRecord(QelString& text, const QelStringList& variables);
    // Reads the next header and text without expanding it: the caller expands
    // it with ExpandRecord once it knows the record will be handled.
    std::int32_t ReadRecordRaw(QelString& rawText);
    // Expands the current record's text; -1 with ErrorMessage on failure.
    std::int32_t ExpandRecord(QelString& text, const QelStringList& variables);
    void ReadDataBlock(QelBuffer& buffer);
    void ReadDataBlockExact(void* memory, std::uint64_t size);
    void SkipDataBlock();
    void ResetRecord();
    QelString OutputPath(const QelString& name) const;
    QelString OutputPath() const { return OutputPath(RecordFileName); }
    void SetOutputFolder(const QelString& path);
    void SetOutputFolder();
    void AssignOutputFolder(const QelString& path);
    static bool KeepsFileName(std::int32_t code) { return CodeKeepsFileName(code); }
    static QelString DirectiveName(std::int32_t code) { return QelString(DirectiveNameText(code)); }

    // False for a packaged file name that would leave the output folder or
    // holds characters no Windows file name may hold.
    static bool IsAcceptableFileName(const QelString& name);

    // Writes the current record's data block to OutputPath(); see the .cpp.
    bool RecreateFile();
    // Whether the file RecreateFile last wrote begins as an ELF or PE image.
    bool WroteExecutableImage = false;

    // Bytes from the current position to the end of the file.
    std::uint64_t BytesLeft() const;
    // Reads up to n bytes; answers the count read, or -1 on an error.
    long long ReadBytes(void* buffer, std::uint64_t n);

    // The cancel question asked before each piece of a file is written.
    static void SetCancelCheck(std::function<bool()> check);

private:
    bool LocateAppendix();
    bool LocateImageEnd(std::uint64_t& end);
    bool Seek(std::uint64_t offset);
    std::uint64_t Position() const;
    std::uint64_t FileSize() const;
    bool Fail(const char* message);

    dz::fs::File file_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t position_ = 0;
    static constexpr std::size_t kCopyPiece = 1 << 16;
    std::vector<unsigned char> copyBuffer_;
};

} // namespace kitterby

/*
 * Installs packaged files, unpacks zip archives through a library and runs programs, reporting
 * progress and failures to the logs. For a file, the reader must already stand at its record; the
 * data block is then either skipped or written out, and only a written file enters the inventory.
 * Unpacking reports its failures as message text, while running a program answers with a result
 * code.
 */
#include "Kitterby/core/FileInstall.h"

#include "Kitterby/core/FileVersion.h"
#include "Kitterby/core/InstallUi.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/SystemError.h"
#include "platform/com/Library.h"
#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"

#include <cstring>

namespace kitterby {

namespace {

// Turns the exception for a file without readable version data into false and leaves version
// untouched. A version block whose fixed part is too short still succeeds, with "0, 0, 0, 0".
bool versionOf(const QelString& path, QelString& version) {
    try {
        VersionInfo info(path);
        version = FormatVersion(info.FixedVersion());
        return true;
    } catch (const QelString&) {
        return false;
    }
}

void boxAndLog(LogFile& log, const QelString& text) {
    LogLine(text);
    WriteLogLine(log, text);
}

} // namespace

int InstallFile(AppendixReader& reader, LogFile& inventory, LogFile& log, bool updateOnly, bool existed) {
    const QelString path = reader.OutputPath();
    Shared().LastInstalledFile = path;
    QelString before;
    QelString description = path;
    // A file that does not exist yet is not opened for its version; the description then stays the
    // plain path.
    if (existed && versionOf(path, before))
        description.Format("%s (vn %s)", path.Text(), before.Text());
    if (reader.Verbose)
        WriteLogLine(log, QelString::Formatted("Installing %s", path.Text()));
    std::uint64_t installed = 0;
    if (updateOnly && existed && GetFileWriteTime(path, &installed)) {
        if (reader.Verbose)
            WriteLogLine(log, QelString::Formatted("Package Vn: %s, Installed Vn: %s",
                                                   FileTimeToText(reader.Header.FileTime).Text(),
                                                   FileTimeToText(installed).Text()));
        // Equal times count as up to date, so installing the same package twice writes the file
        // once. If the installed time cannot be read, the file is written.
        if (reader.Header.FileTime <= installed) {
            // The data block must be passed over even though it is not wanted, because the next
            // record starts behind it.
            reader.SkipDataBlock();
            boxAndLog(log, QelString::Formatted("Already up to date: %s", description.Text()));
            return 0;
        }
    }
    boxAndLog(log, QelString::Formatted("Recreating file: %s", path.Text()));
    // A failed write returns the same 0 as a file that was up to date; the two differ only in what
    // is logged.
    if (!reader.RecreateFile()) {
        boxAndLog(log, QelString::Formatted("Failed to recreate file: %s", reader.ErrorMessage.Text()));
        return 0;
    }
    // Only an executable image carries a version block.
    QelString after;
    if (reader.WroteExecutableImage && versionOf(path, after))
        boxAndLog(log, QelString::Formatted("Installed %s vn %s", path.Text(), after.Text()));
    // The inventory names the file alone, so that tidying up can find it.
    WriteLogLine(inventory, QelString::Formatted("  %s", path.Text()));
    return 1;
}

QelString UnzipArchive(const QelString& archivePath, const QelString& destinationFolder) {
    // The library is looked for in the destination folder itself, so it has to be there before the
    // archive is unpacked.
    QelString libraryPath = destinationFolder;
    libraryPath.Append("\\Dunzip32.dll");
    const std::string libraryFile = ToUtf8(libraryPath);
    dz::com::Library library;
    if (dz::fs::fileExists(libraryFile))
        library = dz::com::loadLibrary(libraryFile);
    if (!library)
        return QelString("Failed to load unzip library.  Unable to extract zipped component");
    using Entry = std::uint32_t (*)(void*);
    using HandleOf = std::uint32_t (*)(const char*);
    using Release = void (*)(std::uint32_t);
    auto entry = library.function<Entry>("dunzip");
    auto handleOf = library.function<HandleOf>("dunzip_handle");
    auto release = library.function<Release>("dunzip_release");
    // All three functions are checked before any handle is requested, so this early return has
    // nothing to release.
    if (!entry || !handleOf || !release)
        return QelString("Failed to find unzip in library.");
    unsigned char command[kUnzipCommandSize] = {};
    // Stores the value lowest byte first at a byte offset: put32(0, 142) writes 8E 00 00 00.
    // Fields not set below keep the zeros of the initialised array.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            command[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    std::uint32_t archive = handleOf(archivePath.Text());
    std::uint32_t pattern = handleOf("*.*");
    std::uint32_t dest = handleOf(destinationFolder.Text());
    put32(0, kUnzipCommandSize);
    put32(4, 8);
    put32(8, archive);
    put32(16, pattern);
    put32(20, 0xFFFFFFFFu);
    put32(24, dest);
    put32(36, 1);
    put32(40, 1);
    put32(48, 1);
    put32(52, 1);
    put32(56, 1);
    std::uint32_t result = entry(command);
    // The command record holds the handles themselves, so they may be released only after entry
    // has returned. This happens before the result is looked at, so a failed run releases them
    // too.
    release(archive);
    release(pattern);
    release(dest);
    if (result == 0)
        return QelString("");
    return QelString::Formatted("Unzip returned %u", result);
}

QelString QuoteIfBlank(const QelString& path) {
    // FindChar signals a miss with a position not below the length, hence the comparison. An empty
    // path comes back unchanged.
    if (path.FindChar(' ', true) < path.Length() || path.FindChar('\t', true) < path.Length())
        return QelString::Formatted("\"%s\"", path.Text());
    return path;
}

int RunProgram(const QelString& commandLine, const QelString& workingFolder, LogFile& log, bool verbose,
               std::uint32_t* exitCode) {
    WriteLogLine(log, QelString::Formatted("Running %s", commandLine.Text()));
    std::uint32_t error = 0;
    auto process = dz::process::Process::start(ToUtf8(commandLine), ToUtf8(workingFolder), &error);
    if (!process) {
        // Trimmed so that blanks or a line break at the ends of the system's text do not spoil the
        // log line.
        QelString message = QelString::SystemErrorText(error);
        message.Trim();
        QelString lines[3] = {QelString("Failed to run:"), QelString::Formatted("  %s", commandLine.Text()),
                              QelString::Formatted("  Error 0x%08X: %s", error, message.Text())};
        for (const auto& l : lines) {
            LogLine(l);
            WriteLogLine(log, l);
        }
        return RunNotStarted;
    }
    // The program is waited for on its process, a second at a time, so that
    // a cancel is seen within about a second.
    for (;;) {
        // The end of the program is tested before the cancel, so a program that finishes within
        // the current second counts as ended even if a cancel was requested meanwhile.
        if (process->wait(1000)) {
            if (verbose)
                WriteLogLine(log, QelString("Process has finished"));
            // Only this path writes exitCode; after a cancel or a failed start the caller's value
            // is unchanged. An exit code that cannot be had reads as 0.
            if (exitCode)
                *exitCode = process->exitCode().value_or(0);
            return RunEnded;
        }
        if (IsCancelRequested()) {
            WriteLogLine(log, QelString::Formatted("User abort whilst running %s", commandLine.Text()));
            return RunCancelled;
        }
    }
}

} // namespace kitterby

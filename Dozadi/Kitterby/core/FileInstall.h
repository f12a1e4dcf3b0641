// Writing packaged files by the update rule, unpacking zip archives through
// "Dunzip32.dll", and running programs with a cancellable wait.
#pragma once

#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/LogFile.h"
#include "Kitterby/core/QelString.h"

#include <cstdint>

namespace kitterby {

// The 142-byte command record of the unzip entry point. The three text
// fields carry 32-bit handles that the library gave out for the texts.
inline constexpr std::size_t kUnzipCommandSize = 142;

// 1 when the file was written, 0 when not (up to date or failed). existed:
// whether anything stands at the output path now (a file that does not
// exist has no version to read).
int InstallFile(AppendixReader& reader, LogFile& inventory, LogFile& log, bool updateOnly, bool existed = true);
QelString UnzipArchive(const QelString& archivePath, const QelString& destinationFolder);

enum RunResult { RunEnded = 0, RunCancelled = 1, RunNotStarted = 2 };
// Runs a command line and waits on the process, asking for a cancel about
// once a second. exitCode (when given) receives the program's exit code.
int RunProgram(const QelString& commandLine, const QelString& workingFolder, LogFile& log, bool verbose,
               std::uint32_t* exitCode = nullptr);
// A path enclosed in double quotes when it holds a blank.
QelString QuoteIfBlank(const QelString& path);

// Asked before each piece of a written file and while a program is awaited.
bool IsCancelRequested();

} // namespace kitterby

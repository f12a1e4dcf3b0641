// The interpreter of the install information: the values the dialog and the
// worker share, the worker's run, and the start-up steps that need no window.
#pragma once

#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/InstallOptions.h"
#include "Kitterby/core/LogFile.h"
#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

namespace kitterby {

enum InstallState : std::int32_t {
    StateRunning = 0,
    StateCancelPressed = 1,
    StateCancelSeen = 2,
    StateFinished = 3,
    StateFailed = 4,
};

struct InstallShared {
    std::atomic<std::int32_t> State{0};
    std::int32_t MissingCount = 0;
    QelString MissingList;
    int AbandonForMissing = 0;
    QelString DependencyUrl;
    QelString FollowUpProgram;
    QelString LinkTitle;
    QelStringList Variables;
    QelString Provider;
    QelString LastInstalledFile;
    QelString Title;
    bool Diagnostic = false;
    std::uint32_t TitleFlags = 0;
    // Files this run created (not ones it overwrote): tidying up deletes only these.
    std::set<std::string> CreatedFiles;
};

InstallShared& Shared();
// Empties the shared values (a new run in the same process, as tests do).
void ResetShared();

// The worker's body: runs the records after the title, then the end of run,
// and posts the completion message through the window.
int InstallWorker(AppendixReader& reader);

// The dialog's pre-read: opens the package, checks its version, reads the
// provider and title records and sets Provider, Title, TitleFlags, LinkTitle
// and the reader's uninstall mode. Answers an empty text, or the failure.
QelString PreReadPackage(AppendixReader& reader, const QelString& packagePath);

// True when the command line asks for diagnostic mode ("-d" in any case, or
// a leading "?", after every white-space character is removed).
bool IsDiagnosticCommandLine(const QelString& commandLine);

// The dependency checks and the up-to-date test.
bool IsUpToDate(const QelString& path, LogFile& log, std::uint64_t packageTime, bool verbose);
bool CheckDependency(AppendixReader& reader, const QelString& name, LogFile& log);

// The name the system gives itself in the log's "Target system" line.
QelString TargetSystemLine();

// The texts of the end-of-run boxes the dialog offers.
QelString MissingDependencyText();
QelString FollowUpText();
// The version text of the caption ("Vn. 1.6.1.3"), from the version resource's text.
QelString CaptionVersion(const QelString& versionText);

} // namespace kitterby

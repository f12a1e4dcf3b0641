/*
 * Takes a package from its title to the closing message. PreReadPackage opens it and puts title,
 * provider and flags in the shared state; InstallWorker then builds a Worker, whose Run calls
 * Start, either MainLoop or DiagnosticListing, and finally EndOfRun. MainLoop keeps the condition
 * stack and hands active records to Handle until EndReached or ErrorText is set. The outcome is
 * left in the shared State, which also carries the cancel request. MissingDependencyText and
 * FollowUpText turn what the run left behind into questions for the user.
 */
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Worker.h"

#include "Kitterby/core/Expansion.h"
#include "Kitterby/core/FileInstall.h"
#include "Kitterby/core/FileVersion.h"
#include "Kitterby/core/InstallUi.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/RegistryRecords.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/core/ShellLinks.h"
#include "Kitterby/core/SystemError.h"
#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/process/SystemInfo.h"


namespace kitterby {

// The static is built at the first call and lives as long as the process, so values of one run are
// still there at the next unless ResetShared clears them.
InstallShared& Shared() {
    static InstallShared shared;
    return shared;
}

InstallOptions& Options() {
    static InstallOptions options;
    return options;
}

// Prepares the shared record for another run in the same process. Options() is not touched, so the
// user's link choices stay.
void ResetShared() {
    auto& s = Shared();
    s.State = 0;
    s.MissingCount = 0;
    s.MissingList.Clear();
    s.AbandonForMissing = 0;
    s.DependencyUrl.Clear();
    s.FollowUpProgram.Clear();
    s.LinkTitle.Clear();
    s.Variables.Clear();
    s.Provider.Clear();
    s.LastInstalledFile.Clear();
    s.Title.Clear();
    s.Diagnostic = false;
    s.TitleFlags = 0;
    s.CreatedFiles.clear();
}

// Answers true once for each press of cancel: the exchange succeeds only while State is
// StateCancelPressed and moves it on to StateCancelSeen. A second call therefore answers false,
// and the caller that gets the true must act on it.
bool IsCancelRequested() {
    std::int32_t expected = StateCancelPressed;
    return Shared().State.compare_exchange_strong(expected, StateCancelSeen);
}

// Works on a copy without white space, so " - d" counts as well. Only the beginning is tested, so
// anything that starts with "-d" or "?" selects the diagnostic mode.
bool IsDiagnosticCommandLine(const QelString& commandLine) {
    QelString c = commandLine;
    c.RemoveWhiteSpace();
    return c.StartsWith("-d", false) || c.FirstCharIs('?', true);
}

QelString CaptionVersion(const QelString& versionText) {
    QelString v = versionText;
    v.Trim();
    if (v.IsEmpty())
        return v;
    v.ReplaceChar(',', '.', true, -1);
    v.RemoveWhiteSpace();
    v.Prepend("Vn. ");
    return v;
}

// Returns an empty text on success and the error to show otherwise. Provider records may stand
// before the title; any other record there is an error.
QelString PreReadPackage(AppendixReader& reader, const QelString& packagePath) {
    auto& s = Shared();
    if (!reader.OpenPackage(packagePath) || !reader.CheckAppendixVersion())
        return reader.ErrorMessage;
    QelString text;
    for (;;) {
        std::int32_t code = reader.ReadRecord(text, s.Variables);
        if (code == DRT_PROVIDER) {
            s.Provider = text;
            reader.SkipDataBlock();
            continue;
        }
        if (code != DRT_TITLE) {
            // A failed read also arrives here as a code other than DRT_TITLE, so the reader's own
            // message takes precedence over the general one.
            if (!reader.ErrorMessage.IsEmpty())
                return reader.ErrorMessage;
            return QelString("Missing Application Title");
        }
        s.Title = text;
        std::uint32_t flags = 0;
        try {
            unsigned char b[4];
            reader.ReadDataBlockExact(b, 4);
            // Puts the flags together with the lowest byte first: the bytes 01 00 00 02 give
            // 0x02000001. Each byte is widened to 32 bits before its shift, so the top one cannot
            // run into a sign bit.
            flags = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                    std::uint32_t(b[3]) << 24;
        } catch (const QelString& failure) {
            return failure;
        }
        s.TitleFlags = flags;
        // The package itself decides between install and uninstall. This must be set before the
        // worker runs, because Start, Run and EndOfRun all branch on it.
        reader.UninstallMode = (flags & kTitleUninstall) ? 1 : 0;
        // The title serves as link title until a DRT_LINKTITLE record replaces it.
        s.LinkTitle = s.Title;
        return QelString("");
    }
}

QelString TargetSystemLine() {
    const dz::process::SystemVersion v = dz::process::systemVersion();
    // The table of system names belongs to the other platform's versions; the
    // host's kernel has none of them, so the name part is left out.
    return QelString::Formatted("Target system %u.%u.%u", v.major, v.minor, v.build);
}

// Compares the file times as plain 64-bit numbers, and equal times count as up to date. A file
// whose time cannot be read, such as a missing one, counts as out of date.
bool IsUpToDate(const QelString& path, LogFile& log, std::uint64_t packageTime, bool verbose) {
    std::uint64_t installed = 0;
    if (!GetFileWriteTime(path, &installed)) {
        if (verbose)
            WriteLogLine(log, QelString("Unable to ascertain date of installed version"));
        return false;
    }
    if (verbose)
        WriteLogLine(log, QelString::Formatted("Package vn: %s.  %s vn: %s", FileTimeToText(packageTime).Text(),
                                               path.Text(), FileTimeToText(installed).Text()));
    return installed >= packageTime;
}

// Answers true when the dependency is missing, not when it is met. The output folder is tried
// first and then the alternative folders in their order, and the first copy that is new enough
// ends the search. An old copy in the output folder does no harm if an alternative folder holds a
// newer one.
bool CheckDependency(AppendixReader& reader, const QelString& name, LogFile& log) {
    const bool verbose = reader.Verbose != 0;
    const std::uint64_t packageTime = reader.Header.FileTime;
    if (IsUpToDate(reader.OutputPath(name), log, packageTime, verbose))
        return false;
    for (int i = 0; i < reader.AlternativeFolders.Count(); ++i)
        if (IsUpToDate(CombinePath(reader.AlternativeFolders.Get(i), name), log, packageTime, verbose))
            return false;
    return true;
}

// Both branches stop in mid-sentence, because the ending they share begins with " installation
// program now". A change to one of the three pieces has to fit the other two.
QelString MissingDependencyText() {
    auto& s = Shared();
    QelString t;
    if (s.AbandonForMissing) {
        t.Append("The installation program you downloaded cannot complete because your computer does not have ");
        t.Append(s.MissingCount == 1 ? "an up to date copy of the following component: "
                                     : "up to date copies of one or more of the following components:\r\n");
        t.Append(s.MissingList);
        t.Append("\r\n\r\nThe following installation program can be used to install these missing components:\r\n");
        t.Append(s.DependencyUrl);
        t.Append("\r\n\r\nTo download this ");
    } else {
        t.Append("Installation completed but ");
        if (s.MissingCount == 1) {
            t.Append("the following component is missing or out of date on your computer: ");
            t.Append(s.MissingList);
            t.Append("\r\n\r\nWithout this component");
        } else {
            t.Append("one or more of the following components are missing or out of date on your computer:\r\n");
            t.Append(s.MissingList);
            t.Append("\r\n\r\nWithout these components");
        }
        t.Append(" the application probably won't function correctly.  To install the missing components you need "
                 "to run the following additional installation program:\r\n");
        t.Append(s.DependencyUrl);
        t.Append("\r\n\r\nTo download this additional");
    }
    t.Append(" installation program now, make sure you are connected to the internet and then click OK.  To abort, "
             "click Cancel.");
    return t;
}

QelString FollowUpText() {
    QelString t("To complete installation, you now need to run the following installation program:\n");
    t.Append(Shared().FollowUpProgram);
    t.Append("\n\nTo run this installation program now, make sure you are connected to the internet and then click "
             "OK.  To abort, click Cancel.");
    return t;
}

namespace detail {


// Not a mere query: once a needed dependency is missing, the call itself sets EndReached and so
// ends the run. ErrorText stays empty, and EndOfRun reports the abandonment instead. The number 0
// is logged without a number.
bool Worker::Mandatory(int number) {
    if (!Shared().AbandonForMissing)
        return false;
    run_.EndReached = 1;
    if (r_.Verbose) {
        if (number == 0)
            Log(QelString("Aborting because mandatory omissions"));
        else
            Log(QelString::Formatted("Aborting because mandatory omissions (%d)", number));
    }
    return true;
}

void Worker::Start() {
    // These are the separators at which DRT_ALT_DEST splits its folder list.
    run_.AltSeparators.Add(",");
    run_.AltSeparators.Add(";");
    ClearLog();
    auto& s = Shared();
    if (r_.UninstallMode) {
        if (s.Diagnostic) {
            run_.RemoveShared = 0;
        } else {
            QelString q = QelString::Formatted(
                "Would you also like to uninstall shared components?\n\nIf you choose Yes, other software from %s "
                "may not work correctly.",
                s.Provider.Text());
            // Only a clear Yes removes shared components. The 0 answered without a window counts
            // as No.
            run_.RemoveShared = ShowMessageBox(q, QelString("Remove shared components?"), MB_YESNO | MB_ICONQUESTION) ==
                                        IDYES
                                    ? 1
                                    : 0;
        }
    }
    // Just the dependency results are reset. ResetShared would not do here, because it would also
    // wipe the title, provider and flags that PreReadPackage has stored.
    s.MissingCount = 0;
    s.AbandonForMissing = 0;
    s.MissingList.Clear();
    run_.UrlArmed = 0;
    if (s.Diagnostic) {
        Box(QelString("Diagnostic mode.  Nothing will be installed."));
        Box(QelString("List of installation steps follows..."));
        if (s.TitleFlags & kTitleImmediate)
            Box(QelString("Immediate mode selected"));
        if (s.TitleFlags & kTitleInvisible)
            Box(QelString("Invisible mode selected"));
    }
}

// Returns 0 in every case; the outcome is in State. A failure in the loop becomes ErrorText, and
// EndOfRun has a try block of its own so that it also runs after such a failure and can report it.
int Worker::Run() {
    Start();
    const char* mode = r_.UninstallMode ? "uninstall" : "install";
    try {
        if (Shared().Diagnostic)
            DiagnosticListing();
        else
            MainLoop();
    } catch (const QelString& failure) {
        run_.ErrorText = failure;
    } catch (...) {
        run_.ErrorText.Format("Unexpected exception during %s process!", mode);
    }
    try {
        EndOfRun();
    } catch (...) {
        // The end of the run failed part-way: the run counts as failed, and
        // the dialog still hears of its end.
        std::int32_t running = StateRunning;
        // The exchange replaces StateRunning only, so an outcome that EndOfRun had already stored
        // before it failed is kept.
        Shared().State.compare_exchange_strong(running, StateFailed);
        Ui() ? Ui()->PostDone() : void();
    }
    return 0;
}

void Worker::MainLoop() {
    auto& s = Shared();
    const char* mode = r_.UninstallMode ? "uninstall" : "install";
    while (!run_.EndReached && run_.ErrorText.IsEmpty()) {
        QelString raw;
        // Records are read in two steps. The raw read is enough to follow IF, ELSE and ENDIF, and
        // the expansion below is left to records in an active branch.
        std::int32_t code = r_.ReadRecordRaw(raw);
        // Code -1 is no directive: a failed read, or a record that says so;
        // either ends the run, in a false branch as well.
        if (code == -1) {
            run_.ErrorText =
                r_.ErrorMessage.IsEmpty() ? QelString("Illegal data found in install file.") : r_.ErrorMessage;
            break;
        }
        QelString& c = run_.Conditions;
        if (code == DRT_IF) {
            // An IF inside a skipped branch is pushed as '0' without evaluating its condition, so
            // that its ENDIF has something to remove. An IF in an active branch is pushed by
            // Handle.
            if (c.EndsWithChar('0', true))
                c.Append('0');
        } else if (code == DRT_ELSE) {
            // Swaps the branch of the innermost IF. A '0' turns into '1' only if the level around
            // it is active: "10" becomes "11", but "00" stays, since there the whole block is
            // being skipped. A single "0" becomes "1".
            if (c.EndsWithChar('1', true))
                c.SetCharAt(c.Length() - 1, '0', false);
            else if (c.EndsWithChar('0', true) && !c.EndsWith("00", true))
                c.SetCharAt(c.Length() - 1, '1', false);
        } else if (code == DRT_ENDIF) {
            // Dropping the innermost level brings the enclosing branch back into force. An ENDIF
            // without an open IF is ignored.
            if (!c.IsEmpty())
                c.RemoveFromEnd(1, false);
        }
        if (c.EndsWithChar('0', true)) {
            // A skipped record's text is never expanded.
            r_.SkipDataBlock();
            continue;
        }
        QelString text;
        code = r_.ExpandRecord(text, s.Variables);
        if (code == -1) {
            run_.ErrorText = r_.ErrorMessage.IsEmpty() ? QelString("Illegal data found in install file.") : r_.ErrorMessage;
            break;
        }
        try {
            Handle(code, text);
        } catch (const QelString& failure) {
            run_.ErrorText = failure;
        } catch (...) {
            run_.ErrorText.Format("Unexpected exception during %s process!", mode);
        }
    }
}

// Lists the records without handing them to Handle, so nothing is installed. Conditions are not
// evaluated either, and the records of both branches of an IF appear.
void Worker::DiagnosticListing() {
    auto& s = Shared();
    while (run_.ErrorText.IsEmpty()) {
        QelString raw;
        std::int32_t code = r_.ReadRecordRaw(raw);
        if (code == -1 && !r_.ErrorMessage.IsEmpty()) {
            Box(QelString::Formatted("%s ()", AppendixReader::DirectiveName(-1).Text()));
            run_.ErrorText = r_.ErrorMessage;
            break;
        }
        QelString text;
        // A record whose expansion fails is shown under code -1 with an empty text.
        if (r_.ExpandRecord(text, s.Variables) == -1) {
            code = -1;
            text.Clear();
        }
        QelString line;
        if (code == DRT_REGSTRING || code == DRT_REGDWORD || code == DRT_DEL_REG_SECTION || code == DRT_DEL_REG_VALUE) {
            QelString desc;
            DescribeRegistryRecord(r_, desc);
            line.Format("%s (%s)", AppendixReader::DirectiveName(code).Text(), desc.Text());
        } else if (code == DRT_DEREGISTER) {
            QelStringList items;
            items.Split(text.Text(), ";", 18, "\"");
            if (items.Count() <= 1) {
                line.Format("DRT_DEREGISTER (%s)", items.Get(0).Text());
            } else {
                QelString first = items.Get(0);
                items.RemoveAt(0);
                line.Format("DRT_DEREGISTER (%s;%s)", first.Text(), items.Join(";", 0).Text());
            }
        } else {
            line.Format("%s (%s)", AppendixReader::DirectiveName(code).Text(), text.Text());
        }
        Box(line);
        // The data block has to be passed over here, since no handler has read it and the next
        // read expects a record header.
        r_.SkipDataBlock();
        // Tests the reader's header and not code, which may have been replaced by -1 above.
        if (r_.Header.Code == DRT_END)
            break;
    }
}

// Deletes the files this run created, using the inventory as the list. Answers true if the
// inventory is open again because a file could not be deleted, and false if nothing is left to add
// to it.
bool Worker::TidyTemporaryFiles() {
    if (!run_.InventoryFile.IsOpen())
        return false;
    Box(QelString("Deleting temporary files.  Please wait..."));
    // The inventory was open for writing until now and is closed before it is read back.
    run_.InventoryFile.Close();
    LogFile in;
    if (!in.OpenForReading(run_.InventoryPath)) {
        Box(QelString("Temporary files tidied-up."));
        return false;
    }
    bool failed = false;
    QelString line;
    while (ReadInventoryLine(in, line) && !line.IsEmpty()) {
        // File entries begin with a blank; other lines of the inventory are messages and are
        // passed over.
        if (!line.FirstCharIs(' ', true))
            continue;
        line.Trim();
        // Only files this run created are removed; a file it overwrote stays.
        if (!Shared().CreatedFiles.count(ToUtf8(line)))
            continue;
        if (dz::fs::deleteFile(ToUtf8(line))) {
            Box(QelString::Formatted("Deleted %s", line.Text()));
        } else {
            // The first failure ends the tidy-up. The inventory is then kept and opened for
            // appending, so that EndOfRun can add its closing line and tell the user where the
            // list is.
            failed = true;
            break;
        }
    }
    in.Close();
    bool open = false;
    if (!failed) {
        dz::fs::deleteFile(ToUtf8(run_.InventoryPath));
    } else {
        open = run_.InventoryFile.OpenForAppend(run_.InventoryPath);
    }
    Box(QelString("Temporary files tidied-up."));
    return open;
}

// Settles the outcome, tidies up, closes the files and notifies the dialog, in that order. There
// are four ways in: an abandoned run, an error, a plain end, and a program kept for the end.
void Worker::EndOfRun() {
    auto& s = Shared();
    const bool verbose = r_.Verbose != 0;
    bool abandoned = false;
    bool tidy = false;
    // steps 1 and 2
    if (s.MissingCount > 0) {
        if (s.AbandonForMissing) {
            Box(QelString("Installation abandoned because some of the components"));
            Box(QelString(" required to run this application are missing or out of date."));
            Log(QelString("Installation abandoned because of missing dependencies"));
        } else {
            Box(QelString("WARNING: Some of the components required to run this application"));
            Box(QelString("         are missing or out of date."));
            if (verbose)
                Log(QelString("Some dependencies missing"));
        }
    }
    // Abandonment is tested before the error, so it does not set StateFailed by itself. Such a run
    // ends as StateFinished, but without the line that claims completion.
    if (s.AbandonForMissing) {
        abandoned = true;
        // An error after the abandonment is still reported.
        if (!run_.ErrorText.IsEmpty())
            BoxLog(run_.ErrorText);
        tidy = true;
    } else if (!run_.ErrorText.IsEmpty()) {
        s.State = StateFailed;
        BoxLog(run_.ErrorText);
    } else if (run_.RunAtEnd.IsEmpty()) {
        run_.InventoryFile.Close();
        if (!r_.UninstallMode && !s.Diagnostic && !run_.InventoryPath.IsEmpty()) {
            Box(QelString("A list of the components installed has been saved in:"));
            Box(run_.InventoryPath);
        }
    } else {
        // The installed files are tidied away only after this program has ended, because it may
        // need them until then; a nonzero exit code does not change that. After a cancel or a
        // failed start they stay.
        std::uint32_t exitCode = 0;
        int result = RunProgram(QuoteIfBlank(run_.RunAtEnd), run_.OutputFolder, run_.LogFileHandle, verbose, &exitCode);
        if (result == RunEnded) {
            if (exitCode != 0)
                BoxLog(QelString::Formatted("%s failed with exit code %u", run_.RunAtEnd.Text(), exitCode));
            tidy = true;
        } else if (result == RunCancelled) {
            Box(QelString("Aborted by user"));
            s.State = StateFailed;
        } else {
            Box(QelString("Failed to start install program."));
            s.State = StateFailed;
        }
    }
    // After an error the inventory is still open here and nothing was tidied, so the block below
    // closes it and shows its path. A plain end has already closed it and skips that block.
    bool keepOpen = run_.InventoryFile.IsOpen();
    if (tidy)
        keepOpen = TidyTemporaryFiles();
    if (keepOpen && run_.InventoryFile.IsOpen()) {
        Inv(QelString("These files, and this inventory file, may now be deleted."));
        run_.InventoryFile.Close();
        Box(QelString("A list of the temporary files created during installation has been saved in:"));
        Box(run_.InventoryPath);
    }
    // A failure stored above is left as it is; only a run still marked as running becomes
    // finished.
    if (s.State == StateRunning) {
        if (run_.ErrorText.IsEmpty() && !abandoned)
            Box(QelString(s.Diagnostic ? "End of command list"
                          : r_.UninstallMode ? "Deinstallation completed."
                                             : "Installation completed."));
        s.State = StateFinished;
    }
    if (verbose && !r_.UninstallMode)
        Log(QelString("Installation has completed"));
    // Both files are closed before they are marked for deletion and before the dialog is told that
    // the run is over.
    run_.InventoryFile.Close();
    run_.LogFileHandle.Close();
    if (r_.UninstallMode && !s.Diagnostic) {
        // The uninstaller, its log and inventory go at the next restart.
        if (!run_.InventoryPath.IsEmpty())
            dz::process::deleteAtRestart(ToUtf8(run_.InventoryPath));
        dz::process::deleteAtRestart(ToUtf8(CombinePath(run_.OutputFolder, run_.LogName)));
        // Waits for the restart because Windows does not delete the file of a program that is
        // still running.
        dz::process::deleteAtRestart(ToUtf8(r_.PackagePath));
    }
    // Comes last, so that the dialog finds the final State and closed files.
    if (Ui())
        Ui()->PostDone();
}

} // namespace detail

// Expects a reader already opened by PreReadPackage, since the run itself opens nothing. The
// cancel check is set before the worker starts, so that a press of cancel can be noticed from the
// first record on.
int InstallWorker(AppendixReader& reader) {
    AppendixReader::SetCancelCheck(&IsCancelRequested);
    detail::Worker worker(reader);
    return worker.Run();
}

} // namespace kitterby

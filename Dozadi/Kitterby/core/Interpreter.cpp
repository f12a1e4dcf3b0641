#include "Kitterby/core/Interpreter.h"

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

InstallShared& Shared() {
    static InstallShared shared;
    return shared;
}

InstallOptions& Options() {
    static InstallOptions options;
    return options;
}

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

bool IsCancelRequested() {
    std::int32_t expected = StateCancelPressed;
    return Shared().State.compare_exchange_strong(expected, StateCancelSeen);
}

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
            if (!reader.ErrorMessage.IsEmpty())
                return reader.ErrorMessage;
            return QelString("Missing Application Title");
        }
        s.Title = text;
        std::uint32_t flags = 0;
        try {
            unsigned char b[4];
            reader.ReadDataBlockExact(b, 4);
            flags = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                    std::uint32_t(b[3]) << 24;
        } catch (const QelString& failure) {
            return failure;
        }
        s.TitleFlags = flags;
        reader.UninstallMode = (flags & kTitleUninstall) ? 1 : 0;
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

namespace {

struct InstallRun {
    QelString OutputFolder;
    QelString ErrorText;
    QelString RunAtEnd;
    QelString InventoryPath;
    QelString LogName{"Install Log.txt"};
    QelString LogPath;
    LogFile InventoryFile;
    LogFile LogFileHandle;
    QelString Conditions;
    int RemoveShared = 0;
    int UrlArmed = 0;
    int UpdateOnly = 0;
    QelString LinkGroup;
    QelString StartIn;
    QelStringList AltSeparators;
    int EndReached = 0;
    bool Abandoned = false;
};

class Worker {
public:
    Worker(AppendixReader& reader) : r_(reader) {}
    int Run();

private:
    void Start();
    void MainLoop();
    void DiagnosticListing();
    void Handle(std::int32_t code, const QelString& text);
    bool Mandatory(int number);
    void EndOfRun();
    bool TidyTemporaryFiles();
    void Box(const QelString& t) { LogLine(t); }
    void Log(const QelString& t) { WriteLogLine(run_.LogFileHandle, t); }
    void Inv(const QelString& t) { WriteLogLine(run_.InventoryFile, t); }
    void BoxInv(const QelString& t) { Box(t); Inv(t); }
    void BoxLog(const QelString& t) { Box(t); Log(t); }
    void InstallAndTrack(bool updateOnly, bool* written = nullptr);
    void DeleteFiles(const QelString& text);
    void DeleteOnReboot(const QelString& text);
    void Unregister(const QelString& text);
    QelString RegsvrCommand(const char* switches, const QelString& path);

    AppendixReader& r_;
    InstallRun run_;
};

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
            run_.RemoveShared = ShowMessageBox(q, QelString("Remove shared components?"), MB_YESNO | MB_ICONQUESTION) ==
                                        IDYES
                                    ? 1
                                    : 0;
        }
    }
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
            if (c.EndsWithChar('0', true))
                c.Append('0');
        } else if (code == DRT_ELSE) {
            if (c.EndsWithChar('1', true))
                c.SetCharAt(c.Length() - 1, '0', false);
            else if (c.EndsWithChar('0', true) && !c.EndsWith("00", true))
                c.SetCharAt(c.Length() - 1, '1', false);
        } else if (code == DRT_ENDIF) {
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
        r_.SkipDataBlock();
        if (r_.Header.Code == DRT_END)
            break;
    }
}

void Worker::InstallAndTrack(bool updateOnly, bool* written) {
    QelString path = r_.OutputPath();
    bool existed = IsExistingFile(path) || IsExistingFolder(path);
    int result = InstallFile(r_, run_.InventoryFile, run_.LogFileHandle, updateOnly);
    if (result == 1 && !existed)
        Shared().CreatedFiles.insert(ToUtf8(path));
    if (written)
        *written = result == 1;
}

QelString Worker::RegsvrCommand(const char* switches, const QelString& path) {
    QelString regsvr = CombinePath(SystemFolder(), QelString("regsvr32.exe"));
    return QelString::Formatted("\"%s\" %s \"%s\"", regsvr.Text(), switches, path.Text());
}

void Worker::Unregister(const QelString& text) {
    QelString path = r_.OutputPath(text);
    QelString name;
    SplitPath(path, nullptr, &name);
    if (!IsExistingFile(path)) {
        BoxInv(QelString::Formatted("Cannot de-register %s: file no longer exists", name.Text()));
        return;
    }
    QelString folder;
    SplitPath(path, &folder, nullptr);
    std::uint32_t exitCode = 0;
    int result = RunProgram(RegsvrCommand("/u /s", path), folder, run_.LogFileHandle, r_.Verbose != 0, &exitCode);
    if (result == RunEnded && exitCode == 0)
        BoxInv(QelString::Formatted("Unregistered component %s", text.Text()));
    else if (result == RunEnded)
        BoxLog(QelString::Formatted("Failed to unregister component %s (exit code %u)", text.Text(), exitCode));
    dz::fs::setAttributes(ToUtf8(path), 0);
    if (dz::fs::deleteFile(ToUtf8(path)))
        BoxInv(QelString::Formatted("Deleted file %s", path.Text()));
}

void Worker::DeleteFiles(const QelString& text) {
    QelString path = r_.OutputPath(text);
    std::string p8 = ToUtf8(path);
    if (!HasWildcards(path)) {
        if (!IsExistingFile(path)) {
            BoxInv(QelString::Formatted("File no longer exists: %s", path.Text()));
            return;
        }
        dz::fs::setAttributes(p8, 0);
        std::error_code ec;
        if (dz::fs::deleteFile(p8, &ec)) {
            BoxInv(QelString::Formatted("Deleted file %s", path.Text()));
        } else {
            std::uint32_t code = Win32FromError(ec);
            if (code != 2 && code != 3) {
                QelString msg = QelString::SystemErrorText(code);
                msg.Trim();
                BoxInv(QelString::Formatted("Failed to delete %s. %s", path.Text(), msg.Text()));
            }
        }
        return;
    }
    QelString folder;
    SplitPath(path, &folder, nullptr);
    auto entries = dz::fs::list(p8);
    unsigned count = 0;
    bool any = false;
    for (const auto& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        any = true;
        QelString match = CombinePath(folder, FromUtf8(e.name));
        std::string m8 = ToUtf8(match);
        dz::fs::setAttributes(m8, 0);
        std::error_code ec;
        if (dz::fs::deleteFile(m8, &ec)) {
            ++count;
        } else {
            QelString msg = QelString::SystemErrorText(Win32FromError(ec));
            msg.Trim();
            BoxInv(QelString::Formatted("Failed to delete %s. %s", match.Text(), msg.Text()));
        }
    }
    if (!any) {
        BoxInv(QelString::Formatted("No files: %s", path.Text()));
        return;
    }
    if (count > 0)
        BoxInv(QelString::Formatted("Deleted %u %s %s", count, count == 1 ? "file" : "files", path.Text()));
}

void Worker::DeleteOnReboot(const QelString& text) {
    QelString path = r_.OutputPath(text);
    while (path.EndsWithChar('\\', true))
        path.RemoveFromEnd(1, false);
    auto markAll = [&](const QelString& pattern, bool reportNone) {
        QelString folder;
        SplitPath(pattern, &folder, nullptr);
        unsigned count = 0;
        bool any = false;
        for (const auto& e : dz::fs::list(ToUtf8(pattern))) {
            if (e.name == "." || e.name == "..")
                continue;
            any = true;
            QelString match = CombinePath(folder, FromUtf8(e.name));
            dz::fs::setAttributes(ToUtf8(match), 0);
            std::uint32_t error = 0;
            if (dz::process::deleteAtRestart(ToUtf8(match), &error)) {
                ++count;
            } else {
                QelString msg = QelString::SystemErrorText(error);
                msg.Trim();
                BoxInv(QelString::Formatted("Failed to mark %s for deletion. %s", match.Text(), msg.Text()));
            }
        }
        if (!any && reportNone)
            BoxInv(QelString::Formatted("No files: %s", pattern.Text()));
        if (count > 0)
            BoxInv(QelString::Formatted("Marked %u %s %s for deletion", count, count == 1 ? "file" : "files",
                                        pattern.Text()));
    };
    if (HasWildcards(path)) {
        markAll(path, true);
        return;
    }
    if (IsExistingFolder(path)) {
        markAll(QelString::Formatted("%s\\*.*", path.Text()), false);
        std::uint32_t error = 0;
        if (dz::process::deleteAtRestart(ToUtf8(path), &error))
            BoxInv(QelString::Formatted("Madking %s for deletion", path.Text()));
        return;
    }
    if (!IsExistingFile(path)) {
        BoxInv(QelString::Formatted("File no longer exists: %s", path.Text()));
        return;
    }
    dz::fs::setAttributes(ToUtf8(path), 0);
    std::uint32_t error = 0;
    if (dz::process::deleteAtRestart(ToUtf8(path), &error)) {
        BoxInv(QelString::Formatted("Madking %s for deletion", path.Text()));
    } else if (error != 2 && error != 3) {
        QelString msg = QelString::SystemErrorText(error);
        msg.Trim();
        BoxInv(QelString::Formatted("Failed to delete %s. %s", path.Text(), msg.Text()));
    }
}

void Worker::Handle(std::int32_t code, const QelString& text) {
    auto& s = Shared();
    const bool verbose = r_.Verbose != 0;
    switch (code) {
    case DRT_END:
        if (verbose)
            Log(QelString("End of script"));
        run_.EndReached = 1;
        break;
    case DRT_TITLE:
        r_.SkipDataBlock();
        break;
    case DRT_IF:
        run_.Conditions.Append(EvaluateCondition(text) ? '1' : '0');
        break;
    case DRT_FILE:
        if (Mandatory(6))
            break;
        InstallAndTrack(run_.UpdateOnly != 0);
        break;
    case DRT_RUNATEND:
        if (Mandatory(3))
            break;
        // A program whose name was refused is not run: it would be another
        // program than the one the package carries.
        if (AppendixReader::IsAcceptableFileName(r_.RecordFileName))
            run_.RunAtEnd = r_.OutputPath();
        InstallAndTrack(run_.UpdateOnly != 0);
        break;
    case DRT_RUNNOW: {
        if (Mandatory(4))
            break;
        QelString path = r_.OutputPath();
        const bool acceptable = AppendixReader::IsAcceptableFileName(r_.RecordFileName);
        InstallAndTrack(run_.UpdateOnly != 0);
        if (!acceptable) {
            run_.ErrorText = "Failed to run executable.";
            break;
        }
        std::uint32_t exitCode = 0;
        int result = RunProgram(QuoteIfBlank(path), run_.OutputFolder, run_.LogFileHandle, verbose, &exitCode);
        if (result == RunEnded && exitCode == 0)
            Inv(QelString::Formatted("%s run OK", path.Text()));
        else if (result == RunEnded)
            BoxLog(QelString::Formatted("%s failed with exit code %u", path.Text(), exitCode));
        else if (result == RunCancelled)
            run_.ErrorText = "Aborted by user";
        else
            run_.ErrorText = "Failed to run executable.";
        break;
    }
    case DRT_REGISTER: {
        if (Mandatory(7))
            break;
        QelString path = r_.OutputPath();
        const bool acceptable = AppendixReader::IsAcceptableFileName(r_.RecordFileName);
        InstallAndTrack(run_.UpdateOnly != 0);
        if (!acceptable) {
            run_.ErrorText = "Failed to register COM component.";
            break;
        }
        Box(QelString::Formatted("Registering: %s", path.Text()));
        QelString folder;
        SplitPath(path, &folder, nullptr);
        std::uint32_t exitCode = 0;
        int result = RunProgram(RegsvrCommand("/s", path), folder, run_.LogFileHandle, verbose, &exitCode);
        if (result == RunEnded && exitCode == 0) {
            Inv(QelString::Formatted("%s was registered", path.Text()));
            Log(QelString::Formatted("%s was registered", path.Text()));
        } else if (result == RunEnded) {
            BoxLog(QelString::Formatted("Failed to register %s (exit code %u)", path.Text(), exitCode));
        } else if (result == RunCancelled) {
            run_.ErrorText = "Aborted by user";
        } else {
            run_.ErrorText = "Failed to register COM component.";
        }
        break;
    }
    case DRT_UNZIP: {
        if (Mandatory(5))
            break;
        QelString path = r_.OutputPath();
        const QelString name = r_.RecordFileName;
        InstallAndTrack(false);
        if (!AppendixReader::IsAcceptableFileName(name)) {
            run_.ErrorText.Format("Illegal file name in install file: %s", name.Text());
            break;
        }
        Log(QelString::Formatted("Unzipping %s", path.Text()));
        QelString error = UnzipArchive(path, r_.DestinationFolder);
        if (!error.IsEmpty())
            run_.ErrorText = error;
        break;
    }
    case DRT_UNREGISTER:
        Unregister(text);
        break;
    case DRT_UNREG_SHARED:
        if (run_.RemoveShared)
            Unregister(text);
        break;
    case DRT_LINK: {
        if (Mandatory(8))
            break;
        QelString name = text;
        if (!name.EndsWith(".lnk", false))
            name.Append(".lnk");
        if (Options().StartMenuChoice != 3) {
            Box(QelString("Creating start menu link."));
            QelString err = CreateShellLink(name, s.LastInstalledFile, run_.LinkGroup, run_.StartIn, false);
            if (err.IsEmpty()) {
                Inv(QelString("Created start menu link."));
                Log(QelString("Created start menu link."));
            } else {
                QelString line = QelString::Formatted("Error creating link: %s", err.Text());
                BoxInv(line);
                Log(line);
            }
        }
        if (Options().DesktopChoice != 3) {
            Box(QelString("Creating desk top icon."));
            QelString err = CreateShellLink(name, s.LastInstalledFile, QelString(""), run_.StartIn, true);
            if (err.IsEmpty()) {
                Inv(QelString("Created desk top icon."));
                Log(QelString("Created desk top icon."));
            } else {
                QelString line = QelString::Formatted("Error creating icon: %s", err.Text());
                BoxInv(line);
                Log(line);
            }
        }
        break;
    }
    case DRT_LINKTITLE:
        s.LinkTitle = text;
        break;
    case DRT_GROUP:
        run_.LinkGroup = text;
        break;
    case DRT_STARTIN:
        if (Mandatory(2))
            break;
        run_.StartIn = ResolveFolderPath(text, false);
        CreateFolderLevels(run_.StartIn);
        break;
    case DRT_DEL_LINK: {
        QelString name = text;
        // No dot after the last separator: no extension ("prog." has one).
        if (ExtensionPosition(name, true) >= name.Length())
            name.Append(".exe");
        DeletedLinkCount() = 0;
        DeleteLinksTo(name, kCsidlCommonDesktop, false);
        DeleteLinksTo(name, kCsidlDesktop, false);
        DeleteLinksTo(name, kCsidlCommonStartMenu, true);
        DeleteLinksTo(name, kCsidlStartMenu, true);
        if (DeletedLinkCount() > 0)
            Box(QelString::Formatted("Deleted desktop and start menu links to %s", name.Text()));
        else
            Box(QelString::Formatted("No desktop or start menu links found for %s", name.Text()));
        break;
    }
    case DRT_TEMP:
        run_.OutputFolder = ResolveFolderPath(text, false);
        run_.InventoryPath = CombinePath(run_.OutputFolder, QelString("Installation Inventory.txt"));
        if (r_.UninstallMode) {
            if (dz::fs::deleteFile(ToUtf8(run_.InventoryPath)))
                Box(QelString::Formatted("Deleted file %s", run_.InventoryPath.Text()));
            r_.AssignOutputFolder(run_.OutputFolder);
        } else {
            Box(QelString::Formatted("Installing files to: %s", text.Text()));
            r_.SetOutputFolder(run_.OutputFolder);
            run_.InventoryFile.Create(run_.InventoryPath);
            Inv(QelString::Formatted("The following files were created when installing %s:\r\n", s.Title.Text()));
        }
        break;
    case DRT_WINDOWS: {
        QelString rest = text;
        QelString first = FirstSegment(rest);
        first.CaseSensitive = 0;
        QelString base;
        if (first.Equals("system") || first.Equals("system32")) {
            base = SystemFolder();
            rest.RemoveFromStart(static_cast<long>(first.Length()), false);
            if (first.Length() == text.Length())
                rest.Clear();
        } else {
            base = WindowsFolder();
        }
        QelString folder = base;
        if (!rest.IsEmpty()) {
            if (!rest.FirstCharIs('\\', true) && !rest.FirstCharIs('/', true))
                folder.Append('\\');
            folder.Append(rest);
        }
        run_.OutputFolder = folder;
        Box(QelString::Formatted("Switching output folder to: %s", folder.Text()));
        if (r_.UninstallMode)
            r_.AssignOutputFolder(folder);
        else
            r_.SetOutputFolder(folder);
        break;
    }
    case DRT_FOLDER:
        run_.OutputFolder = ResolveFolderPath(text, false);
        Box(QelString::Formatted("Switching output folder to: %s", text.Text()));
        if (r_.UninstallMode)
            r_.AssignOutputFolder(run_.OutputFolder);
        else
            r_.SetOutputFolder(run_.OutputFolder);
        break;
    case DRT_MAKEDIR:
        if (Mandatory(0))
            break;
        CreateFolderLevels(ResolveFolderPath(text, false));
        break;
    case DRT_DEL_IF_EMPTY: {
        QelString folder = ResolveFolderPath(text, false);
        std::error_code ec;
        if (dz::fs::removeFolder(ToUtf8(folder), &ec)) {
            BoxInv(QelString::Formatted("Removed folder %s", folder.Text()));
        } else {
            QelString msg = QelString::SystemErrorText(Win32FromError(ec));
            msg.Trim();
            BoxInv(QelString::Formatted("Failed to remove folder %s: %s", folder.Text(), msg.Text()));
        }
        break;
    }
    case DRT_ALT_DEST: {
        QelStringList items;
        items.SplitAny(text.Text(), run_.AltSeparators, 18, "\"'");
        r_.AlternativeFolders.Clear();
        for (int i = 0; i < items.Count(); ++i)
            r_.AlternativeFolders.Add(ResolveFolderPath(items.Get(i), true));
        break;
    }
    case DRT_UPDATE:
        run_.UpdateOnly = 1;
        break;
    case DRT_ALWAYS:
        run_.UpdateOnly = 0;
        break;
    case DRT_DELETE:
        DeleteFiles(text);
        break;
    case DRT_DEL_SHARED:
        if (run_.RemoveShared)
            DeleteFiles(text);
        break;
    case DRT_DEL_ON_REBOOT:
        DeleteOnReboot(text);
        break;
    case DRT_REGSTRING:
    case DRT_REGDWORD: {
        QelString msg;
        if (ApplyRegistryRecord(r_, msg, s.Variables)) {
            Log(msg);
            if (verbose)
                Box(msg);
        } else {
            BoxLog(r_.ErrorMessage);
        }
        break;
    }
    case DRT_DEL_REG_SECTION: {
        QelString msg;
        if (DeleteRegistrySectionRecord(r_, msg))
            Box(msg);
        else
            BoxLog(msg);
        break;
    }
    case DRT_DEL_REG_VALUE: {
        QelString msg;
        if (DeleteRegistryValueRecord(r_, msg))
            Box(msg);
        break;
    }
    case DRT_DEREGISTER: {
        QelStringList items;
        items.Split(text.Text(), ";", 18, "\"");
        QelString extension = items.Get(0);
        items.RemoveAt(0);
        DeregisterFileType(extension, items);
        Box(QelString::Formatted("Deregistered file type %s", extension.Text()));
        break;
    }
    case DRT_START_SERVICE:
        ControlServiceByName(DRT_START_SERVICE, text);
        Box(QelString::Formatted("Started %s service", text.Text()));
        break;
    case DRT_STOP_SERVICE:
        ControlServiceByName(DRT_STOP_SERVICE, text);
        Box(QelString::Formatted("Stopped %s service", text.Text()));
        break;
    case DRT_PLANT_UI: {
        QelString key = s.Title;
        std::size_t vn = key.Find(" vn ", true);
        if (vn > 0 && vn < key.Length())
            key = key.Left(vn);
        BoxLog(QelString::Formatted("Creating Windows uninstall information for package %s", key.Text()));
        WriteUninstallEntry(r_, key, s.Provider, s.Title);
        break;
    }
    case DRT_DELETE_UI: {
        // The entry was written under the title cut before " vn "; the whole
        // title is tried as well, for entries written that way.
        DeleteUninstallEntry(s.Title);
        QelString key = s.Title;
        std::size_t vn = key.Find(" vn ", true);
        if (vn > 0 && vn < key.Length())
            DeleteUninstallEntry(key.Left(vn));
        break;
    }
    case DRT_DESIRABLE:
    case DRT_NEEDED:
        if (CheckDependency(r_, text, run_.LogFileHandle)) {
            Log(QelString::Formatted("Missing dependency: %s", text.Text()));
            ++s.MissingCount;
            if (!s.MissingList.IsEmpty())
                s.MissingList.Append(", ");
            s.MissingList.Append(text);
            if (code == DRT_NEEDED)
                s.AbandonForMissing = 1;
            run_.UrlArmed = 1;
        } else {
            Log(QelString::Formatted("Dependency %s is up to date.", text.Text()));
        }
        break;
    case DRT_URL:
        if (run_.UrlArmed) {
            s.DependencyUrl = text;
            run_.UrlArmed = 0;
        }
        break;
    case DRT_RUNURL:
        s.FollowUpProgram = text;
        break;
    case DRT_MSGBOX:
        ShowMessageBox(text, QelString("Installation"), MB_OK);
        break;
    case DRT_ASK:
        if (ShowMessageBox(text, QelString("Installation"), MB_OKCANCEL) == IDCANCEL)
            run_.ErrorText = "Cancelled by user";
        break;
    case DRT_LOGNAME: {
        run_.LogName = text.IsEmpty() ? QelString("Install Log.txt") : text;
        // The log is written in the output folder: a name that would leave it
        // keeps only its own file-name part.
        if (LeavesItsFolder(run_.LogName)) {
            QelString name;
            SplitPath(run_.LogName, nullptr, &name);
            run_.LogName = LeavesItsFolder(name) || name.IsEmpty() ? QelString("Install Log.txt") : name;
        }
        if (run_.LogName.FindChar('.', true) >= run_.LogName.Length())
            run_.LogName.Append(".txt");
        run_.LogPath = CombinePath(run_.OutputFolder, run_.LogName);
        run_.LogFileHandle.Create(run_.LogPath);
        Inv(QelString::Formatted("Log File: %s", run_.LogPath.Text()));
        Log(QelString::Formatted("Installing package %s:\r\n", s.Title.Text()));
        Log(TargetSystemLine());
        break;
    }
    case DRT_SETVAR: {
        QelBuffer block(0, 1);
        try {
            r_.ReadDataBlock(block);
        } catch (const QelString& failure) {
            run_.ErrorText.Format("Error in install file (SetVar): %s", failure.Text());
            break;
        }
        if (block.Size() == 0) {
            run_.ErrorText = "Error in install file (SetVar): Missing data block";
            break;
        }
        int n = block.Data()[0];
        if (n == 0) {
            run_.ErrorText = "Illegal variable setting in install file";
            break;
        }
        while (s.Variables.Count() < n)
            s.Variables.Add("");
        s.Variables.Set(n - 1, text.Text());
        break;
    }
    default:
        // DRT_PROVIDER, DRT_ELSE, DRT_ENDIF, code 27 and unknown codes do nothing;
        // a stray data block is passed over rather than read as a header.
        r_.SkipDataBlock();
        break;
    }
}

bool Worker::TidyTemporaryFiles() {
    if (!run_.InventoryFile.IsOpen())
        return false;
    Box(QelString("Deleting temporary files.  Please wait..."));
    run_.InventoryFile.Close();
    LogFile in;
    if (!in.OpenForReading(run_.InventoryPath)) {
        Box(QelString("Temporary files tidied-up."));
        return false;
    }
    bool failed = false;
    QelString line;
    while (ReadInventoryLine(in, line) && !line.IsEmpty()) {
        if (!line.FirstCharIs(' ', true))
            continue;
        line.Trim();
        // Only files this run created are removed; a file it overwrote stays.
        if (!Shared().CreatedFiles.count(ToUtf8(line)))
            continue;
        if (dz::fs::deleteFile(ToUtf8(line))) {
            Box(QelString::Formatted("Deleted %s", line.Text()));
        } else {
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
    bool keepOpen = run_.InventoryFile.IsOpen();
    if (tidy)
        keepOpen = TidyTemporaryFiles();
    if (keepOpen && run_.InventoryFile.IsOpen()) {
        Inv(QelString("These files, and this inventory file, may now be deleted."));
        run_.InventoryFile.Close();
        Box(QelString("A list of the temporary files created during installation has been saved in:"));
        Box(run_.InventoryPath);
    }
    if (s.State == StateRunning) {
        if (run_.ErrorText.IsEmpty() && !abandoned)
            Box(QelString(s.Diagnostic ? "End of command list"
                          : r_.UninstallMode ? "Deinstallation completed."
                                             : "Installation completed."));
        s.State = StateFinished;
    }
    if (verbose && !r_.UninstallMode)
        Log(QelString("Installation has completed"));
    run_.InventoryFile.Close();
    run_.LogFileHandle.Close();
    if (r_.UninstallMode && !s.Diagnostic) {
        // The uninstaller, its log and inventory go at the next restart.
        if (!run_.InventoryPath.IsEmpty())
            dz::process::deleteAtRestart(ToUtf8(run_.InventoryPath));
        dz::process::deleteAtRestart(ToUtf8(CombinePath(run_.OutputFolder, run_.LogName)));
        dz::process::deleteAtRestart(ToUtf8(r_.PackagePath));
    }
    if (Ui())
        Ui()->PostDone();
}

} // namespace

int InstallWorker(AppendixReader& reader) {
    AppendixReader::SetCancelCheck(&IsCancelRequested);
    Worker worker(reader);
    return worker.Run();
}

} // namespace kitterby

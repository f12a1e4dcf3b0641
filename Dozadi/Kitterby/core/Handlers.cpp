// The handlers of the package's directives, one case per directive.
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

namespace kitterby::detail {

// Installs the current record's file and remembers its path in CreatedFiles when InstallFile
// returns 1 for a path that was not there before. TidyTemporaryFiles deletes nothing outside that
// set, so a file that was overwritten rather than created survives the tidy-up.
void Worker::InstallAndTrack(bool updateOnly, bool* written) {
    QelString path = r_.OutputPath();
    // One look for a plain path; a pattern goes through the listing.
    bool existed = HasWildcards(path) ? IsExistingFile(path) || IsExistingFolder(path) : dz::fs::exists(ToUtf8(path));
    // The existence check has to come before this call. Afterwards the path exists in both cases,
    // and an overwritten file would be recorded as created.
    int result = InstallFile(r_, run_.InventoryFile, run_.LogFileHandle, updateOnly, existed);
    if (result == 1 && !existed)
        Shared().CreatedFiles.insert(ToUtf8(path));
    // The out parameter may be null when the caller has no use for the result.
    if (written)
        *written = result == 1;
}

// Names regsvr32 by its full path in the system folder, so the start does not depend on a search
// path. Both paths are quoted because they may hold blanks, while the switches go in bare: "/u /s"
// stays two separate arguments.
QelString Worker::RegsvrCommand(const char* switches, const QelString& path) {
    QelString regsvr = CombinePath(SystemFolder(), QelString("regsvr32.exe"));
    return QelString::Formatted("\"%s\" %s \"%s\"", regsvr.Text(), switches, path.Text());
}

// Deregisters a component through regsvr32 and then deletes its file. The deletion is tried
// whatever the outcome of the run, and nothing here sets ErrorText, so the remaining records are
// still handled.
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
    // The exit code has a meaning only together with RunEnded; the other results say that the
    // program did not run to its end.
    int result = RunProgram(RegsvrCommand("/u /s", path), folder, run_.LogFileHandle, r_.Verbose != 0, &exitCode);
    if (result == RunEnded && exitCode == 0)
        BoxInv(QelString::Formatted("Unregistered component %s", text.Text()));
    else if (result == RunEnded)
        BoxLog(QelString::Formatted("Failed to unregister component %s (exit code %u)", text.Text(), exitCode));
    // The attributes go first because Windows refuses to delete a read-only file.
    dz::fs::setAttributes(ToUtf8(path), 0);
    if (dz::fs::deleteFile(ToUtf8(path)))
        BoxInv(QelString::Formatted("Deleted file %s", path.Text()));
}

// Deletes one file, or each match of a pattern, in the output folder. Failures are reported
// through BoxInv but leave ErrorText alone, so a file that cannot be deleted does not stop the
// run.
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
            // Codes 2 and 3 are the system's "file not found" and "path not found". The file
            // vanished after the check above, which is the result wanted, so no failure is
            // reported.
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
    // The listing takes the whole pattern but yields bare names, so each one is joined to the
    // folder again before use.
    auto entries = dz::fs::list(p8);
    unsigned count = 0;
    bool any = false;
    for (const auto& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        // Set for a match whether or not its deletion works, while count holds the successes. With
        // three matches and one failure the user sees one failure line and then "Deleted 2 files";
        // "No files" appears only if nothing matched.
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

// Marks files for deletion at the next restart instead of deleting them now. The text may name a
// pattern, a folder or a single file, and they are tested in that order.
void Worker::DeleteOnReboot(const QelString& text) {
    QelString path = r_.OutputPath(text);
    // Trailing separators are dropped so that "C:\App\" is treated as "C:\App" and the folder
    // pattern built below does not get a double separator.
    while (path.EndsWithChar('\\', true))
        path.RemoveFromEnd(1, false);
    // Marks each entry that the pattern lists, clearing its attributes beforehand. reportNone is
    // false for the contents of a folder, since an empty folder is nothing to report, and true for
    // a pattern the package asked for.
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
        // The contents are marked before the folder itself. Windows works through restart
        // deletions in the order they were marked and removes a folder only when it is empty, so
        // the reverse order would leave the folder behind.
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

// Carries out one expanded record that MainLoop found in an active branch. A case ends the run by
// setting EndReached or ErrorText, both of which MainLoop tests before the next record; problems
// that are merely logged let it continue. A QelString thrown from here becomes ErrorText in
// MainLoop.
void Worker::Handle(std::int32_t code, const QelString& text) {
    auto& s = Shared();
    const bool verbose = r_.Verbose != 0;
    switch (code) {
    case DRT_END:
        if (verbose)
            Log(QelString("End of script"));
        run_.EndReached = 1;
        break;
    // PreReadPackage has already taken the title and its flags, so a title record met here only
    // has its data block passed over.
    case DRT_TITLE:
        r_.SkipDataBlock();
        break;
    case DRT_IF:
        // Conditions is a stack with one character for each open IF, '1' for an active branch and
        // '0' for a skipped one. Only an IF in an active branch gets here; MainLoop itself pushes
        // the '0' for an IF nested in a skipped one, and it also handles ELSE and ENDIF.
        run_.Conditions.Append(EvaluateCondition(text) ? '1' : '0');
        break;
    case DRT_FILE:
        // Mandatory answers true once a needed dependency was found missing, and the run then ends
        // before this file is installed. The number merely marks the place in the log line.
        if (Mandatory(6))
            break;
        InstallAndTrack(run_.UpdateOnly != 0);
        break;
    // Stores the path and leaves the start to EndOfRun, after the records have been handled. A
    // later record of this kind with an acceptable name replaces the earlier path.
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
        // The path and the name check are taken before InstallAndTrack, which hands the reader on
        // by reference, so they do not depend on the state it leaves there. The install step
        // itself is called for a refused name too; only the start of the program is withheld.
        QelString path = r_.OutputPath();
        const bool acceptable = AppendixReader::IsAcceptableFileName(r_.RecordFileName);
        InstallAndTrack(run_.UpdateOnly != 0);
        if (!acceptable) {
            run_.ErrorText = "Failed to run executable.";
            break;
        }
        std::uint32_t exitCode = 0;
        int result = RunProgram(QuoteIfBlank(path), run_.OutputFolder, run_.LogFileHandle, verbose, &exitCode);
        // A program that ran and returned a nonzero exit code is logged and the run goes on. A
        // cancel or a failed start sets ErrorText, which ends the run.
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
    // Follows the same pattern as DRT_RUNNOW, with regsvr32 as the program and the component's own
    // folder in place of the output folder.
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
        // Passes false instead of the run's UpdateOnly, so a preceding DRT_UPDATE has no influence
        // on how the archive is installed.
        InstallAndTrack(false);
        if (!AppendixReader::IsAcceptableFileName(name)) {
            run_.ErrorText.Format("Illegal file name in install file: %s", name.Text());
            break;
        }
        Log(QelString::Formatted("Unzipping %s", path.Text()));
        // UnzipArchive answers with an error text, and an empty one means success. Anything else
        // ends the run.
        QelString error = UnzipArchive(path, r_.DestinationFolder);
        if (!error.IsEmpty())
            run_.ErrorText = error;
        break;
    }
    case DRT_UNREGISTER:
        Unregister(text);
        break;
    case DRT_UNREG_SHARED:
        // RemoveShared holds the user's answer to the question in Start, which is asked in
        // uninstall mode only.
        if (run_.RemoveShared)
            Unregister(text);
        break;
    // Links point to LastInstalledFile as it stands at this record, so the order of records in the
    // package matters. The same holds for the group and the start-in folder, which must be set
    // earlier. With the default options, 0 for the start menu and 3 for the desktop, just the
    // start menu link is made. A link that cannot be created is logged and the run goes on.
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
            // The desktop icon gets an empty group where the start menu link gets LinkGroup.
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
        // The folder is created at once, so that links made later have an existing folder to start
        // in.
        CreateFolderLevels(run_.StartIn);
        break;
    case DRT_DEL_LINK: {
        QelString name = text;
        // No dot after the last separator: no extension ("prog." has one).
        if (ExtensionPosition(name, true) >= name.Length())
            name.Append(".exe");
        // DeletedLinkCount hands out a reference to a running counter. It is zeroed here so that
        // the total read after the four calls belongs to this record alone.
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
    // Fixes the place of the inventory for the rest of the run: a later DRT_FOLDER or DRT_WINDOWS
    // switches the output folder but leaves InventoryPath alone. An install starts a new
    // inventory, while an uninstall deletes the old one and opens none.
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
    // Picks a folder below the system folder if the first segment is "system" or "system32", and
    // below the Windows folder otherwise. For "system32\drivers" the first eight characters are
    // removed, and "\drivers" is appended to the system folder as it is. For "Fonts" the whole
    // text is kept, and a separator is put between it and the Windows folder.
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
        // No check for emptiness is made here; the outcome rests on removeFolder alone. A refusal
        // is reported and the run goes on.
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
        // Splits at the comma or semicolon that Start put in AltSeparators, so "C:\A;D:\B" gives
        // two folders. The list is cleared first, so each record replaces the folders of the one
        // before. CheckDependency searches them after the output folder.
        items.SplitAny(text.Text(), run_.AltSeparators, 18, "\"'");
        r_.AlternativeFolders.Clear();
        for (int i = 0; i < items.Count(); ++i)
            r_.AlternativeFolders.Add(ResolveFolderPath(items.Get(i), true));
        break;
    }
    // The mode lasts until the next DRT_ALWAYS. It applies to DRT_FILE, DRT_RUNATEND, DRT_RUNNOW
    // and DRT_REGISTER.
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
        // On success the text comes back in msg, on failure in the reader's ErrorMessage.
        // ErrorText stays empty, so a failed registry record does not end the run.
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
        // The first item is the extension and the others are handed on as a list. The extension is
        // copied before RemoveAt shifts the items. From ".abc;Some.Type" the extension is ".abc"
        // and the list holds "Some.Type".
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
        // Cuts the version from the title, so "Tool vn 1.2" and "Tool vn 1.3" share the key
        // "Tool". Find answers the length if there is no match, and the title is then kept whole.
        // Position 0 is excluded because the key would become empty.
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
        // CheckDependency answers true when no copy is new enough. DRT_NEEDED then also sets
        // AbandonForMissing, but the run ends only at the next directive that calls Mandatory, so
        // several dependencies in a row are all gathered in MissingList.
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
        // An address counts only after a missing dependency has armed the flag, and taking it
        // disarms the flag again. Of several DRT_URL records in a row the first wins; an address
        // after a dependency that is up to date is ignored.
        if (run_.UrlArmed) {
            s.DependencyUrl = text;
            run_.UrlArmed = 0;
        }
        break;
    // Nothing is started here. The text is kept for FollowUpText, which builds the question put to
    // the user.
    case DRT_RUNURL:
        s.FollowUpProgram = text;
        break;
    case DRT_MSGBOX:
        ShowMessageBox(text, QelString("Installation"), MB_OK);
        break;
    case DRT_ASK:
        // Only a clear Cancel stops the run. Without a window ShowMessageBox answers 0, which
        // counts as consent.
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
            // The file-name part is tested once more, because it may itself be empty or refused;
            // the default name is then used.
            run_.LogName = LeavesItsFolder(name) || name.IsEmpty() ? QelString("Install Log.txt") : name;
        }
        // FindChar answers the length if there is no dot, so "setup" becomes "setup.txt" while
        // "setup.log" stays as it is.
        if (run_.LogName.FindChar('.', true) >= run_.LogName.Length())
            run_.LogName.Append(".txt");
        run_.LogPath = CombinePath(run_.OutputFolder, run_.LogName);
        run_.LogFileHandle.Create(run_.LogPath);
        Inv(QelString::Formatted("Log File: %s", run_.LogPath.Text()));
        Log(QelString::Formatted("Installing package %s:\r\n", s.Title.Text()));
        Log(TargetSystemLine());
        break;
    }
    // Sets one of the variables used when later records are expanded. The record's text is the
    // value, and the first byte of its data block is the variable's number, counted from 1.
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
        // Zero is refused because the index n - 1 below would be negative.
        if (n == 0) {
            run_.ErrorText = "Illegal variable setting in install file";
            break;
        }
        // Fills the list with empty values up to the number wanted, so that Set finds its index.
        // With one variable present and n = 3, two empty ones are added and index 2 is then set.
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

} // namespace kitterby::detail

// The console's connection to the scoring system, its movement sources and
// the delivery of results.
#include "Padwick/core/Console.h"

#include "Padwick/core/Settings.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "shared/BridgeShares.h"

#include <cctype>

namespace padwick {

using namespace dz::forms;

namespace {
// Connects the console to the scoring system, finds a table's movement and delivers its results.
// ConnectToScoringSystem settles whether ScoringLink is set, and that decides the later path:
// calls to the component, or files in CommsFolder. It must run before LoadTableMovement, which
// builds the file paths from the folder, section and table and which SaveResults relies on when
// there is no link. PlayersSent and each result's Reported flag remember what the component has
// taken, so a repeated save sends only what is left.
constexpr const char* kCrLf = "\r\n";
}

// Returns the number of sections, or 0 when it is unknown or the program has ended, so callers
// must check Ended. The link type setting is 1 on the scoring computer, 2 over the network, 3 for
// no direct connection and 0 when not chosen yet; it is corrected here to match what is found.
std::int16_t Console::ConnectToScoringSystem() {
    std::int32_t linkType = LinkType();
    ScoringLink.reset();
    InfoFilePath.clear();
    try {
        if (linkFactory_) ScoringLink = linkFactory_();
    } catch (...) {
        // Whatever the factory throws is treated like a component that is not installed.
        ScoringLink.reset();
    }
    // Takes the folder from the settings and gives the setup dialog one chance to supply it.
    // Without a folder there is nowhere to exchange files, so the program ends and false tells the
    // caller to stop.
    auto fileMode = [&]() -> bool {
        CommsFolder = CommsFolderSetting();
        if (CommsFolder.empty()) {
            SetupOutcome setup = host_.ShowSetup(false, false);
            if (!setup.Cancelled) CommsFolder = CommsFolderSetting();
            if (CommsFolder.empty()) {
                EndProgram();
                return false;
            }
        }
        return true;
    };
    if (!ScoringLink) {
        // The warning appears only if a direct connection was configured; types 0 and 3 change to
        // file mode without a question.
        if (linkType == 1 || linkType == 2) {
            std::string text = linkType == 1
                                   ? std::string("Padwick is currently configured for running on ") +
                                         "the scoring computer but" + " the Bridgemate interface component was not " +
                                         "found."
                                   : std::string("Padwick is currently configured to use a direct ") +
                                         "network connection with the scoring computer.  " +
                                         "This requires Brannock to be installed on " +
                                         "the current computer.  Brannock is not " +
                                         "correctly installed on this computer because" +
                                         " the Bridgemate interface component was not " + "found.";
            text += std::string(kCrLf) + kCrLf +
                    "If you continue, the configuration will be reset to \"No direct connection with the scoring "
                    "computer\".";
            if (MsgBox(text, vbExclamation | vbOKCancel, "Configuration Problem") == vbCancel) {
                EndProgram();
                return 0;
            }
        }
        SetLinkType(3);
        if (!fileMode()) return 0;
    } else {
        if (linkType == 0) {
            SetLinkType(1);
            linkType = 1;
        }
        // The component is present though file mode is configured. Yes keeps the link; No drops
        // it, and the rest then runs as if it were not installed.
        if (linkType == 3) {
            std::string text = std::string("Padwick is currently configured to run in ") +
                               "disconnected mode.  Results will be gathered but " + "won't be automatically included." +
                               kCrLf + kCrLf + "A direct connection with the scoring system has been " +
                               "detected.  Would you like to switch to connected " + "mode?";
            if (MsgBox(text, vbQuestion | vbYesNo, "Connection Detected") == vbYes) {
                SetLinkType(1);
            } else {
                ScoringLink.reset();
                if (!fileMode()) return 0;
            }
        }
        // Skipped once the link has been dropped, so the folder chosen by fileMode stays. If the
        // component cannot name its folder, one from an earlier connection must not remain.
        if (ScoringLink && !quietly([&] { CommsFolder = ScoringLink->Folder(); })) CommsFolder.clear();
    }
    std::int16_t sections = 0;
    if (ScoringLink) {
        // Retry searches again, for a session started in the meantime. The loop ends with an open
        // session, with the program ending, or with Ignore, which drops the link and leaves the
        // sections to the info file.
        for (;;) {
            sections = OpenTodaysSessionDatabase();
            if (sections > 0) break;
            std::string text = std::string("If you  have not yet instructed Brannock ") +
                               "to start a new session, please do so before " + "continuing." + kCrLf + kCrLf +
                               "If you choose the Ignore option below, Padwick will automatically be reconfigured "
                               "for no direct connection with the scoring computer.";
            int answer = MsgBox(text, vbExclamation | vbAbortRetryIgnore | vbMsgBoxHelpButton,
                                        "No active Bridgemate session found.", appHelpFile(), 1000);
            if (answer == vbAbort) {
                EndProgram();
                return 0;
            }
            if (answer == vbIgnore) {
                ScoringLink.reset();
                SetLinkType(3);
                break;
            }
        }
    }
    // Reached only without a link, since the loop above leaves a live link with at least one
    // section.
    if (sections <= 0) {
        ReadInfoFileSectionsIntoState();
        sections = static_cast<std::int16_t>(TablesPerSection.size());
        if (sections == 0) TablesPerSection.clear();
    }
    ShowResultsOn = Live() && ShowResultsSetting();
    return sections;
}

// Opens today's session file with the highest letter just before ".bws". Returns its section
// count, or 0 when there is no file, no section or a failing call, which makes the caller ask the
// user.
std::int16_t Console::OpenTodaysSessionDatabase() {
    const auto names = dz::fs::listNames(BridgeShares::AppendToPath(CommsFolder, Today_mmm_d_yyyy() + "*.bws"));
    if (names.empty()) return 0;
    std::string best;
    char bestLetter = 0;
    bool have = false;
    for (const std::string& name : names) {
        char letter = ' ';
        if (name.size() >= 5) {
            // The fifth character from the end is the one before the four of ".bws". Names ending
            // in "4.bws", "a.bws" and "B.bws" give a space, 'A' and 'B', so the last one wins; a
            // space sorts below the letters, so a name without a letter loses to one that has it.
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[name.size() - 5])));
            if (c >= 'A' && c <= 'Z') letter = c;
        }
        if (!have || letter > bestLetter) {
            best = name;
            bestLetter = letter;
            have = true;
        }
    }
    std::int16_t n = 0;
    std::vector<std::int16_t> tables;
    bool ok = quietly([&] {
        ScoringLink->SetDatabasePath(BridgeShares::AppendToPath(ScoringLink->Folder(), best));
        n = ScoringLink->SectionCount();
        // The component counts sections from 1, so section i lands at index i - 1. The counts are
        // gathered in a local list and copied only after every call has succeeded, so a failure
        // halfway leaves TablesPerSection as it was.
        for (std::int16_t i = 1; i <= n; ++i) tables.push_back(ScoringLink->SectionTableCount(i));
    });
    if (!ok || n <= 0) return 0;
    TablesPerSection = tables;
    return n;
}

void Console::ReadInfoFileSectionsIntoState() {
    TablesPerSection.clear();
    const std::string path = BridgeShares::AppendToPath(CommsFolder, Today_mmm_d_yyyy() + ".qzInf");
    // A missing file is no error: the sections stay unknown and the user is not told.
    if (!dz::fs::fileExists(path)) return;
    auto bytes = dz::fs::readFile(path);
    if (!bytes) return;
    try {
        InfoFileSummary s = ReadInfoFileSections(*bytes);
        if (s.TablesPerSection.empty()) return;
        TablesPerSection = s.TablesPerSection;
        // Set only after the file was read and named at least one section, so a non-empty
        // InfoFilePath tells LoadTableMovement that there is a file to use.
        InfoFilePath = path;
    } catch (const InfoFileError&) {
        MsgBox("Read error on info file " + path, vbExclamation, "Error on session file");
    }
}

// Needs CommsFolder, CurrentSection and CurrentTable settled. For section 1, table 4 the file
// names end in "_1_4.qzResults" and "_1_4.qzTemp" after the date.
void Console::LoadTableMovement() {
    const std::string base = BridgeShares::AppendToPath(CommsFolder, Today_mmm_d_yyyy() + "_" +
                                                                         std::to_string(CurrentSection) + "_" +
                                                                         std::to_string(CurrentTable));
    ResultsPath = base + ".qzResults";
    TempResultsPath = base + ".qzTemp";
    TableMovement.clear();
    if (Live()) {
        std::vector<RoundRecord> rounds;
        if (quietly([&] { rounds = ScoringLink->GetTableMovement(CurrentSection, CurrentTable); }))
            TableMovement = rounds;
    } else if (!InfoFilePath.empty()) {
        ReadInfoFileTableIntoState();
    }
    // Asks the director whenever the link or the info file gave nothing, a failed call included.
    // If that is cancelled the movement stays empty, and Reset then runs it as an open one.
    if (TableMovement.empty()) {
        if (auto calculated = host_.AskMovementBasics(CurrentTable)) TableMovement = *calculated;
    }
}

void Console::ReadInfoFileTableIntoState() {
    auto bytes = dz::fs::readFile(InfoFilePath);
    if (!bytes) {
        MsgBox("Unable to locate info file " + InfoFilePath, vbExclamation, "Info file missing");
        return;
    }
    try {
        TableMovement = ReadInfoFileTable(*bytes, CurrentSection, CurrentTable);
    } catch (const InfoFileError&) {
        TableMovement.clear();
        MsgBox("Read error or format error in info file " + InfoFilePath, vbExclamation, "Info file error");
    }
}

// Delivers everything still unsent. Through the component, up to three attempts are made with a
// pause after each failure; then the user sees the last error and Retry starts three more. Ignore
// gives up for now, and unsent results keep Reported false for the next save.
void Console::SaveResults() {
    if (!Live()) return SaveResultsToFile();
    try {
        for (;;) {
            dz::com::Error last(0, "", "");
            bool sent = false;
            for (int attempt = 1; attempt <= 3 && !sent; ++attempt) {
                try {
                    SendResultsToDatabase();
                    sent = true;
                } catch (const dz::com::Error& e) {
                    last = e;
                    Sleep(100);
                }
            }
            if (sent) return;
            int answer = MsgBox(last.description(), vbAbortRetryIgnore, "Error sending results to Bridgemate");
            if (answer == vbRetry) continue;
            if (answer == vbIgnore) return;
            // Leaves both loops for the handler below, which knows it by its text; the two strings
            // must stay the same or the error would reach the caller.
            throw dz::com::Error(dz::com::vbObjectError, "Padwick", "Aborted by user");
        }
    } catch (const dz::com::Error& e) {
        // "Aborted by user": the save ends; what was not sent stays unreported
        // and goes with the next save, and the console carries on.
        if (e.description() != "Aborted by user") throw;
    }
}

void Console::SendResultsToDatabase() {
    if (!PlayersSent) {
        if (FirstRoundNSPair > 0) {
            if (PlayerNorth > 0) ScoringLink->SetPlayerNumber(CurrentSection, CurrentTable, "N", PlayerNorth);
            if (PlayerSouth > 0) ScoringLink->SetPlayerNumber(CurrentSection, CurrentTable, "S", PlayerSouth);
        }
        if (FirstRoundEWPair > 0) {
            if (PlayerEast > 0) ScoringLink->SetPlayerNumber(CurrentSection, CurrentTable, "E", PlayerEast);
            if (PlayerWest > 0) ScoringLink->SetPlayerNumber(CurrentSection, CurrentTable, "W", PlayerWest);
        }
        // Set only after all the numbers have gone, so a failure in between sends them all again.
        // A side without a round 1 pair, or a seat without a number, is left out.
        PlayersSent = true;
    }
    for (auto& [key, r] : AllResults) {
        if (r->Reported) continue;
        ScoringLink->StoreResult(CurrentSection, r->Round, CurrentTable, r->BoardNumber, r->NSPairNo, r->EWPairNo,
                                 r->DeclarerPair(), r->DeclarerSeat(), r->BmProFormat(), r->bmProResult(),
                                 r->LeadCard);
        // Marked one at a time, after the component has taken the result. If the second of three
        // fails, the next attempt skips the first and goes on from the second.
        r->Reported = true;
    }
}

void Console::SaveResultsToFile() {
    // The answer is ignored because there is usually no such file: a successful save has renamed
    // it away.
    FileOps.Delete(TempResultsPath);
    ResultsFileHeader h;
    h.Section = CurrentSection;
    h.Table = CurrentTable;
    h.FirstRoundNSPair = FirstRoundNSPair;
    h.FirstRoundEWPair = FirstRoundEWPair;
    h.Players = {PlayerNorth, PlayerSouth, PlayerEast, PlayerWest};
    std::string bytes;
    try {
        // Every save writes the complete list, not just new results, and leaves the Reported flags
        // alone. The bytes are built before a file is opened, so a failure here writes nothing.
        bytes = BuildResultsFile(h, AllResults);
    } catch (const dz::com::Error&) {
        MsgBox("Write fail on temporary results file " + TempResultsPath, vbExclamation, "Error Saving Results");
        return;
    }
    const std::string folder = BridgeShares::ParentFolder(TempResultsPath);
    if (TempResultsPath.empty() || !dz::fs::folderExists(folder)) {
        MsgBox("Unable to create temporary results file " + TempResultsPath, vbExclamation, "Error Saving Results");
        return;
    }
    if (!FileOps.Write(TempResultsPath, bytes)) {
        MsgBox("Unable to create temporary results file " + TempResultsPath, vbExclamation, "Error Saving Results");
        return;
    }
    // ResultsPath is first touched here, so each earlier return leaves the previously saved
    // results in place.
    if (!FileOps.Rename(TempResultsPath, ResultsPath)) {
        MsgBox("Failed to rename temporary results file " + TempResultsPath + " to " + ResultsPath, vbExclamation,
               "Error Saving Results");
    }
}

} // namespace padwick

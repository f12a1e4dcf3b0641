// The board set's readers and writers: native ".hands", XML board set, PBN,
// Duplimate and DealMaster.
#include "Cardlowe/model/cHandSet.h"

#include "Cardlowe/model/CountedStrings.h"
#include "Cardlowe/model/ErrorList.h"
#include "Cardlowe/model/Internal.h"
#include "Cardlowe/model/XmlLibrary.h"
#include "platform/base/Error.h"
#include "platform/runtime/Win1252.h"
#include "shared/BridgeShares.h"

#include <algorithm>

namespace cardlowe {

namespace {

constexpr const char* kSource = "cHandSet";
constexpr std::string_view kSignature = "BridgeHands";
constexpr std::int16_t kNativeVersion = 4;

std::string atLeastTwoDigits(int n) { return (n >= 0 && n < 10) ? "0" + std::to_string(n) : std::to_string(n); }

} // namespace

// ---- Native file ----

std::string cHandSet::ArchiveBytes() const {
    // The fields and their order mirror Restore, so neither side can change alone. The flag is
    // stored as -1 or 0, and empty boards are left out.
    BinaryWriter file;
    file.writeBytes(kSignature);
    file.writeInt16(kNativeVersion);
    file.writeInt16(calculateWest_ ? -1 : 0);
    for (const auto& [key, board] : boards_) {
        if (board->IsEmpty()) continue;
        file.writeInt16(board->BoardNo);
        file.writeInt16(board->SessionNo);
        file.writeInt16(board->BoxNo);
        board->Archive(file, kNativeVersion);
    }
    // Restore takes a board number of zero as the end of the records; no count is stored.
    file.writeInt16(0);
    return file.takeBytes();
}

void cHandSet::Archive(std::string_view fileName) const {
    std::string bytes;
    // The bytes are complete before the file is touched, so a failure here leaves the target as it
    // was. Raising again puts this class's name on errors that carry the byte writer's.
    try {
        bytes = ArchiveBytes();
    } catch (const dz::com::Error& e) {
        dz::com::raise(kSource, e.description());
    }
    detail::writeWholeFile(fileName, bytes, kSource);
}

// Each board is read whole into a record of its own before it is filed, so a file damaged halfway
// keeps the boards filed before the damage and loses only the rest.
void cHandSet::Restore(std::string_view fileBytes, std::string_view fileName, int& overwriteBoard) {
    const std::string name(fileName);
    if (fileBytes.size() < kSignature.size() || fileBytes.substr(0, kSignature.size()) != kSignature)
        dz::com::raise(kSource, "File " + name + " is not a valid hands file.");
    BinaryReader file(fileBytes);
    file.readBytes(kSignature.size(), false);

    const std::int16_t version = file.readInt16();
    if (version > kNativeVersion)
        dz::com::raise(kSource, "The file \"" + name + "\"" + " uses a later version of the hands format than " +
                                    "the one understood by this application.  Please " +
                                    "contact your supplier for a copy of the latest " + "version of this application.");
    bool fileCalculatesWest = false;
    if (version >= 2) fileCalculatesWest = file.readInt16() != 0;
    int count = 0;
    if (version < 3) {
        count = file.readInt16();
        // A file without boards adds nothing; it never clears the set.
        if (count <= 0) return;
    }

    // The boards already in the set take the file's entry order before the
    // first of its boards is filed, so that the set never holds boards of
    // both kinds under one flag. A file that ends or fails before any board
    // of its own is whole leaves the set as it was, entry order included.
    bool converted = false;

    // Below version 3 the file holds a count and boards without numbers, so a count of 3 makes
    // boards 1, 2 and 3 of session 1, box 0. Version 3 has board and session numbers and a closing
    // zero; version 4 adds the box.
    for (int n = 1;; ++n) {
        int board, session = 1, box = 0;
        if (version < 3) {
            if (n > count) break;
            board = n;
        } else {
            board = file.readInt16();
            if (board == 0) break;
            session = file.readInt16();
            if (version >= 4) box = file.readInt16();
            if (board < 0 || session < 0 || box < 0)
                dz::com::raise(kSource, "File " + name + " is damaged: it holds board " + std::to_string(board) +
                                            " of session " + std::to_string(session) + ", box " + std::to_string(box) +
                                            ".");
        }
        auto record = std::make_unique<cHand>();
        record->BoardNo = static_cast<std::int16_t>(board);
        record->BoxNo = static_cast<std::int16_t>(box);
        record->SessionNo = static_cast<std::int16_t>(session);
        record->SetCalculateWest(fileCalculatesWest);
        record->Restore(file, version);
        if (!converted) {
            ConvertForMerge(fileCalculatesWest);
            converted = true;
        }
        // Copying into the filed board keeps its address, so pointers to it, such as current_,
        // stay valid.
        if (cHand* existing = GetHand(board, box, session)) {
            if (DecideOverwrite(*record, box, session, overwriteBoard)) *existing = *record;
        } else {
            // Nothing is filed under this key, so there is nothing to decide; a local mode leaves
            // the caller's overwriteBoard alone.
            int mode = kOverwriteReplace;
            InsertBoard(std::move(record), mode);
        }
    }
}

// ---- XML board set ----

std::string cHandSet::SaveAsXMLBytes() const {
    cXMLTag root("boardset");
    root.BlockFormat = true;
    for (const auto& [key, board] : boards_) root.Append(board->ToXMLTag());
    cXMLStream stream;
    stream.CreateFile();
    root.OutputToStream(stream);
    return stream.FileBytes();
}

void cHandSet::SaveAsXML(std::string_view fileName) const {
    detail::writeWholeFile(fileName, SaveAsXMLBytes(), kSource);
}

// The document is parsed and its root checked before any board is filed, so an error there leaves
// the set unchanged; one in a later child keeps the boards filed before it.
void cHandSet::RestoreFromXML(std::string_view fileBytes, int& overwriteBoard) {
    cXMLStream stream;
    stream.OpenFile(fileBytes);
    cXMLTag root;
    root.Parse(stream);
    const std::string rootName = detail::lower(root.TagName);
    if (rootName != "boardset" && rootName != "boards" && rootName != "hands")
        dz::com::raise(kSource, "Wrong top level XML tag for hands information");
    for (const cXMLTag* child : root.ChildTags()) {
        auto board = NewBoard(1, 0, 1);
        board->FromXMLTag(*child, true);
        InsertBoard(std::move(board), overwriteBoard);
    }
}

// ---- PBN ----

std::string cHandSet::SessionPBNBytes(int session) const {
    // Boards of the session that are not Complete() are left out without a message, so the text
    // may be empty.
    std::string text;
    text.reserve(boards_.size() * 320);
    for (const auto& [key, board] : boards_)
        if (board->SessionNo == session && board->Complete()) board->WritePBN(text);
    return dz::rt::toWin1252(text);
}

void cHandSet::WriteSessionPBN(std::string_view path, int session) const {
    detail::writeWholeFile(path, SessionPBNBytes(session), kSource);
}

// With one session the file is fileName itself. Otherwise each session gets a file in the same
// folder: with three, "club.pbn" gives "club_Session1.pbn" to "club_Session3.pbn", and fileName
// comes back as the pattern "club_Session[n].pbn" in that folder.
void cHandSet::WriteToPBN(std::string& fileName) const {
    const int n = NumberOfSessions();
    if (n == 1) {
        WriteSessionPBN(fileName, 1);
        return;
    }
    const std::string name = BridgeShares::FileNameOfPath(fileName);
    const std::string folder = BridgeShares::ParentFolder(fileName);
    // The dot is sought in the bare file name, so one in a folder name is not taken for the start
    // of the extension.
    const std::size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? ".pbn" : name.substr(dot);
    auto sessionName = [&](const std::string& number) { return base + "_Session" + number + ext; };
    auto inFolder = [&](const std::string& file) { return BridgeShares::AppendToPath(folder, file); };

    const std::string text = std::string("Note: PBN format does not support multiple sessions so a ") +
                             " separate file will be created for each of the " + std::to_string(n) +
                             " sessions.  File names will be of the form " + "\r\n\r\n" + sessionName("1") + ", " +
                             sessionName("2") + " etc.";
    // With no prompt set the files are written unasked. A refusal raises before the first file is
    // written, while a later write error leaves the files of earlier sessions in place.
    if (confirmPrompt_ && !confirmPrompt_(kMultiplePBNTitle, text)) dz::com::raise(kSource, "Cancelled by user");
    for (int session = 1; session <= n; ++session) WriteSessionPBN(inFolder(sessionName(std::to_string(session))), session);
    fileName = inFolder(sessionName("[n]"));
}

// Pairs board numbers with the deals that follow them. None means no usable number yet, Awaiting a
// number without its deal, Taken a number whose deal was read, and Bad a number of zero or less,
// whose deals are passed over because the number was already reported. Problems in the tags are
// gathered and returned as text, so one bad line does not stop the rest.
std::string cHandSet::RestoreFromPBN(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard) {
    enum class State { None, Awaiting, Taken, Bad };
    State state = State::None;
    int boardNo = 0;
    ErrorList errors;
    int lineNo = 0;
    detail::forEachTextLine(fileBytes, [&](std::string_view raw) {
        ++lineNo;
        const std::string_view line = detail::trimView(raw);
        // Only tag lines count: [Board "7"] gives the tag Board and the value 7. A missing closing
        // bracket or quote is tolerated, and a tag without a blank is ignored.
        if (line.empty() || line[0] != '[') return;
        std::string_view inside = line.substr(1);
        if (!inside.empty() && inside.back() == ']') inside.remove_suffix(1);
        inside = detail::trimView(inside);
        const std::size_t blank = inside.find(' ');
        if (blank == std::string_view::npos) return;
        const std::string_view tag = inside.substr(0, blank);
        std::string_view value = detail::trimView(inside.substr(blank + 1));
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            if (!value.empty() && value.back() == '"') value.remove_suffix(1);
        }
        const bool isBoard = detail::iequalsAscii(tag, "board");
        if (!isBoard && !detail::iequalsAscii(tag, "deal")) return;
        // The line's number is written only into a message.
        const auto at = [lineNo] { return std::to_string(lineNo); };
        if (isBoard) {
            if (state == State::Awaiting)
                errors.Add("Line " + at() + ": no hands for board " + std::to_string(boardNo));
            const auto number = detail::toInt16(value);
            if (!number) {
                errors.Add("Illegal board number in line " + at());
            } else if (*number <= 0) {
                errors.Add("Line " + at() + ": bad board no.");
                boardNo = *number;
                state = State::Bad;
            } else {
                boardNo = *number;
                state = State::Awaiting;
            }
        } else {
            if (state == State::None) {
                errors.Add("Deal at line " + at() + ": no preceding board number.");
            } else if (state == State::Bad) {
                return;
            } else if (state == State::Taken) {
                errors.Add("Duplicate deal information in line " + at());
            } else {
                state = State::Taken;
                // The deal is filed like every other reader's boards, so that a
                // board already typed is replaced only by the overwrite choice.
                auto board = NewBoard(boardNo, boxNo, sessionNo);
                // An error in the deal is noted, and the board goes on to the filing step with
                // whatever had been entered by then.
                try {
                    board->ProcessPBNBoard(value);
                } catch (const dz::com::Error& e) {
                    errors.Add("Line " + at() + ": " + e.description());
                }
                cHand* existing = GetHand(boardNo, boxNo, sessionNo);
                // The address is taken before the move, which leaves board null; it is used only
                // when the board was filed as new. An empty result does not replace a board
                // already filed, but is still offered to InsertBoard when there is none.
                cHand* read = board.get();
                // A replacement is copied into the filed board, which keeps its address.
                if (!(existing && board->IsEmpty()) && InsertBoard(std::move(board), overwriteBoard) && !existing)
                    existing = read;
                if (existing) current_ = existing;
            }
        }
    });
    if (state == State::Awaiting) errors.Add("No hands information for last board (" + std::to_string(boardNo) + ")");

    // After the loop the first board of this box and session, in the set's order, becomes current
    // in place of the one chosen while reading; without any, board 1 is selected.
    cHand* first = nullptr;
    for (const auto& [key, board] : boards_)
        if (board->BoxNo == boxNo && board->SessionNo == sessionNo) {
            first = board.get();
            break;
        }
    if (first) current_ = first;
    else SelectBoard(1, boxNo, sessionNo);
    return errors.Text();
}

// ---- Duplimate ----

void cHandSet::RestoreFromDUP(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard) {
    // Only the first 78 bytes of each 156-byte record are used, and the division drops an
    // incomplete tail: 400 bytes give two records and 88 ignored bytes. The board number is the
    // record's place, counted from 1.
    constexpr std::size_t kRecord = 156;
    constexpr std::size_t kUsed = 78;
    const std::size_t records = fileBytes.size() / kRecord;
    for (std::size_t i = 0; i < records; ++i) {
        if (i + 1 > 32767) dz::com::raise(kSource, "Too many boards in DUP file");
        std::string bri(fileBytes.substr(i * kRecord, kUsed));
        // A lone byte from 0x80 up is not valid UTF-8. The question mark keeps one byte for each
        // character, so positions in the record do not shift.
        for (char& c : bri)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        auto board = NewBoard(static_cast<int>(i + 1), boxNo, sessionNo);
        board->RestoreFromBRI(bri);
        InsertBoard(std::move(board), overwriteBoard);
    }
}

// ---- DealMaster ----

std::string cHandSet::SaveAsDLMBytes(std::string& errors) const {
    // The bounds start crossed so that the first board sets both. They take in boards without
    // cards too, although those get no lines below.
    int lowest = 32767, highest = -32768;
    for (const auto& [key, board] : boards_) {
        lowest = std::min<int>(lowest, board->BoardNo);
        highest = std::max<int>(highest, board->BoardNo);
    }
    std::string text = "[DOCUMENT]\r\n"
                       "Headline=Imported data\r\n"
                       "Status=Show\r\n"
                       "Duplicates=1\r\n"
                       "Next board to duplimate=0\r\n"
                       "PrintOuts=0\r\n"
                       "Crypto Key=0\r\n";
    text += "From Board=" + std::to_string(lowest) + "\r\n";
    text += "To board=" + std::to_string(highest) + "\r\n";
    // The checksum is the exclusive or of the bounds: boards 1 to 24 give 25.
    text += "Checksum=" + std::to_string(lowest ^ highest) + "\r\n";
    ErrorList failures;
    for (const auto& [key, board] : boards_) {
        if (!board->SomeCardsSpecified()) continue;
        try {
            // The conversion comes before anything is appended, so a board that fails leaves only
            // its message and no lines.
            const std::string value = board->ToDLMFileString();
            const std::string nn = atLeastTwoDigits(board->BoardNo);
            text += "Duplicates " + nn + "=1\r\n";
            text += "Property " + nn + "=1\r\n";
            text += "Board " + nn + "=" + value + "\r\n";
        } catch (const dz::com::Error& e) {
            failures.Add(e.description());
        }
    }
    errors = failures.Text();
    return dz::rt::toWin1252(text);
}

std::string cHandSet::SaveAsDLM(std::string_view fileName) const {
    std::string errors;
    const std::string bytes = SaveAsDLMBytes(errors);
    detail::writeWholeFile(fileName, bytes, kSource);
    return errors;
}

// Lines are handled in file order, so the range lines govern only the board lines after them;
// until they come, the range is 1 to 24. A bound that is no number leaves the earlier value in
// force.
std::string cHandSet::RestoreFromDLM(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard) {
    int lowest = 1, highest = 24;
    ErrorList failures;
    detail::forEachTextLine(fileBytes, [&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        const std::string key = detail::lower(detail::trim(line.substr(0, eq)));
        const std::string value = detail::lower(detail::trim(line.substr(eq + 1)));
        if (key == "from board") {
            if (const auto n = detail::toInt16(value)) lowest = *n;
        } else if (key == "to board") {
            if (const auto n = detail::toInt16(value)) highest = *n;
        } else if (key.rfind("board", 0) == 0) {
            // The key "board 07" leaves " 07", which reads as 7, while "boards" leaves no number
            // and is passed over. Zero or less stops the reading with an error and keeps the
            // boards filed so far; a number outside the range is skipped silently.
            const auto n = detail::toInt16(detail::trim(key.substr(5)));
            if (!n) return;
            if (*n <= 0) dz::com::raise(kSource, "Illegal board number in DLM file");
            if (*n < lowest || *n > highest) return;
            auto board = NewBoard(*n, boxNo, sessionNo);
            try {
                // A failed deal is noted and its board still goes to InsertBoard, even when empty,
                // under the caller's overwrite choice.
                board->RestoreFromDLM(value);
            } catch (const dz::com::Error& e) {
                failures.Add(e.description());
            }
            InsertBoard(std::move(board), overwriteBoard);
        }
    });
    return failures.Text();
}

} // namespace cardlowe

// Truncated, empty, random and mislabelled files given to every reader: each
// either reads or raises the suite's error, never crashes, never reads past
// the end, and leaves the set in order.
#include "TestDeals.h"

#include "Cardlowe/model/XmlLibrary.h"

#include <random>

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// The two clipboard readers act on the current board alone, while the other five merge into the
// whole set. A value added here also needs an entry in kReaders and a case in nameOf, run and
// validFile. Without its case in run, the reader would never be called and the "" returned would
// look like a successful read.
enum class Reader { Native, Xml, Pbn, Dup, Dlm, ClipboardBoard, ClipboardHand };
const Reader kReaders[] = {Reader::Native, Reader::Xml, Reader::Pbn, Reader::Dup, Reader::Dlm, Reader::ClipboardBoard,
                           Reader::ClipboardHand};

const char* nameOf(Reader r) {
    switch (r) {
    case Reader::Native: return "native";
    case Reader::Xml: return "xml";
    case Reader::Pbn: return "pbn";
    case Reader::Dup: return "dup";
    case Reader::Dlm: return "dlm";
    case Reader::ClipboardBoard: return "clipboard board";
    case Reader::ClipboardHand: return "clipboard hand";
    }
    return "?";
}

// A set that already holds typed boards, so that merges meet existing ones.
void seed(cHandSet& set) {
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    setSeat(set.SelectBoard(2, 0, 1), "N", kDeal2.N);
    // Selecting board 1 again makes it current, so the clipboard readers meet a fully dealt board
    // and not board 2, where only North is entered.
    set.SelectBoard(1, 0, 1);
}

// Holds for a set after any read, failed or not: at least one board, each filed under its own
// numbers, in order, with the current board among them and one computed seat throughout.
void checkInvariants(const cHandSet& set, const std::string& what) {
    const auto boards = set.Boards();
    // A failed ASSERT returns from this helper only; the calling test goes on with its next input.
    ASSERT_FALSE(boards.empty()) << what;
    bool currentFound = false;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const cHand* b = boards[i];
        EXPECT_GE(b->BoardNo, 1) << what;
        // Comparing the pointer, not the deal, catches a board whose numbers were changed after it
        // was filed under its old key.
        EXPECT_EQ(set.GetHand(b->BoardNo, b->BoxNo, b->SessionNo), b) << what;
        if (i) {
            EXPECT_TRUE(boards[i - 1]->ComesBefore(*b)) << what;
        }
        if (b == &set.CurrentBoard()) currentFound = true;
        EXPECT_EQ(b->CalculateWest(), set.CalculateWest()) << what;
    }
    EXPECT_TRUE(currentFound) << what;
}

// Runs the reader on the bytes; returns the error description, or "" when it read.
std::string run(Reader reader, const std::string& bytes, cHandSet& set, int mode = kOverwriteReplace) {
    try {
        // The mode is a by-value parameter, so whatever a reader writes back to it ends with this
        // call. The targets differ on purpose of coverage: DLM reads into box 0, session 1, where
        // the seeded boards are, while PBN and DUP read into places that seed leaves empty.
        switch (reader) {
        case Reader::Native: set.Restore(bytes, "file", mode); break;
        case Reader::Xml: set.RestoreFromXML(bytes, mode); break;
        case Reader::Pbn: set.RestoreFromPBN(bytes, 1, 1, mode); break;
        case Reader::Dup: set.RestoreFromDUP(bytes, 0, 2, mode); break;
        case Reader::Dlm: set.RestoreFromDLM(bytes, 0, 1, mode); break;
        case Reader::ClipboardBoard: set.CurrentBoard().SetAsXML(bytes); break;
        case Reader::ClipboardHand: set.CurrentBoard().SetHoldingFromXML(2, bytes); break;
        }
    } catch (const dz::com::Error& e) {
        // An error without a description gets a placeholder, because "" means to the callers that
        // the read succeeded. Exceptions of other types are not caught here and fail the test.
        return e.description().empty() ? "(empty description)" : e.description();
    }
    return "";
}

// One valid file of each format, written by the model.
std::string validFile(Reader reader) {
    cHandSet set;
    // The three boards differ in box and session as well as number, so the set formats have more
    // than one of each to write. The PBN text takes session 1 only, which leaves board 3 out, and
    // the clipboard texts come from board 3, the last one selected.
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(2, 1, 1), kDeal2);
    enter(set.SelectBoard(3, 0, 2), kDeal3);
    std::string errors;
    switch (reader) {
    case Reader::Native: return set.ArchiveBytes();
    case Reader::Xml: return set.SaveAsXMLBytes();
    case Reader::Pbn: return set.SessionPBNBytes(1);
    case Reader::Dup: return fixture("two-boards.dup");
    case Reader::Dlm: return set.SaveAsDLMBytes(errors);
    case Reader::ClipboardBoard: return set.CurrentBoard().AsXML();
    case Reader::ClipboardHand: return set.CurrentBoard().HoldingAsXML(1);
    }
    return {};
}

} // namespace

TEST(BadInput, EmptyFiles) {
    for (Reader r : kReaders) {
        cHandSet set;
        seed(set);
        const auto before = summary(set);
        const std::string error = run(r, "", set);
        checkInvariants(set, nameOf(r));
        // For these three formats no bytes simply means no boards. The native and XML readers need
        // a signature or a tag first, so for them an empty input is an error.
        if (r == Reader::Pbn || r == Reader::Dup || r == Reader::Dlm) {
            EXPECT_EQ(error, "") << nameOf(r);
        } else {
            EXPECT_NE(error, "") << nameOf(r);
        }
        if (r != Reader::Pbn) { // the PBN reader selects board 1 of its box
            EXPECT_EQ(summary(set), before) << nameOf(r);
        }
    }
    cHandSet set;
    EXPECT_EQ(run(Reader::Native, "", set), "File file is not a valid hands file.");
    EXPECT_EQ(run(Reader::Xml, "", set), "Missing tag: ");
}

TEST(BadInput, EveryTruncationOfEveryFormat) {
    for (Reader r : kReaders) {
        const std::string full = validFile(r);
        ASSERT_FALSE(full.empty()) << nameOf(r);
        cHandSet whole;
        // The uncut file has to read without error, otherwise the cuts below would only exercise
        // an input that was bad from the start.
        EXPECT_EQ(run(r, full, whole), "") << nameOf(r);
        // Cut 0 is the empty file and the last cut lacks just the final byte. Each cut gets a
        // newly seeded set, so damage cannot carry over from one length to the next.
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            cHandSet set;
            seed(set);
            const std::string what = std::string(nameOf(r)) + " cut at " + std::to_string(cut);
            // A copy of exactly the cut length, so that reading past it is caught by the sanitizers.
            std::unique_ptr<char[]> exact(new char[cut ? cut : 1]);
            std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut), exact.get());
            // The result is dropped because both outcomes are allowed: a cut between two records
            // can still be a readable file.
            run(r, std::string(exact.get(), cut), set);
            checkInvariants(set, what);
        }
    }
}

TEST(BadInput, RandomBytes) {
    // The fixed seed repeats the same engine output on each run, so a failing round can be run
    // again. The distributions may map that output differently in another standard library.
    std::mt19937 rng(20261217);
    for (Reader r : kReaders) {
        for (int round = 0; round < 300; ++round) {
            // The first 100 rounds stay within 40 bytes, where headers and lengths break off
            // early; the other 200 go up to 2000.
            std::uniform_int_distribution<int> size(0, round < 100 ? 40 : 2000);
            std::uniform_int_distribution<int> byte(0, 255);
            std::string bytes(static_cast<std::size_t>(size(rng)), '\0');
            for (char& c : bytes) c = static_cast<char>(byte(rng));
            if (round % 3 == 0 && r == Reader::Native) bytes.insert(0, "BridgeHands"); // get past the signature
            if (round % 3 == 1 && (r == Reader::Xml || r == Reader::ClipboardBoard)) bytes.insert(0, "<board>");
            cHandSet set;
            seed(set);
            // Both modes run on the same set, so the second pass also meets whatever the first one
            // filed. No prompt is installed, so asking ends in keeping the existing board.
            for (int mode : {kOverwriteReplace, kOverwriteAsk}) {
                run(r, bytes, set, mode);
                checkInvariants(set, std::string(nameOf(r)) + " round " + std::to_string(round));
            }
        }
    }
}

TEST(BadInput, EachFormatGivenToEveryOtherReader) {
    for (Reader source : kReaders) {
        const std::string bytes = validFile(source);
        for (Reader reader : kReaders) {
            if (reader == source) continue;
            cHandSet set;
            seed(set);
            run(reader, bytes, set);
            checkInvariants(set, std::string(nameOf(source)) + " read as " + nameOf(reader));
        }
    }
    // Where the readers have messages of their own, the messages come.
    cHandSet set;
    seed(set);
    const auto before = summary(set);
    EXPECT_EQ(run(Reader::Native, validFile(Reader::Pbn), set), "File file is not a valid hands file.");
    EXPECT_EQ(run(Reader::Xml, validFile(Reader::Native), set), "Missing tag: BridgeHand");
    // The message quotes the first ten characters of the input: here [Event "?" and, for the
    // native file above, BridgeHand without its final s.
    EXPECT_EQ(run(Reader::Xml, validFile(Reader::Pbn), set), "Missing tag: [Event \"?\"");
    EXPECT_EQ(run(Reader::Dup, validFile(Reader::Pbn), set), "Card number in DUP file is not a number (\"[E\")");
    // All four readers gave up before changing a board, so the seeded set is still as it was.
    EXPECT_EQ(summary(set), before);
    // A file with no tags at all is no PBN error.
    for (Reader source : {Reader::Native, Reader::Xml, Reader::Dlm, Reader::Dup}) {
        cHandSet pbn;
        int mode = kOverwriteAsk;
        std::string list;
        EXPECT_NO_THROW(list = pbn.RestoreFromPBN(validFile(source), 0, 1, mode)) << nameOf(source);
        EXPECT_EQ(list, "") << nameOf(source); // "[DOCUMENT]" is a tag name alone
    }
}

TEST(BadInput, HostileClipboardTextsCannotCrash) {
    std::string deep;
    // None of the 200000 elements is closed. A parser that recursed once per level could exhaust
    // the stack, so the depth limit has to stop it on the way down.
    for (int i = 0; i < 200000; ++i) deep += "<board>";
    cHand b;
    enter(b, kDeal1);
    EXPECT_EQ(errorOf([&] { b.SetAsXML(deep); }, "cXMLTag"), "XML elements nested more than 64 deep");
    EXPECT_EQ(errorOf([&] { b.SetHoldingFromXML(0, deep); }), "XML elements nested more than 64 deep");
    // Both failed reads left the deal whole: the text is parsed before any card is replaced.
    EXPECT_EQ(dealOf(b), kDeal1);
    std::string attrs = "<hand";
    // This builds a single tag of more than 100,000 characters. Its unknown attributes are passed
    // over, not refused.
    for (int i = 0; i < 2000; ++i) attrs += " a" + std::to_string(i) + "='" + std::string(50, 'x') + "'";
    attrs += "><spades>AK</spades></hand>";
    b.SetHoldingFromXML(0, attrs);
    // The new holding replaces North's old one instead of adding to it, so the three suits the
    // text does not mention become void.
    EXPECT_EQ(b.EnteredHolding(0), "AK;;;");
}

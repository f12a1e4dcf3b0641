/*
 * Checks the sound code below the forms: choosing numbered sound files, choosing and reading
 * play-list entries, and keeping sound schemas in the registry. Tests that touch files or the
 * registry first create a TempPrefix to hold them, then call the functions directly and compare
 * what comes back. Round and board arguments count from zero, except in NumberedSoundFileExists,
 * while the numbers in file names and play-list entries count from one, which explains the offsets
 * in the expected values.
 */
#include "Clockwend/core/Globals.h"
#include "Clockwend/core/Sounds.h"

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"
#include "shared/LegacySettingsStore.h"

#include <gtest/gtest.h>

using namespace clockwend;
using dz::reg::HKEY_CURRENT_USER;

namespace {

void touch(const std::string& path, std::string_view bytes = "RIFF") {
    // Missing parent folders are made first, so tests can name deep paths freely. The ASSERT ends
    // just this helper and not the calling test, though it still marks the test as failed.
    dz::fs::makeFolders(FolderPart(path));
    ASSERT_TRUE(dz::fs::writeFile(path, bytes));
}

TEST(NumberedSounds, RoundsAndBoardsUsedInTurn) {
    dz::testing::TempPrefix prefix;
    for (int i = 1; i <= 4; ++i) touch("C:\\Sounds\\round" + std::to_string(i) + ".wav");
    for (int i = 1; i <= 3; ++i) touch("C:\\Sounds\\board" + std::to_string(i) + ".wav");
    // Round index 5 with four files: 5 mod 4 is 1, and counting from one that is round2. By the
    // same rule board index 3 of three files gives board1, and index 4 gives board2.
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\round?r?", 5, 0), "C:\\Sounds\\round2.wav");
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\ROUND?R?.wav", 2, 0), "C:\\Sounds\\ROUND3.wav");
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\board?b?", 0, 3), "C:\\Sounds\\board1.wav");
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\board?b?", 7, 4), "C:\\Sounds\\board2.wav");
    // no file for round 1: nothing
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\other?r?", 0, 0), "");
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\Sounds\\board?b?r?r?", 0, 0), "");
}

TEST(NumberedSounds, BothPlaceholders) {
    dz::testing::TempPrefix prefix;
    for (int r = 1; r <= 2; ++r)
        for (int b = 1; b <= 2; ++b) touch("C:\\S\\R" + std::to_string(r) + "-B" + std::to_string(b) + ".wav");
    // Each number wraps on its own: round index 3 of two gives 2, board index 2 of two gives 1.
    EXPECT_EQ(ResolveNumberedSoundFile("C:\\S\\R?r?-B?b?", 3, 2), "C:\\S\\R2-B1.wav");
    std::string resolved;
    // Here the numbers go into the name as they are, with no one added, and the name found comes
    // back through the last argument.
    EXPECT_TRUE(NumberedSoundFileExists("C:\\S\\R?R?-B?B?", 2, 2, resolved));
    EXPECT_EQ(resolved, "C:\\S\\R2-B2.wav");
}

TEST(PlayList, EntriesUsedInTurn) {
    // three names, two boards a round: start, next board, move, start again
    EXPECT_EQ(PlayListEntry(2, 0, 0, 3), 1);
    EXPECT_EQ(PlayListEntry(2, 0, 1, 3), 2);
    EXPECT_EQ(PlayListEntry(2, 0, 2, 3), 3);
    EXPECT_EQ(PlayListEntry(2, 1, 0, 3), 1);
    EXPECT_EQ(PlayListEntry(2, 1, 1, 3), 2);
    // An empty list gives 0, which is no valid entry; frmMain::PlaySound checks for an empty list
    // before it subtracts one to index.
    EXPECT_EQ(PlayListEntry(2, 0, 0, 0), 0);
}

TEST(PlayList, ReadsNamesRelativeAbsoluteAndRooted) {
    dz::testing::TempPrefix prefix;
    touch("C:\\Lists\\one.wav");
    touch("C:\\Lists\\sub\\two.wav");
    touch("C:\\Media\\three.wav");
    touch("C:\\Lists\\four.mid");
    dz::fs::makeFolders("C:\\Lists\\folder.wav");
    touch("C:\\Lists\\night.txt",
          "' a comment\r\n\r\n  one  \r\nsub\\two\r\n\\Media\\three\r\nC:\\Lists\\four.mid\r\nmissing\r\nfolder\r\n");
    const PlayListResult r = ReadPlayList("C:\\Lists\\night.txt");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.warning);
    // Four forms are resolved: a plain name and a subfolder path against the list's own folder, a
    // rooted path against its drive, and a full path as it stands. The missing name and the folder
    // drop out without a warning because other names were found.
    EXPECT_EQ(r.files, (std::vector<std::string>{"C:\\Lists\\one.wav", "C:\\Lists\\sub\\two.wav",
                                                 "C:\\Media\\three.wav", "C:\\Lists\\four.mid"}));
}

TEST(PlayList, Warnings) {
    dz::testing::TempPrefix prefix;
    touch("C:\\Lists\\comments.txt", "' only\r\n\r\n   \r\n'another\r\n");
    touch("C:\\Lists\\missing.txt", "gone\r\nalso gone.wav\r\n");
    // The explicit length is needed because the bytes start with a NUL, at which a plain string
    // literal would be taken to end.
    touch("C:\\Lists\\binary.txt", std::string("\x00\x01\xff\xfe\r\n\x00\x00", 8));
    dz::fs::makeFolders("C:\\Lists\\dir.txt");

    PlayListResult r = ReadPlayList("C:\\Lists\\comments.txt");
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->title, "No sound files found");
    EXPECT_EQ(r.warning->text, "No sound file names found in play list file C:\\Lists\\comments.txt");

    r = ReadPlayList("C:\\Lists\\missing.txt");
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->text,
              "None of the sound file names found in play list file C:\\Lists\\missing.txt could be found");

    r = ReadPlayList("C:\\Lists\\nowhere.txt");
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->title, "File not found");
    EXPECT_EQ(r.warning->text, "Play list file:\r\n  C:\\Lists\\nowhere.txt\r\n not found.");

    r = ReadPlayList("C:\\Lists\\dir.txt");
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.warning);

    r = ReadPlayList("C:\\Lists\\binary.txt");
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->title, "No sound files found");

    // No path at all is refused without a warning, so frmMain::Form_Load shows no message when
    // play-list mode is stored but its path is not.
    r = ReadPlayList("");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.warning);
}

TEST(PlayList, HugeListStaysInOrder) {
    dz::testing::TempPrefix prefix;
    touch("C:\\L\\a.wav");
    std::string text;
    for (int i = 0; i < 20000; ++i) text += i % 2 ? "a\r\n" : "nothing here\r\n";
    touch("C:\\L\\big.txt", text);
    const PlayListResult r = ReadPlayList("C:\\L\\big.txt");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.files.size(), 10000u);
}

TEST(Schemas, NamesAreCleaned) {
    EXPECT_EQ(CleanSchemaName("Club/Night"), "ClubNight");
    EXPECT_EQ(CleanSchemaName("Club  Night"), "Club Night");
    EXPECT_EQ(CleanSchemaName("Club\t \tNight"), "Club Night");
    // Cleaning does not trim: one blank stays at each end. SchemaKeyOf does no cleaning of its own
    // and refuses blank names and names with separators, so callers have to clean first.
    EXPECT_EQ(CleanSchemaName(" a\\b*c?d "), " abcd ");
    EXPECT_FALSE(SchemaKeyOf(""));
    EXPECT_FALSE(SchemaKeyOf("   "));
    EXPECT_FALSE(SchemaKeyOf("..\\..\\Other"));
    EXPECT_FALSE(SchemaKeyOf("a/b"));
    EXPECT_EQ(SchemaKeyOf("Club"), "Software\\Hobbleton\\Clockwend\\Schemas\\Club");
}

TEST(Schemas, NormalDefaultsComeBack) {
    dz::testing::TempPrefix prefix;
    const std::string normal = *SchemaKeyOf("Normal");
    LegacySettingsStore::SetRegString(HKEY_CURRENT_USER, normal, "Hand", "");
    LegacySettingsStore::SetRegString(HKEY_CURRENT_USER, normal, "Round", "C:\\Mine\\gong.wav");
    EnsureNormalDefaults();
    const SoundSet s = LoadSchemaSounds("Normal", SoundSet{});
    EXPECT_EQ(s.StartOfRound, "C:\\Mine\\gong.wav");
    EXPECT_EQ(s.NextBoard, "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(s.TimeToMove, "C:\\windows\\Media\\tada.wav");
    EXPECT_EQ(s.TimeForArrow, "C:\\windows\\Media\\tada.wav");
    EXPECT_EQ(s.TimeForSkip, "C:\\windows\\Media\\tada.wav");
    EXPECT_EQ(s.FinalWarning, "C:\\windows\\Media\\ringin.wav");
}

TEST(Schemas, SaveLoadAndMissingValuesKeepTheCurrent) {
    dz::testing::TempPrefix prefix;
    SoundSet club{"a", "b", "c", "d", "e", "f"};
    ASSERT_TRUE(SaveSchemaSounds("Club Night", club));
    LegacySettingsStore::DeleteRegValue(HKEY_CURRENT_USER, *SchemaKeyOf("Club Night"), "Skip");
    // The lower-case name finds the same key. The deleted "Skip" is the fifth sound, so the fifth
    // value of the set passed in, "5", stays.
    const SoundSet loaded = LoadSchemaSounds("club night", SoundSet{"1", "2", "3", "4", "5", "6"});
    EXPECT_EQ(ToArray(loaded), (std::array<std::string, 6>{"a", "b", "c", "d", "5", "f"}));
    EXPECT_FALSE(SaveSchemaSounds("..\\x", club));
    EXPECT_FALSE(SaveSchemaSounds("", club));
}

TEST(Schemas, DeleteRegKeyTreeRemovesASchemaAndItsValues) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(SaveSchemaSounds("Club", SoundSet{"a", "b", "c", "d", "e", "f"}));
    ASSERT_TRUE(SaveSchemaSounds("Other", SoundSet{"a", "b", "c", "d", "e", "f"}));
    dz::reg::setString(HKEY_CURRENT_USER, *SchemaKeyOf("Club") + "\\Deeper\\Still", "x", "y");
    EXPECT_EQ(EnumRegValueNames(HKEY_CURRENT_USER, *SchemaKeyOf("Club")).size(), 7u);
    EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, *SchemaKeyOf("Club")));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, *SchemaKeyOf("Club")));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, *SchemaKeyOf("Other")));
    // a schema that is not there: created by the listing, then removed again
    EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, *SchemaKeyOf("Nothing")));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, *SchemaKeyOf("Nothing")));
    // a ".." schema is a name like any other
    ASSERT_TRUE(SaveSchemaSounds("..", SoundSet{"a", "b", "c", "d", "e", "f"}));
    // The dots are a literal key name here, so the deletion must not climb to the parent and take
    // "Other" with it.
    EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, *SchemaKeyOf("..")));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, *SchemaKeyOf("Other")));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, std::string(TimerSettings)));
}

TEST(Schemas, NotAllFoundMessage) {
    EXPECT_EQ(NotAllFoundMessage(false),
              "One or more of your selected sound files does not exist.  Non existent files are highlighted in pink."
              "\r\n\r\nIf you would like to continue anyway, press OK.  To fix the missing files, click Cancel");
    EXPECT_EQ(NotAllFoundMessage(true),
              "One or more of your selected sound files does not exist.  Non existent files are highlighted in pink."
              "\r\n\r\nNote: where you have used ?r? or ?b? to represent round or board number, I have only checked "
              "for round=1, board=1.\r\n\r\nIf you would like to continue anyway, press OK.  To fix the missing "
              "files, click Cancel");
}

} // namespace

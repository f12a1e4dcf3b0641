/*
 * Checks how long a WAV file is found to last and whether a request to play one is accepted. The
 * length tests build a good wave with makeToneWave, then cut it or overwrite header fields in
 * place, so each result follows from a known change. The playing tests use files in a temporary
 * prefix, or put their own function in place of the player and give the former one back.
 */
#include "platform/sound/Sound.h"

#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(Sound, ToneWavesDeclareTheirLength) {
    const std::string wave = dz::sound::makeToneWave({{880, 300}, {0, 100}, {660, 200}}, 8000);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    // 44 header bytes, then 8000 samples a second of 2 bytes for 300 + 100 + 200 = 600 ms: 9600
    // bytes of data, 9644 in all. The silent part counts like the tones.
    EXPECT_EQ(wave.size(), 44u + 8000u * 2u * 600u / 1000u);
    EXPECT_EQ(dz::sound::waveDurationMs(wave), 600);
    // only the header read, the file's size given
    EXPECT_EQ(dz::sound::waveDurationMs(wave.substr(0, 64), wave.size()), 600);
}

TEST(Sound, ADeclaredLengthPastTheFileIsCut) {
    std::string wave = dz::sound::makeToneWave({{440, 500}}, 8000);
    wave[40] = wave[41] = wave[42] = '\xff';  // data chunk claims about 4 GB
    wave[43] = '\x7f';
    EXPECT_EQ(dz::sound::waveDurationMs(wave), 500);
    // 2044 bytes less the 44 of the header leave 2000; at 16000 bytes a second that is 125 ms,
    // whatever the header claims.
    EXPECT_EQ(dz::sound::waveDurationMs(wave.substr(0, 2044)), 125);  // a file cut short
}

TEST(Sound, DamagedOrForeignFilesHaveNoLength) {
    const std::string good = dz::sound::makeToneWave({{440, 100}}, 8000);
    EXPECT_FALSE(dz::sound::waveDurationMs(""));
    EXPECT_FALSE(dz::sound::waveDurationMs("MThd\0\0\0\x06"));           // a MIDI file
    EXPECT_FALSE(dz::sound::waveDurationMs(good.substr(0, 30)));          // cut inside the header
    std::string noRate = good;
    noRate[28] = noRate[29] = noRate[30] = noRate[31] = 0;                // bytes a second: 0
    EXPECT_FALSE(dz::sound::waveDurationMs(noRate));
    std::string hugeChunk = good;
    hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = '\xff'; // fmt chunk past the end
    EXPECT_FALSE(dz::sound::waveDurationMs(hugeChunk));
}

TEST(Sound, UnplayableFilesReturnAtOnce) {
    dz::testing::TempPrefix prefix;
    int argc = 1;
    char name[] = "platform_sound_tests";
    char* argv[] = {name, nullptr};
    // Qt keeps references to argc and argv, so they are locals declared before app and outlive it.
    QCoreApplication app(argc, argv);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "MThd".
    dz::fs::writeFile("C:\\S\\tune.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));
    dz::fs::writeFile("C:\\S\\empty.wav", "");
    dz::fs::makeFolders("C:\\S\\folder.wav");
    // none of these waits or throws
    EXPECT_FALSE(dz::sound::playWaveFile("C:\\S\\tune.mid"));
    EXPECT_FALSE(dz::sound::playWaveFile("C:\\S\\empty.wav"));
    EXPECT_FALSE(dz::sound::playWaveFile("C:\\S\\folder.wav"));
    EXPECT_FALSE(dz::sound::playWaveFile("C:\\S\\missing.wav"));
    EXPECT_FALSE(dz::sound::playWaveFile(""));
}

TEST(Sound, AnInstalledPlayerTakesTheRequests) {
    std::vector<std::string> played;
    // The function holds a reference to played, so the former player must be back before played
    // goes out of scope.
    dz::sound::Player previous = dz::sound::setPlayer([&](const std::string& f) { played.push_back(f); });
    // The test never creates this file: with a player installed, the name alone is enough for a
    // true answer.
    EXPECT_TRUE(dz::sound::playWaveFile("C:\\windows\\Media\\Ding.wav"));
    dz::sound::setPlayer(previous);
    // Sent after the former player is back, so it must not show up in played.
    dz::sound::playWaveFile("C:\\nothing.wav");
    EXPECT_EQ(played, (std::vector<std::string>{"C:\\windows\\Media\\Ding.wav"}));
}

} // namespace

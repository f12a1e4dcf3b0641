// Playing a wave file by name and waiting until it has finished, as the round
// clock does for each of its sounds. Free of Qt.
//
// A file that cannot be played (not a PCM wave file, a ".mid", no audio
// device, no running application) returns at once without a message; no
// wait lasts longer than the sound's length plus a margin. Tests install a
// player that records the requests instead.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

namespace dz::sound {

// Plays the file (a Windows path) and returns when it has finished: true
// when it was played (or handed to the installed player), false when it
// could not be.
bool playWaveFile(std::string_view winPath);

// A player takes every request instead of the audio device.
using Player = std::function<void(const std::string& winPath)>;
// Installs a player (an empty one restores the audio device); answers the
// one installed before.
Player setPlayer(Player player);

// The length in milliseconds of the sound of a RIFF/WAVE file from its first
// bytes: the size its data chunk declares, cut to what a file of fileSize
// bytes can hold (0: the bytes given are the whole file); nullopt when the
// bytes are no PCM wave file.
std::optional<long long> waveDurationMs(std::string_view bytes, std::uint64_t fileSize = 0);

// The wave file of a tone sequence: 16-bit mono PCM at the given rate, each
// step a frequency (0 for silence) and a length in milliseconds, shaped so
// that it does not click. Used to make the suite's own sounds.
struct ToneStep {
    double frequency;
    int milliseconds;
};
std::string makeToneWave(const std::vector<ToneStep>& steps, int sampleRate = 22050);

} // namespace dz::sound

// Writes the clock's four sounds (short tones of our own) as wave files into
// the folder given: "Chimes.wav", "Ding.wav", "tada.wav" and "ringin.wav".
#include "platform/sound/Sound.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    // A wrong call ends with 2 and a failed write with 1, so a script can tell them apart.
    if (argc != 2) {
        std::cerr << "usage: clockwend-tones <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // ec keeps a failure from throwing; if the folder cannot be made, opening the first file fails
    // and ends the program with code 1.
    std::filesystem::create_directories(folder, ec);
    using dz::sound::ToneStep;
    const struct {
        const char* name;
        std::vector<ToneStep> steps;
    } sounds[] = {
        {"Chimes.wav", {{659.3, 260}, {523.3, 260}, {587.3, 260}, {392.0, 520}}},
        {"Ding.wav", {{1046.5, 420}}},
        {"tada.wav", {{523.3, 140}, {0, 40}, {784.0, 620}}},
        {"ringin.wav", {{880, 120}, {698.5, 120}, {880, 120}, {698.5, 120}, {0, 160}, {880, 120}, {698.5, 120},
                        {880, 120}, {698.5, 120}}},
    };
    for (const auto& s : sounds) {
        // Binary mode is needed for the sample data: on Windows, text mode would put a carriage
        // return before each byte equal to a line feed.
        std::ofstream out(folder / s.name, std::ios::binary | std::ios::trunc);
        const std::string wave = dz::sound::makeToneWave(s.steps);
        out.write(wave.data(), static_cast<std::streamsize>(wave.size()));
        if (!out) {
            std::cerr << "cannot write " << (folder / s.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}

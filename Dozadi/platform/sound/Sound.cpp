/*
 * Plays wave files while holding the caller until the sound ends, measures them, and makes them
 * from tone steps. playWaveFile first offers the request to an installed player; otherwise it
 * reads the start of the file, lets waveDurationMs work out the length, and runs a local Qt event
 * loop until the effect stops, fails or exceeds a time limit based on that length. The installed
 * player is shared state behind a mutex. makeToneWave builds its files in memory and touches none
 * of this.
 */
#include "platform/sound/Sound.h"

#include "platform/fs/FileSystem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <mutex>

namespace dz::sound {

namespace {

// Guards installedPlayer, which is read and replaced only while this is held.
std::mutex playerMutex;
Player installedPlayer;

// How much longer than the sound itself a play may take (opening the device).
constexpr long long MarginMs = 2000;
// Only the header of a wave file is read to learn its length.
constexpr std::size_t HeaderBytes = 64 * 1024;

// Each byte passes through unsigned char first, because a negative char would spread its sign over
// the higher bytes. The caller must know that four bytes are present.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// Takes an int so that negative samples can be passed: -2 is stored as FE FF, its two's complement
// form.
void put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// The previous player is handed back so that a caller can put it in place again afterwards.
Player setPlayer(Player player) {
    std::lock_guard lock(playerMutex);
    Player previous = std::move(installedPlayer);
    installedPlayer = std::move(player);
    return previous;
}

std::optional<long long> waveDurationMs(std::string_view b, std::uint64_t fileSize) {
    if (fileSize == 0) fileSize = b.size();
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    std::size_t at = 12;
    std::uint32_t byteRate = 0;
    bool pcm = false;
    // Chunks are walked by their declared sizes until the data chunk is found; those with other
    // names are skipped. The condition guarantees the eight bytes of name and size.
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return std::nullopt;
            const std::uint16_t format = le16(b, body);
            const std::uint16_t channels = le16(b, body + 2);
            byteRate = le32(b, body + 8);
            // The rate is required to be above zero because it divides the byte count further
            // down.
            pcm = (format == 1 || format == 3 || format == 0xFFFE) && channels > 0 && byteRate > 0;
        } else if (id == "data") {
            // Without a usable format chunk before it, the data has no known rate.
            if (!pcm) return std::nullopt;
            // a damaged header may declare more than the file holds
            const std::uint64_t present = fileSize > body ? fileSize - body : 0;
            const std::uint64_t bytes = std::min<std::uint64_t>(size, present);
            // The product is formed in 64 bits, so large files do not overflow. At 44100 bytes a
            // second, 22050 bytes give 500 ms.
            return static_cast<long long>(bytes * 1000 / byteRate);
        }
        // Chunks are padded to an even length, so a size of 5 moves on by 6. The sum is 64 bits
        // wide so that a huge declared size cannot wrap round to an earlier position.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
        if (next > b.size()) return std::nullopt;
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

std::string makeToneWave(const std::vector<ToneStep>& steps, int sampleRate) {
    std::string samples;
    const double pi = 3.14159265358979323846;
    for (const ToneStep& step : steps) {
        const int n = sampleRate * step.milliseconds / 1000;
        // The fade is a quarter of the step but at most 10 ms. A step of 100 ms at 22050 Hz has
        // 2205 samples and fades over 220. The minimum of 1 keeps very short steps from dividing
        // by zero.
        const int fade = std::max(1, std::min(n / 4, sampleRate / 100));
        for (int i = 0; i < n; ++i) {
            double amplitude = step.frequency > 0 ? 0.45 : 0.0;
            if (i < fade) amplitude *= static_cast<double>(i) / fade;
            // a bell-like decay over the step
            amplitude *= std::exp(-2.5 * i / static_cast<double>(n));
            if (n - i < fade) amplitude *= static_cast<double>(n - i) / fade;
            const double t = static_cast<double>(i) / sampleRate;
            // The overtone adds up to 0.3 to the sine's 1, and dividing by 1.3 brings the sum back
            // within 1. With the amplitude at most 0.45, samples stay below 14746 and fit in 16
            // bits.
            const double v = amplitude * (std::sin(2 * pi * step.frequency * t) +
                                          0.3 * std::sin(4 * pi * step.frequency * t)) / 1.3;
            put16(samples, static_cast<int>(std::lround(v * 32767)));
        }
    }
    std::string out = "RIFF";
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data chunk's head make 36, plus the samples.
    put32(out, static_cast<std::uint32_t>(36 + samples.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);                                        // PCM
    put16(out, 1);                                        // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate * 2)); // bytes a second
    put16(out, 2);                                        // block align
    put16(out, 16);                                       // bits
    out += "data";
    put32(out, static_cast<std::uint32_t>(samples.size()));
    return out + samples;
}

bool playWaveFile(std::string_view winPath) {
    {
        std::unique_lock lock(playerMutex);
        if (installedPlayer) {
            // The player is copied and the lock released before the call, so a player that itself
            // calls setPlayer does not block on the mutex.
            Player player = installedPlayer;
            lock.unlock();
            player(std::string(winPath));
            return true;
        }
    }
    if (winPath.empty() || !QCoreApplication::instance()) return false;
    std::filesystem::path host;
    try {
        if (!dz::fs::fileExists(winPath)) return false;
        host = dz::fs::hostPath(winPath);
    } catch (...) {
        return false;
    }
    std::string header(HeaderBytes, '\0');
    {
        std::ifstream in(host, std::ios::binary);
        if (!in) return false;
        in.read(header.data(), static_cast<std::streamsize>(header.size()));
        // Cut to the bytes actually read, so that a short file's padding of zeros is not parsed as
        // chunks.
        header.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::error_code sizeError;
    const std::uintmax_t fileSize = std::filesystem::file_size(host, sizeError);
    if (sizeError) return false;
    // The true file size goes along because the header holds at most 64 KiB; without it a longer
    // sound would be measured as if it ended there.
    const std::optional<long long> length = waveDurationMs(header, fileSize);
    if (!length) return false;
    if (QMediaDevices::defaultAudioOutput().isNull()) return false;

    QSoundEffect effect;
    QEventLoop loop;
    // Shared by the handlers and the direct check below so that play() is called once, whichever
    // sees the Ready status first.
    bool started = false;
    // Connected before the source is set, so no status change is missed. The loop is the context
    // object and is destroyed before the effect, which drops these connections first.
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error) loop.quit();
        if (effect.status() == QSoundEffect::Ready && !started) {
            started = true;
            effect.play();
        }
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (started && !effect.isPlaying()) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.quit(); });
    // A sound of 1500 ms gets 3500 ms. The cap of ten minutes also keeps the value within an int.
    limit.start(static_cast<int>(std::min<long long>(*length + MarginMs, 10 * 60 * 1000)));
    effect.setSource(QUrl::fromLocalFile(QString::fromStdString(host.string())));
    // The status may already be settled when setSource returns. A quit() sent before exec() has no
    // effect, so an error has to be caught here or the loop would run until the limit.
    if (effect.status() == QSoundEffect::Error) return false;
    if (effect.status() == QSoundEffect::Ready && !started) {
        started = true;
        effect.play();
    }
    // Clicks and key presses wait until the sound is over, so the user cannot start another action
    // from inside this call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    effect.stop();
    // A sound that the limit cut off still counts as played; false means that it never started.
    return started;
}

} // namespace dz::sound

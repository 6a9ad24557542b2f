// The whole equalizer chain (ten peaking bands, compressor, reverb, dynamic
// amplifier) over 44.1 kHz stereo, as x real time on one core, beside SoX
// running the same kind of chain (ten equalizer bands, compand, reverb) on
// the same sound written to a WAV file, in the same run. A second figure
// runs the chain with a tempo change (+20 %) through the engine's tempo
// stream (SoundTouch) on a decoding channel, beside SoX with `tempo 1.2`
// added.
//
// Usage: bench_audio_effects [seconds of sound, default 60]

#include "audio/Engine.h"
#include "audio/effects/EffectChain.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Makes one stereo signal and measures the CPU time of running it through the effect chain called
// directly, through SoX as a child process, and through the engine's tempo stream. Work in this
// process is timed by the calling thread's CPU clock, SoX by the resource usage of finished
// children. The float samples feed both in-process runs, while SoX needs them written to a WAV
// file first. A negative time marks a run that did not happen, and the report at the end checks
// for it.
extern char** environ;

using namespace audio::effects;

namespace {

constexpr std::uint32_t kRate = 44100;
// Paired with kGains by index: band 4 is 500 Hz at -1 dB. runSox passes both through int, so a
// fractional value would reach SoX cut short and the two equalizers would no longer match.
constexpr double kCentres[10] = {30, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr float kGains[10] = {5, 3, 1, 0, -1, -2, 1, 2, 4, 5};

// Counts CPU time of the calling thread only, so waiting is not charged, and neither is work done
// on another thread. Only the difference between two readings has a meaning here.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Music-like test sound: a few tones over pink-ish noise, with slow swells so
// the compressor and the dynamic amplifier have work to do.
std::vector<float> makeSound(double seconds) {
    std::size_t frames = std::size_t(seconds * kRate);
    std::vector<float> s(frames * 2);
    // The fixed seed gives the same noise sequence on each run, which keeps results comparable.
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    float lowL = 0, lowR = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        double t = double(i) / kRate;
        // Swings between 0.05 and 0.55 once every 5 seconds.
        double swell = 0.3 + 0.25 * std::sin(2 * M_PI * 0.2 * t);
        double tone = 0.3 * std::sin(2 * M_PI * 110 * t) + 0.2 * std::sin(2 * M_PI * 440 * t) +
                      0.1 * std::sin(2 * M_PI * 3520 * t);
        // One-pole low-pass: each step keeps 97 % of the old value and adds 3 % of new noise, so
        // the result stays within -1 to 1. Left and right keep separate states and take turns
        // drawing from the generator, so their noise differs while the tones are shared.
        lowL = 0.97f * lowL + 0.03f * dist(gen);
        lowR = 0.97f * lowR + 0.03f * dist(gen);
        // The bound is 0.55 * (0.6 + 2.0) = 1.43, so a sample may in principle pass full scale.
        // The float runs take it as it is; writeWav16 clamps it.
        s[i * 2] = float(swell * (tone + 2.0 * lowL));
        s[i * 2 + 1] = float(swell * (tone + 2.0 * lowR));
    }
    return s;
}

// Writes a 44-byte header and then 16-bit samples from interleaved stereo floats. The helpers
// write integers in the machine's own byte order, which is what RIFF expects on a little-endian
// machine.
void writeWav16(const std::filesystem::path& path, const std::vector<float>& s) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::uint32_t dataBytes = std::uint32_t(s.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    // Bytes per second: 2 channels of 2 bytes make 4 per frame, so 176400.
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float v : s) {
        // Clamping comes before scaling so that the value fits 16 bits: 1.2 becomes 32767 and -1.2
        // becomes -32767.
        long q = std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f);
        u16(std::uint16_t(std::int16_t(q)));
    }
}

// The ids 1 to 4 tie each setParameters call to the effect added under that id. The tempo run in
// main repeats these settings by hand, so a change to the equalizer, compressor or reverb has to
// be made in both places for the two figures to describe the same load.
void setUpChain(EffectChain& chain) {
    chain.add(1, EffectType::PeakEq, 0);
    chain.add(2, EffectType::Compressor, 0);
    chain.add(3, EffectType::Reverb, 0);
    chain.add(4, EffectType::Damp, 0);
    // All ten bands live in the one effect with id 1; lBand picks the band each call sets.
    for (int i = 0; i < 10; ++i) {
        PeakEqParameters p;
        p.lBand = i;
        p.fBandwidth = 2.5f;
        p.fQ = 0;
        p.fCenter = float(kCentres[i]);
        p.fGain = kGains[i];
        chain.setParameters(1, p);
    }
    CompressorParameters c;
    c.fGain = 4;
    chain.setParameters(2, c);
    ReverbParameters r;
    r.fReverbMix = -12;
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    chain.setParameters(3, r);
    DampParameters d;
    d.fDelay = float(kRate * 4 / 2);
    chain.setParameters(4, d);
}

// Runs SoX and returns its CPU time (user + system), or a negative value.
double runSox(const std::filesystem::path& in, const std::filesystem::path& out, bool tempo) {
    std::vector<std::string> args = {"sox", in.string(), out.string()};
    for (int i = 0; i < 10; ++i) {
        args.push_back("equalizer");
        // The int cast gives "30" where to_string on the double would give "30.000000".
        args.push_back(std::to_string(int(kCentres[i])));
        args.push_back("2.5o");
        args.push_back(std::to_string(int(kGains[i])));
    }
    // The 4 after the transfer points is compand's make-up gain in dB, the counterpart of fGain =
    // 4 in setUpChain.
    for (const char* a : {"compand", "0.01,0.2", "6:-20,-20,0,-13.3", "4", "-90", "0.004", "reverb",
                          "50", "50", "100", "100", "0", "-6"})
        args.push_back(a);
    if (tempo) {
        args.push_back("tempo");
        args.push_back("1.2");
    }
    // These pointers lead into the strings held by args, so args must not change from here until
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    rusage before{}, after{};
    // RUSAGE_CHILDREN adds up all children already waited for. Subtracting this reading keeps the
    // first SoX run out of the second one's time, and the later reading must come after waitpid or
    // the child would not be counted.
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    getrusage(RUSAGE_CHILDREN, &after);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto secs = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6; };
    return secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) -
           secs(before.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // atof returns 0 for text that is not a number, so that also falls back to 60.
    if (seconds <= 0) seconds = 60.0;
    std::vector<float> sound = makeSound(seconds);

    // Ours: blocks of 1024 frames as the update thread hands them over.
    std::vector<float> work = sound;
    EffectChain chain;
    setUpChain(chain);
    const std::size_t frames = work.size() / 2, block = 1024;
    double t0 = threadSeconds();
    // A frame is two floats, hence at * 2. The last block may be short: 60 s is 2646000 frames,
    // which makes 2583 full blocks and one of 1008.
    for (std::size_t at = 0; at < frames; at += block)
        chain.process(work.data() + at * 2, std::min(block, frames - at), 2, kRate);
    double ours = threadSeconds() - t0;

    // The process id in the name keeps benches running at the same time out of each other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmora-fx-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    writeWav16(dir / "in.wav", sound);
    double sox = runSox(dir / "in.wav", dir / "out.wav", false);
    double soxTempo = runSox(dir / "in.wav", dir / "out.wav", true);
    std::filesystem::remove_all(dir);

    // With tempo: the engine's decoding tempo stream over a user stream of
    // the same sound, the chain on the tempo stream, read as the converter
    // reads (channelGetData in 1024-frame blocks), all on this thread.
    double oursTempo = -1;
    std::size_t tempoFrames = 0;
    {
        audio::Engine engine;
        if (engine.init(0, kRate)) {
            std::size_t fed = 0;
            const audio::Handle source = engine.streamCreate(
                kRate, 2, audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat,
                [&](float* out, std::size_t n) {
                    // Near the end only the remaining frames are handed over; once fed reaches
                    // frames the callback returns 0.
                    n = std::min(n, frames - fed);
                    std::copy_n(sound.data() + fed * 2, n * 2, out);
                    fed += n;
                    return n;
                });
            const audio::Handle tempo = engine.tempoCreate(
                source, audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat |
                            audio::ChannelFlags::FxFreeSource);
            // A tempo of +20 % matches SoX's factor 1.2: 60 s of sound come out as about 50 s.
            engine.channelSetAttribute(tempo, audio::Attribute::Tempo, 20.0f);
            const audio::Handle eq = engine.channelSetFX(tempo, EffectType::PeakEq, 4);
            for (int i = 0; i < 10; ++i) {
                PeakEqParameters p;
                p.lBand = i;
                p.fBandwidth = 2.5f;
                p.fQ = 0;
                p.fCenter = float(kCentres[i]);
                p.fGain = kGains[i];
                engine.fxSetParameters(eq, p);
            }
            CompressorParameters c;
            c.fGain = 4;
            engine.fxSetParameters(engine.channelSetFX(tempo, EffectType::Compressor, 3), c);
            ReverbParameters r;
            r.fReverbMix = -12;
            r.fReverbTime = 1200;
            r.fHighFreqRTRatio = 0.1f;
            engine.fxSetParameters(engine.channelSetFX(tempo, EffectType::Reverb, 2), r);
            DampParameters d;
            d.fDelay = float(kRate * 8 / 2);
            engine.fxSetParameters(engine.channelSetFX(tempo, EffectType::Damp, 1), d);
            std::vector<float> out(block * 2);
            const double t1 = threadSeconds();
            std::uint32_t got = 0;
            // The result is a byte count, and a stereo float frame has 8 bytes, so a full read of
            // 8192 adds 1024 frames. Only kBadData ends the loop; a short read does not.
            while ((got = engine.channelGetData(tempo, out.data(),
                                                std::uint32_t(out.size() * 4))) != audio::kBadData)
                tempoFrames += got / 8;
            oursTempo = threadSeconds() - t1;
        }
    }

    std::printf("sound: %.1f s of 44.1 kHz stereo\n", seconds);
    std::printf("velmora chain (EQ 10 bands + compressor + reverb + DAMP): %.3f s CPU, %.0fx real "
                "time\n",
                ours, seconds / ours);
    if (sox > 0) {
        std::printf("sox (equalizer x10 + compand + reverb, incl. WAV read/write): %.3f s CPU, "
                    "%.0fx real time\n",
                    sox, seconds / sox);
        // Both handled the same sound, so the speed ratio is the inverse of the times: SoX at 3 s
        // against 1.5 s here prints 2.00.
        std::printf("ratio velmora / sox speed: %.2f\n", sox / ours);
    } else {
        std::printf("sox: not run (not installed or failed)\n");
    }
    if (oursTempo > 0)
        std::printf("velmora chain + tempo +20 %% (engine tempo stream, decoding channel, %.1f s "
                    "out): %.3f s CPU, %.0fx real time\n",
                    double(tempoFrames) / kRate, oursTempo, seconds / oursTempo);
    if (soxTempo > 0)
        std::printf("sox chain + tempo 1.2: %.3f s CPU, %.0fx real time; ratio velmora / sox "
                    "speed: %.2f\n",
                    soxTempo, seconds / soxTempo, oursTempo > 0 ? soxTempo / oursTempo : 0.0);
    // Judges the plain chain only, not the tempo run: 60 s of sound must take at most 0.3 s of
    // CPU. The exit code is 0 either way.
    std::printf("goal: >= 200x real time on one core: %s\n",
                seconds / ours >= 200 ? "met" : "not met");
    return 0;
}

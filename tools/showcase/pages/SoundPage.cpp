/*
 * Plays a generated tone, and optionally three sounds from an archive, through a sound manager
 * whose mixer writes to a headless device, and collects the samples as one stereo mix. Each sound
 * is recorded as a segment by counting rendered frames before and after it, so lengths are
 * measured rather than calculated. The finished mix is plain data: it can be drawn as an envelope
 * picture, written as a WAV file or played on a real device, and none of these changes it.
 * Rendering runs on a fake clock moved by hand in fixed steps, while playback waits on the current
 * clock.
 */
#include "SoundPage.h"

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/SdlAudioDevice.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "common/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace Lume::Showcase {

namespace {

constexpr int kStepMs = 10;
// 44,100 frames a second in 10 ms steps gives 441 frames, which is also the width in time of one
// picture column.
constexpr int kFramesPerStep = Mixer::kSampleRate * kStepMs / 1000;
constexpr int kGapSteps = 10;
constexpr int kToneRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Half a second of 440 Hz, mono 16-bit.
std::shared_ptr<const SampleData> MakeTone()
{
    auto tone = std::make_shared<SampleData>();
    tone->bitsPerSample = 16;
    tone->channels = 1;
    tone->sampleRate = kToneRate;
    // 11,025 frames hold exactly 220 cycles of 440 Hz, so the tone can loop without a jump where
    // its end meets its start.
    const int frames = kToneRate / 2;
    tone->bytes.resize(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto value = int16_t(std::lrint(12000.0 * std::sin(2.0 * kPi * 440.0 * i / kToneRate)));
        // The sample store is raw bytes, so each 16-bit value is copied in rather than written
        // through a cast pointer.
        std::memcpy(tone->bytes.data() + size_t(i) * 2, &value, 2);
    }
    return tone;
}

// One run of the tone. A fadeStep above zero also makes the run loop, so that the fade and not the
// tone's length ends it.
struct Segment {
    const char* label;
    int pan;
    double pitch;
    float fadeStep;
};

const Segment kSegments[] = {
    {"PAN -10000", -10000, 0, 0.0f}, {"PAN 0", 0, 0, 0.0f},   {"PAN +10000", 10000, 0, 0.0f},
    {"PITCH -12", 0, -12, 0.0f},     {"PITCH 0", 0, 0, 0.0f}, {"PITCH +12", 0, 12, 0.0f},
    {"FADE 0.01", 0, 0, 0.01f},
};

} // namespace

// Starts each sound and steps the clock until its instance is released, with 100 ms between
// sounds. A sound that cannot be loaded is left out of the segments, and a data folder that cannot
// be entered leaves just the tone's segments.
SoundPageMix RenderSoundPage(const std::string& dataFolder)
{
    Platform::FakeClock clock;
    // Installed before the mixer and manager are made and removed after they are gone, because
    // locals are destroyed in reverse order.
    Platform::ScopedClock useClock(clock);
    auto mixer = std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>());
    mixer->Open();
    // The cast holds because the mixer was given a headless device two lines up. The reference is
    // good only while the mixer lives, so the samples are copied out before returning.
    auto& device = static_cast<Platform::HeadlessAudioDevice&>(mixer->Device());
    DSoundManager manager(mixer, false);
    manager.SetSampleData(0, MakeTone());

    SoundPageMix mix;
    // The clock moves first so that Update sees the new time; without the advance, the waits below
    // would make no progress.
    const auto step = [&] {
        clock.Advance(kStepMs);
        manager.Update();
    };
    // Samples are interleaved left and right, so two make one frame.
    const auto renderedFrames = [&] { return int(device.Samples().size() / 2); };
    for (int gap = 0; gap < kGapSteps; ++gap)
        step();
    for (const Segment& segment : kSegments) {
        const std::shared_ptr<SoundInstance> instance = manager.CreateInstance(0);
        instance->SetPan(segment.pan);
        instance->ShiftPitch(segment.pitch);
        instance->SetFadeOutStep(segment.fadeStep);
        // The faded tone loops until the fade has taken it away.
        const bool looping = segment.fadeStep > 0.0f;
        // The start is taken before Play; the count stays 0 until the instance has been released.
        SoundPageSegment shown{segment.label, renderedFrames(), 0};
        instance->Play(looping, true);
        while (!instance->IsReleased())
            step();
        shown.frameCount = renderedFrames() - shown.firstFrame;
        mix.segments.push_back(shown);
        for (int gap = 0; gap < kGapSteps; ++gap)
            step();
    }
    // The sample sounds, read from the mounted archive as the game reads them.
    if (!dataFolder.empty()) {
        // The archive and sound paths are relative, so the data folder is current only while
        // loading. Nothing may return between the two folder changes, or the process would stay in
        // the data folder.
        const std::string previousFolder = Platform::CurrentFolder();
        if (Platform::ChangeFolder(dataFolder)) {
            PakInterface archives;
            archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
            const char* const names[] = {"CLICK", "CHIME", "BEEP"};
            const char* const files[] = {"click", "chime", "beep"};
            for (int index = 0; index < 3; ++index) {
                const std::string name = std::string("..\\2DGAME\\DATA\\GAME\\sounds\\") + files[index];
                // Slot 0 holds the tone, so the files take slots 1 to 3. A failed load is logged
                // and its slot is passed over below.
                if (!manager.LoadSound(unsigned(index + 1), name))
                    LogFormat("Failed to load sound: %s\n", name.c_str());
            }
            Platform::ChangeFolder(previousFolder);
            for (int index = 0; index < 3; ++index) {
                const std::shared_ptr<SoundInstance> instance = manager.CreateInstance(unsigned(index + 1));
                if (!instance)
                    continue;
                SoundPageSegment shown{names[index], renderedFrames(), 0};
                instance->Play(false, true);
                while (!instance->IsReleased())
                    step();
                shown.frameCount = renderedFrames() - shown.firstFrame;
                mix.segments.push_back(shown);
                for (int gap = 0; gap < kGapSteps; ++gap)
                    step();
            }
        }
    }
    mix.samples = device.Samples();
    return mix;
}

Canvas DrawSoundPage(const SoundPageMix& mix, const std::string& title)
{
    constexpr int kMargin = 16;
    constexpr int kHalfHeight = 100;
    constexpr int kTop = 40;
    const int frames = int(mix.samples.size() / 2);
    // Rounded up so that a last, partly filled block still gets a column: 1,000 frames need 3.
    const int columns = (frames + kFramesPerStep - 1) / kFramesPerStep;
    Canvas canvas(columns + 2 * kMargin, kTop + 2 * kHalfHeight + 40, 0xFF101418);
    const int axis = kTop + kHalfHeight;
    canvas.DrawText(kMargin, 8, title, 0xFFE0E0E0);
    canvas.DrawText(kMargin, kTop - 12, "LEFT", 0xFF60C0FF);
    canvas.DrawText(kMargin, axis + kHalfHeight + 4, "RIGHT", 0xFFFFA040);
    for (const SoundPageSegment& segment : mix.segments) {
        // A segment shorter than one block is still shaded one pixel wide.
        const int width = std::max(1, segment.frameCount / kFramesPerStep);
        canvas.FillRect({kMargin + segment.firstFrame / kFramesPerStep, kTop, width, 2 * kHalfHeight}, 0xFF1C2630);
    }
    // Labels wider than their segment take turns on two rows.
    for (size_t index = 0; index < mix.segments.size(); ++index) {
        const SoundPageSegment& segment = mix.segments[index];
        canvas.DrawText(kMargin + segment.firstFrame / kFramesPerStep + 2, kTop + 2 + int(index % 2) * 10,
                        segment.label, 0xFFB0B0B0);
    }
    // The peak of each 10 ms block: left upwards, right downwards from the axis.
    for (int column = 0; column < columns; ++column) {
        int peakLeft = 0;
        int peakRight = 0;
        // The last block may be short, so its end is held to the frames there are.
        const int end = std::min(frames, (column + 1) * kFramesPerStep);
        for (int frame = column * kFramesPerStep; frame < end; ++frame) {
            peakLeft = std::max(peakLeft, std::abs(int(mix.samples[size_t(frame) * 2])));
            peakRight = std::max(peakRight, std::abs(int(mix.samples[size_t(frame) * 2 + 1])));
        }
        // Widening to int before abs lets -32768 become 32768, which gives exactly the full 100
        // pixels. The tone's peak of 12,000 would give 36.
        const int left = peakLeft * kHalfHeight / 32768;
        const int right = peakRight * kHalfHeight / 32768;
        canvas.FillRect({kMargin + column, axis - left, 1, left}, 0xFF60C0FF);
        canvas.FillRect({kMargin + column, axis, 1, right}, 0xFFFFA040);
    }
    // Drawn last so that the bars do not cover the axis.
    canvas.FillRect({kMargin, axis, columns, 1}, 0xFF808080);
    return canvas;
}

bool WriteSoundPageWav(const std::string& path, const SoundPageMix& mix)
{
    const auto dataBytes = uint32_t(mix.samples.size() * 2);
    std::string header;
    // Built byte by byte, lowest first, so the header does not depend on the machine's byte order.
    const auto put32 = [&header](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            header += char((value >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&header](uint16_t value) {
        header += char(value & 0xFF);
        header += char(value >> 8);
    };
    header += "RIFF";
    // The size counts what follows this field: 4 bytes of form name, 24 of format chunk and 8 of
    // data chunk header, then the samples.
    put32(36 + dataBytes);
    header += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(2);
    put32(Mixer::kSampleRate);
    // Bytes a second: two channels of two bytes make 4 bytes a frame.
    put32(Mixer::kSampleRate * 4);
    put16(4);
    put16(16);
    header += "data";
    put32(dataBytes);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(header.data(), std::streamsize(header.size()));
    // Samples are little-endian on every machine this runs on.
    file.write(reinterpret_cast<const char*>(mix.samples.data()), std::streamsize(dataBytes));
    // Closing flushes, so a late write error still shows in the result; a file that never opened
    // fails here too.
    file.close();
    return bool(file);
}

bool PlaySoundPage(const SoundPageMix& mix, std::string& error)
{
    Platform::SdlAudioDevice device;
    std::atomic<size_t> next{0};
    // Called by the device for each buffer it wants. It holds references to next and mix, so the
    // device is closed before next goes away. The count is capped at what remains, so at the end
    // it copies nothing.
    const auto fill = [&](int16_t* samples, int frames) {
        const size_t start = next.load();
        const size_t count = std::min(size_t(frames) * 2, mix.samples.size() - start);
        std::copy_n(mix.samples.begin() + std::ptrdiff_t(start), count, samples);
        next = start + count;
    };
    if (!device.Open({Mixer::kSampleRate, 2}, fill)) {
        error = device.LastError();
        return false;
    }
    device.SetPaused(false);
    // 44,100 frames make 1,000 ms. The extra 300 ms below leave time for buffered sound to come
    // out.
    const uint32_t lengthMs = uint32_t(mix.samples.size() / 2 * 1000 / Mixer::kSampleRate);
    Platform::GetClock().Sleep(lengthMs + 300);
    device.Close();
    return true;
}

} // namespace Lume::Showcase

/*
 * Checks the mixer by its sound and by its threads. Most tests use the null output, where Advance
 * moves time on and mixes, and read the captured samples to see which part of a clip sounded and
 * how loud. Other tests call Render on a second thread and count allocations and releases there,
 * since clips and streams may be let go on the main thread alone, during Advance. One test runs
 * the device output in real time. The rest cover reading WAV files and the generated sounds.
 */
#include "engine/media/AudioMixer.h"
#include "engine/media/GeneratedSounds.h"

#include "CountedAllocations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace {
// Runs while the program's globals are initialized, before a test can open SDL audio. The dummy
// driver needs no sound card, and the last argument makes it replace a value already set.
const bool headless = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

constexpr double frameTime = 1.0 / 60;

// A clip whose every sample is `value`, `seconds` long.
std::shared_ptr<const AudioClip> Constant(float value, double seconds) {
    return AudioClip::FromMono("constant", std::vector<float>(static_cast<std::size_t>(seconds * AudioClip::sampleRate), value));
}

// Sample i of the left channel is i / frames: shows where in the clip the mix is.
std::shared_ptr<const AudioClip> Ramp(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * AudioClip::sampleRate);
    std::vector<float> mono(frames);
    // The values run from 0 up to just below 1, so a captured value times the clip length gives
    // the position in seconds.
    for (std::size_t i = 0; i < frames; ++i) mono[i] = static_cast<float>(i) / frames;
    return AudioClip::FromMono("ramp", mono);
}

// Captured samples are interleaved stereo, so the frame number is doubled to reach the left one:
// 0.05 s is frame 2400 and index 4800. Capture must be on, and the time must already have been
// mixed.
float LeftAt(const AudioMixer& mixer, double seconds) {
    return mixer.Captured()[static_cast<std::size_t>(seconds * AudioClip::sampleRate) * 2];
}

// A null-output mixer with one source. The mixer has to be declared first, because members are
// initialized in order and the source is created from it.
struct Mixer {
    std::unique_ptr<AudioMixer> mixer = AudioMixer::CreateNull();
    AudioSourceId source = mixer->CreateSource();
    AudioMixer* operator->() { return mixer.get(); }
};

// The random number keeps test runs at the same time from using the same file. Nothing is created
// here.
std::filesystem::path TempPath(const std::string& name) {
    std::random_device random;
    return std::filesystem::temp_directory_path() / ("songs-media-" + std::to_string(random()) + "-" + name);
}

// A 16-bit PCM WAV file.
void WriteWav(const std::filesystem::path& path, int rate, int channels, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    // The numbers are written as they lie in memory, which matches WAV's byte order on
    // little-endian machines.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 24000 mono samples are
    // 48000 bytes of data, so 48036 is written.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second: rate times channels times 2 bytes a sample, so 48000 for 24 kHz mono. The
    // next field is the size of one frame.
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out << "data";
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}
}  // namespace

// Half a second is 30 frames of 1/60 s, so the clip must still play after 29 and have ended after
// the 30th, neither early nor late.
TEST(AudioMixer, NullOutputDrainsAgainstTheClock) {
    Mixer m;
    m->SetClip(m.source, Constant(0.1f, 0.5));  // 30 frames of 1/60 s
    m->Play(m.source);
    EXPECT_TRUE(m->IsPlaying(m.source));
    for (int frame = 1; frame <= 29; ++frame) m->Advance(frameTime);
    EXPECT_TRUE(m->IsPlaying(m.source));
    m->Advance(frameTime);
    EXPECT_FALSE(m->IsPlaying(m.source));
    EXPECT_EQ(m->ActiveVoices(), 0);
}

TEST(AudioMixer, PlayAgainRestartsTheClip) {
    Mixer m;
    m->SetCapture(true);
    m->SetClip(m.source, Ramp(0.5));
    m->Play(m.source);
    m->Advance(0.3);
    m->Play(m.source);
    m->Advance(0.3);  // 0.6 s in all: the first start would have ended
    EXPECT_TRUE(m->IsPlaying(m.source));
    // Up to 0.3 s the capture follows the first start, which had reached 0.58 of the ramp here.
    EXPECT_NEAR(LeftAt(*m.mixer, 0.29), 0.29 / 0.5, 1e-3);
    EXPECT_NEAR(LeftAt(*m.mixer, 0.3), 0.0, 1e-3);  // from the start again, one voice only
    // 0.2 s after the restart the ramp stands at 0.4. A first voice still running would have added
    // its own value.
    EXPECT_NEAR(LeftAt(*m.mixer, 0.5), 0.2 / 0.5, 1e-3);
    EXPECT_EQ(m->ActiveVoices(), 1);
    // The restarted clip has now had its full 0.5 s.
    m->Advance(0.2);
    EXPECT_FALSE(m->IsPlaying(m.source));
}

TEST(AudioMixer, OneShotsOverlapAndDoNotCountAsPlaying) {
    Mixer m;
    m->SetCapture(true);
    const auto click = Constant(0.25f, 0.1);
    m->PlayOneShot(m.source, click);
    m->Advance(frameTime);
    m->PlayOneShot(m.source, click);
    m->Advance(frameTime);
    EXPECT_EQ(m->ActiveVoices(), 2);
    EXPECT_FALSE(m->IsPlaying(m.source));
    // The middle of the first frame holds one click of 0.25; in the middle of the second both
    // sound, and their samples add up to 0.5.
    EXPECT_FLOAT_EQ(LeftAt(*m.mixer, 0.5 * frameTime), 0.25f);
    EXPECT_FLOAT_EQ(LeftAt(*m.mixer, 1.5 * frameTime), 0.5f);
    // The later click had played for one frame, so 0.1 s more is enough to end both.
    m->Advance(0.1);
    EXPECT_EQ(m->ActiveVoices(), 0);

    // Eight more one-shots than there are voices: the number of voices stays at the limit instead
    // of growing.
    for (int i = 0; i < AudioMixer::maxVoices + 8; ++i) m->PlayOneShot(m.source, click);
    m->Advance(frameTime);
    EXPECT_EQ(m->ActiveVoices(), AudioMixer::maxVoices);
}

TEST(AudioMixer, VolumesScaleTheSamples) {
    struct Case {
        float sourceVolume;
        float oneShotScale;
        float expected;
    };
    // Source volume and one-shot scale multiply: 0.5 times 0.5 of a 0.4 sample gives 0.1. A source
    // volume of 2 counts as 1.
    const Case cases[] = {{1, 1, 0.4f}, {0.5f, 1, 0.2f}, {0.5f, 0.5f, 0.1f}, {0, 1, 0}, {2, 1, 0.4f} /* clamped */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceVolume);
        Mixer m;
        m->SetCapture(true);
        m->SetVolume(m.source, c.sourceVolume);
        m->PlayOneShot(m.source, Constant(0.4f, 0.1), c.oneShotScale);
        m->Advance(frameTime);
        EXPECT_NEAR(LeftAt(*m.mixer, 0.01), c.expected, 1e-6);
        EXPECT_NEAR(m->Captured()[1], c.expected, 1e-6);  // right channel too
    }
    // Loud voices together are clipped, never wrapped.
    Mixer m;
    m->SetCapture(true);
    // Four voices of 0.5 add up to 2.0, which must come out as 1.0.
    for (int i = 0; i < 4; ++i) m->PlayOneShot(m.source, Constant(0.5f, 0.1));
    m->Advance(frameTime);
    EXPECT_FLOAT_EQ(LeftAt(*m.mixer, 0.01), 1.0f);
}

TEST(AudioMixer, StopAndDestroyEndEveryVoiceOfTheSource) {
    Mixer m;
    const AudioSourceId other = m->CreateSource();
    m->SetClip(m.source, Constant(0.1f, 1));
    m->Play(m.source);
    m->PlayOneShot(m.source, Constant(0.1f, 1));
    m->PlayOneShot(other, Constant(0.1f, 1));
    m->Advance(frameTime);
    EXPECT_EQ(m->ActiveVoices(), 3);
    // Stop ends the source's clip and its one-shot together. IsPlaying answers at once, while the
    // voice count is checked after the next mix.
    m->Stop(m.source);
    EXPECT_FALSE(m->IsPlaying(m.source));
    m->Advance(frameTime);
    EXPECT_EQ(m->ActiveVoices(), 1);
    EXPECT_FALSE(m->IsPlaying(m.source));  // a late "finished" report changes nothing
    m->DestroySource(other);
    m->Advance(frameTime);
    EXPECT_EQ(m->ActiveVoices(), 0);

    // Unknown sources and missing clips are ignored.
    m->Play(999);
    m->PlayOneShot(m.source, nullptr);
    m->SetClip(m.source, nullptr);
    m->Play(m.source);
    EXPECT_FALSE(m->IsPlaying(m.source));
}

namespace {
// One mix on a thread of its own, as the sound card's callback runs it: what it allocated and
// released there.
AllocationCount RenderOnAudioThread(AudioMixer& mixer, int frames) {
    AllocationCount count;
    std::thread([&] {
        // The buffer is allocated before counting starts, so the count covers Render alone.
        std::vector<float> out(static_cast<std::size_t>(frames) * AudioClip::channels);
        CountedAllocations counted;
        mixer.Render(out.data(), frames);
        // Stored while the counter still exists. The join below makes sure the value is there
        // before it is returned.
        count = counted.Count();
    }).join();
    return count;
}
}  // namespace

TEST(AudioMixer, TheAudioThreadNeverAllocatesNorReleasesAClip) {
    // Each case hands clips over and keeps only a watch on them; none may go on the audio thread,
    // and each one that has stopped sounding goes once the main thread collects.
    using Watches = std::vector<std::weak_ptr<const AudioClip>>;
    // The returned pointer is the one strong reference, and the watch does not keep the clip
    // alive. A watch therefore expires exactly when the mixer has let go of the clip.
    auto handOver = [](Watches& watches, double seconds) {
        auto clip = Constant(0.01f, seconds);
        watches.push_back(clip);
        return clip;
    };
    struct Case {
        const char* name;
        std::function<void(AudioMixer&, Watches&)> prepare;
        std::size_t stillSounding;  // watched clips still playing after the mix
    };
    const Case cases[] = {
        {"a one-shot refused while every voice is a source's clip",
         [&](AudioMixer& mixer, Watches& watches) {
             for (int i = 0; i < AudioMixer::maxVoices; ++i) {
                 const AudioSourceId source = mixer.CreateSource();
                 mixer.SetClip(source, Constant(0.01f, 10));
                 mixer.Play(source);
             }
             // The source clips get a mix first, so they already hold the voices when the one-shot
             // arrives.
             mixer.Advance(frameTime);
             mixer.PlayOneShot(1, handOver(watches, 1));
         },
         0},
        {"the oldest one-shot evicted",
         [&](AudioMixer& mixer, Watches& watches) {
             const AudioSourceId source = mixer.CreateSource();
             // The loop runs one time more than there are voices, so one one-shot has to give way
             // and maxVoices of them remain.
             for (int i = 0; i <= AudioMixer::maxVoices; ++i) mixer.PlayOneShot(source, handOver(watches, 10));
         },
         AudioMixer::maxVoices},
        {"clips that play out in the mix",
         [&](AudioMixer& mixer, Watches& watches) {
             for (int i = 0; i < AudioMixer::maxVoices; ++i) {
                 const AudioSourceId source = mixer.CreateSource();
                 mixer.SetClip(source, handOver(watches, 0.001));
                 mixer.Play(source);
                 // The source gives up its clip while the voice plays on, so the voice's reference
                 // is the last one and must not be dropped in the mix. The clip lasts 48 frames
                 // and ends well within the 1024 mixed.
                 mixer.SetClip(source, nullptr);
                 mixer.PlayOneShot(source, handOver(watches, 0.001));
             }
         },
         0},
        {"volumes of new sources, a restart, a stop and a destroyed source",
         [&](AudioMixer& mixer, Watches& watches) {
             for (int i = 0; i < 40; ++i) mixer.SetVolume(mixer.CreateSource(), 0.5f);
             const AudioSourceId restarted = mixer.CreateSource(), stopped = mixer.CreateSource(), gone = mixer.CreateSource();
             mixer.SetClip(restarted, handOver(watches, 10));
             mixer.Play(restarted);
             // The second clip takes the place of the first and is started, so it is the one clip
             // still sounding at the end. The replaced, stopped and destroyed ones must go.
             mixer.SetClip(restarted, handOver(watches, 10));
             mixer.Play(restarted);
             mixer.PlayOneShot(stopped, handOver(watches, 10));
             mixer.Stop(stopped);
             mixer.PlayOneShot(gone, handOver(watches, 10));
             mixer.DestroySource(gone);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mixer = AudioMixer::CreateNull();
        Watches watches;
        c.prepare(*mixer, watches);
        const AllocationCount counted = RenderOnAudioThread(*mixer, 1024);
        EXPECT_EQ(counted.allocations, 0);
        EXPECT_EQ(counted.releases, 0);
        // Even clips that have finished must still exist here: the mix may stop using them, but it
        // leaves their release to the main thread.
        for (const auto& watch : watches) EXPECT_FALSE(watch.expired()) << "a clip was released on the audio thread";
        // No time passes with 0, so this collects what has ended without playing anything on.
        mixer->Advance(0);  // the main thread collects
        std::size_t alive = 0;
        for (const auto& watch : watches) alive += watch.expired() ? 0 : 1;
        EXPECT_EQ(alive, c.stillSounding);
    }
}

TEST(AudioMixer, DeviceOutputPlaysOutLikeTheNullOutput) {
    auto created = AudioMixer::Create(AudioOutputKind::Device);
    // A machine where no device can be opened skips the test instead of failing it.
    if (!created) GTEST_SKIP() << created.Error();
    AudioMixer& mixer = *created.Value();
    const AudioSourceId source = mixer.CreateSource();
    mixer.SetClip(source, Constant(0.1f, 0.1));
    mixer.Play(source);
    EXPECT_TRUE(mixer.IsPlaying(source));
    const auto start = std::chrono::steady_clock::now();
    // The limit of 5 s keeps a device that never drains from hanging the test.
    while (mixer.IsPlaying(source) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mixer.Advance(0.005);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(mixer.IsPlaying(source));
    // Half of the 0.1 s clip is enough here, which leaves room for a device that takes its samples
    // ahead of time.
    EXPECT_GE(elapsed, 0.05);  // played out in real time, not dropped at once
}

TEST(AudioClip, LoadsWavFilesIntoFloatStereo) {
    const auto path = TempPath("tone.wav");
    // 16384 is half of 32768, the full scale of 16-bit samples, so the loaded clip should hold
    // 0.5.
    std::vector<std::int16_t> mono(24000, 16384);  // one second at 24 kHz, half scale
    WriteWav(path, 24000, 1, mono);
    auto clip = AudioClip::LoadWav(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(clip.IsOk()) << clip.Error();
    EXPECT_NEAR(clip.Value()->Length(), 1.0, 0.01);
    EXPECT_EQ(clip.Value()->Name(), path.stem().string());
    const auto samples = clip.Value()->Samples();
    // The middle of the clip is read, away from the ends where rate conversion can disturb the
    // level. The next sample is the other channel, which the mono input must fill as well.
    EXPECT_NEAR(samples[samples.size() / 2], 0.5f, 0.01f);
    EXPECT_NEAR(samples[samples.size() / 2 + 1], 0.5f, 0.01f);

    const auto broken = TempPath("broken.wav");
    std::ofstream(broken) << "RIFF....not a wave";
    const auto missing = TempPath("missing.wav");
    // A damaged file and one that was never created must both fail with an error that names the
    // path.
    for (const auto& bad : {broken, missing}) {
        auto failed = AudioClip::LoadWav(bad);
        ASSERT_FALSE(failed.IsOk());
        EXPECT_NE(failed.Error().find(bad.string()), std::string::npos) << failed.Error();
    }
    std::filesystem::remove(broken);
}

TEST(GeneratedSounds, ClickAndToggleAreShortCleanSounds) {
    struct Case {
        std::shared_ptr<const AudioClip> clip;
        double minLength, maxLength;
    };
    const Case cases[] = {{GeneratedSounds::Click(), 0.03, 0.1}, {GeneratedSounds::Toggle(), 0.1, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip->Name());
        EXPECT_GE(c.clip->Length(), c.minLength);
        EXPECT_LE(c.clip->Length(), c.maxLength);
        float peak = 0;
        for (float s : c.clip->Samples()) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
        // Starts and ends at silence: no pop.
        EXPECT_LT(std::abs(c.clip->Samples().front()), 0.01f);
        EXPECT_LT(std::abs(c.clip->Samples().back()), 0.01f);
    }
    // The pointers are compared, so both calls must return the same clip and not merely equal
    // samples.
    EXPECT_EQ(GeneratedSounds::Click(), GeneratedSounds::Click());  // made once
}

TEST(AudioMixer, AStreamPlaysAsItIsWrittenAndResumesWhereItWasStopped) {
    Mixer m;
    m->SetCapture(true);
    // The ring holds 4800 frames, which is 0.1 s of sound.
    auto stream = std::make_shared<AudioStream>(4800);
    std::vector<float> ramp(2 * 4800);
    // i / 2 is the frame number, so both channels of frame 2400 hold 0.5 and a captured value
    // shows the position in the stream.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i / 2) / 4800.0f;
    EXPECT_EQ(stream->Write(ramp.data(), 4800), 4800u);
    EXPECT_EQ(stream->Write(ramp.data(), 1), 0u) << "a full ring takes nothing more";
    // The start is added to what was played: 2.0 s and 2400 frames at 48000 a second give 2.05 s.
    stream->SetStartSeconds(2.0);

    m->PlayStream(m.source, stream);
    m->Advance(0.05);  // 2400 frames
    EXPECT_EQ(stream->PlayedFrames(), 2400u);
    EXPECT_DOUBLE_EQ(stream->PlayedSeconds(), 2.05);
    EXPECT_FLOAT_EQ(LeftAt(*m.mixer, 0.025), 0.25f);
    m->Stop(m.source);
    m->Advance(0.05);
    EXPECT_EQ(stream->PlayedFrames(), 2400u) << "a stopped stream is not played on";
    // Dropping the old capture makes index 0 the first frame after resuming, frame 2400 of the
    // ramp with the value 0.5.
    m->ClearCaptured();
    m->PlayStream(m.source, stream);
    m->Advance(0.01);
    EXPECT_FLOAT_EQ(LeftAt(*m.mixer, 0), 0.5f) << "it resumes where it stopped";

    // 2880 frames were played before this, so 1920 remain while 4800 are asked for. The count
    // stops at 4800, and silence does not add to it.
    m->Advance(0.1);  // the writer is behind: silence, and the clock waits
    EXPECT_EQ(stream->PlayedFrames(), 4800u);
    EXPECT_TRUE(m->IsPlaying(m.source));
    // An empty ring alone may just mean a slow writer, so the source goes on playing until Finish
    // says that nothing more will come.
    stream->Finish();
    m->Advance(frameTime);
    EXPECT_FALSE(m->IsPlaying(m.source)) << "a finished stream ends once drained";
}

TEST(AudioMixer, TheAudioThreadNeverAllocatesNorReleasesAStream) {
    auto mixer = AudioMixer::CreateNull();
    std::weak_ptr<AudioStream> drained, stopped;
    {
        auto first = std::make_shared<AudioStream>(100);
        // Finished with nothing written, so this stream is already drained when the mix first
        // reaches it.
        first->Finish();
        drained = first;
        const AudioSourceId a = mixer->CreateSource();
        // Both streams are moved into the mixer, which leaves the weak pointers as the test's sole
        // link to them.
        mixer->PlayStream(a, std::move(first));
        auto second = std::make_shared<AudioStream>(100);
        stopped = second;
        const AudioSourceId b = mixer->CreateSource();
        mixer->PlayStream(b, std::move(second));
        mixer->Stop(b);
    }
    const AllocationCount counted = RenderOnAudioThread(*mixer, 1024);
    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted.releases, 0);
    EXPECT_FALSE(drained.expired());
    EXPECT_FALSE(stopped.expired());
    // The drained stream and the stopped one are both collected here, without any time passing.
    mixer->Advance(0);
    EXPECT_TRUE(drained.expired()) << "released on the main thread once collected";
    EXPECT_TRUE(stopped.expired());
}

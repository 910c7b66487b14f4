#include "engine/media/VideoPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// Playing this long without a single picture means the clip will show none: a damaged index that
// opens but yields nothing would otherwise leave a blank screen for good.
constexpr double noPictureLimit = 5;

// Ends the decoders it is handed, one after another, on a thread of its own; the last ones are
// ended when the process ends.
class DecoderEnder {
public:
    ~DecoderEnder() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
    void End(std::unique_ptr<VideoDecoder> decoder) {
        {
            std::lock_guard lock(mutex);
            waiting.push_back(std::move(decoder));
            if (!thread.joinable()) thread = std::thread([this] { Run(); });
        }
        wake.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return closing || !waiting.empty(); });
            if (waiting.empty()) return;
            std::unique_ptr<VideoDecoder> next = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<VideoDecoder>> waiting;
    bool closing = false;
    std::thread thread;
};

DecoderEnder& Ender() {
    static DecoderEnder ender;
    return ender;
}
}  // namespace

void VideoPlayer::SetClip(std::optional<VideoClip> value) {
    Stop();
    clip = std::move(value);
}

void VideoPlayer::LetGoOfClip() {
    StopSound();
    if (decoder) Ender().End(std::move(decoder));
    SetClip(std::nullopt);
}

VideoImage* VideoPlayer::Image() { return targetImage ? targetImage.Get() : GetComponent<VideoImage>(); }

void VideoPlayer::Prepare() {
    if (decoder) {
        // Already prepared: completion is told again, as a caller waiting for it expects.
        if (prepared) preparedEventDue = true;
        return;
    }
    failed = false;
    if (!clip) {
        failed = true;
        errorReceived.Raise(this, std::string("no video clip to prepare"));
        return;
    }
    soundTarget = targetAudioSource;
    sound = soundTarget ? std::make_shared<AudioStream>(VideoDecoder::audioStreamFrames) : nullptr;
    decoder = std::make_unique<VideoDecoder>(*clip, sound);
    if (const VideoImage* image = Image()) {
        const PixelRect box = image->BoxOnScreen();
        decoder->SetPictureBox(box.width, box.height);
    }
}

void VideoPlayer::Play() {
    if (!clip) return;
    if (Engine::InBackground()) {
        playOnReturn = true;
        if (!decoder) Prepare();
        return;
    }
    if (!prepared) {
        playWhenPrepared = true;
        Prepare();
        return;
    }
    if (playing) return;
    if (ended) SetTime(0);  // played to its end: plays again from the start
    playing = true;
}

void VideoPlayer::Pause() {
    playWhenPrepared = playOnReturn = false;
    if (!playing) return;
    playing = false;
    StopSound();
}

void VideoPlayer::Stop() {
    StopSound();
    decoder.reset();  // ends the thread
    sound.reset();
    soundTarget.Reset();
    if (VideoImage* image = Image()) image->Show(nullptr);
    info = {};
    time = 0;
    pendingSeek.reset();
    prepared = playing = playWhenPrepared = preparedEventDue = ended = frameShownSinceSeek = clockRunning = false;
    soundOn = false;
    secondsWithoutPicture = 0;
    waitingSince.reset();
    playOnReturn = false;
}

void VideoPlayer::SetTime(double seconds) {
    seconds = std::max(0.0, seconds);
    if (!prepared) {
        pendingSeek = seconds;
        time = seconds;
        return;
    }
    time = std::min(seconds, info.length);
    ended = false;
    frameShownSinceSeek = clockRunning = false;
    secondsWithoutPicture = 0;
    waitingSince.reset();
    StopSound();
    if (info.hasAudio) sound = std::make_shared<AudioStream>(VideoDecoder::audioStreamFrames);
    decoder->Seek(time, info.hasAudio ? sound : nullptr);  // the sound starts again with the clock
}

bool VideoPlayer::UsesAudioClock() const {
    if (!soundOn || Time::FixedStep() || sound->Drained()) return false;
    // Sound that has run dry while the pictures wait for the clock will not come back soon: the
    // decoder has read far ahead and found none. The frame clock goes on meanwhile.
    const bool starved = sound->PlayedFrames() == sound->WrittenFrames();
    return !(starved && decoder->QueuedFrames() >= VideoDecoder::maxQueuedFrames);
}

void VideoPlayer::StartSoundWhenDue() {
    if (soundOn || !info.hasAudio || !sound || !soundTarget || !clockRunning) return;
    // The sound's first frame says where it starts; sound that starts after the picture waits for
    // the clock to reach it.
    if (sound->WrittenFrames() == 0 || time + info.frameDuration / 2 < sound->StartSeconds()) return;
    soundTarget->PlayStream(sound);
    soundOn = true;
}

void VideoPlayer::StopSound() {
    soundOn = false;
    if (soundTarget) soundTarget->Stop();
}

void VideoPlayer::Update() {
    if (!decoder) return;
    ReadReports();
    if (!decoder || failed) return;
    if (preparedEventDue) {
        preparedEventDue = false;
        prepareCompleted.Raise(this);
        if (!decoder) return;  // a handler stopped the player
    }
    if (!prepared) return;
    Advance();
    if (failed) return;
    ShowDueFrame();
    // The first picture after preparing or a seek is drawn in the frame it comes, not the next.
    if (!frameShownSinceSeek) decoder->WakeOnNextPicture();
    if (const VideoImage* image = Image()) decoder->SetPictureSize(image->DrawnWidth(), image->DrawnHeight());
    CheckEnd();
}

void VideoPlayer::Fail(const std::string& message) {
    Stop();
    failed = true;
    errorReceived.Raise(this, message);
}

void VideoPlayer::ReadReports() {
    for (const std::string& note : decoder->TakeNotes()) Log::Warning("{}", note);
    if (std::optional<std::string> error = decoder->TakeError()) {
        Fail(*error);
        return;
    }
    if (std::optional<VideoInfo> facts = decoder->TakePrepared()) {
        info = *facts;
        prepared = true;
        preparedEventDue = true;
        if (!info.hasAudio) sound.reset();
        if (pendingSeek) {
            const double to = *pendingSeek;
            pendingSeek.reset();
            SetTime(to);
        }
        if (std::exchange(playWhenPrepared, false)) playing = true;
    }
}

bool VideoPlayer::NoPictureForTooLong(double step) {
    const auto now = std::chrono::steady_clock::now();
    if (!waitingSince) waitingSince = now;
    secondsWithoutPicture += step;
    return secondsWithoutPicture >= noPictureLimit && now - *waitingSince >= std::chrono::duration<double>(noPictureLimit);
}

void VideoPlayer::Advance() {
    if (!playing) return;
    const double step = Time::FixedStep().value_or(Time::DeltaTime());
    if (!clockRunning) {
        // After preparing or a seek the clock (and the sound) starts once the decoder is a full
        // queue ahead, so the first pictures are not skipped while its threads warm up.
        if (!decoder->ReadToEnd() && (!frameShownSinceSeek || decoder->QueuedFrames() < VideoDecoder::maxQueuedFrames)) {
            if (!frameShownSinceSeek && NoPictureForTooLong(step))
                Fail(fmt::format("video \"{}\" shows no picture after {:.0f} s of playing", clip ? clip->name : "", noPictureLimit));
            return;
        }
        clockRunning = true;
        // From the first picture's time: a clip's sound may start later than its picture.
        VideoImage* image = Image();
        if (frameShownSinceSeek && image && image->Shown()) time = std::max(time, image->Shown()->Seconds());
        StartSoundWhenDue();
        return;
    }
    if (UsesAudioClock())
        time = std::max(time, sound->PlayedSeconds());  // never back, should the sound start a little late
    else
        time += step;
    if (info.length > 0) time = std::min(time, info.length);
    StartSoundWhenDue();
}

// Playing at time 1.00 with frames at 0.93, 0.97 and 1.03 queued, the first two are taken, 0.97 is
// shown and 1.03 waits. The first frame after a seek is taken even when it lies ahead of the time,
// because the clock normally waits for a shown picture.
void VideoPlayer::ShowDueFrame() {
    std::shared_ptr<VideoFrame> due;
    // While paused only the first frame after preparing or a seek is shown.
    const double until = playing ? time : (frameShownSinceSeek ? -1.0 : info.length + 1);
    while (std::shared_ptr<VideoFrame> next = decoder->PeekFrame()) {
        if (next->Seconds() > until + 1e-6 && (due || frameShownSinceSeek)) break;
        due = std::move(next);
        decoder->PopFrame();
        if (!playing) break;
    }
    if (!due) return;
    frameShownSinceSeek = true;
    if (VideoImage* image = Image()) image->Show(std::move(due));
}

void VideoPlayer::CheckEnd() {
    if (!playing || ended || !decoder->Finished()) return;
    // The clock reaches the length: sound, when it is the clock, has played out first.
    if (info.length > 0 && time < info.length - 1e-6) return;
    ended = true;
    playing = false;
    time = info.length;
    StopSound();
    // The state is settled before this, so a handler can call Play, which sees `ended` and seeks
    // back to 0.
    loopPointReached.Raise(this);
}

void VideoPlayer::OnApplicationPause(bool paused) {
    if (paused) {
        // Must be read before Pause, which clears all three flags.
        const bool wasPlaying = playing || playWhenPrepared || playOnReturn;
        Pause();
        playOnReturn = wasPlaying;
    } else if (std::exchange(playOnReturn, false)) {
        Play();
    }
}

void VideoPlayer::OnEnable() { pauseHandler = Engine::ApplicationPause().Add(this, &VideoPlayer::OnApplicationPause); }

void VideoPlayer::OnDisable() {
    Engine::ApplicationPause().Remove(pauseHandler);
    Stop();
}

void VideoPlayer::OnDestroy() { Stop(); }

void VideoPlayer::Describe(nlohmann::ordered_json& out) const {
    if (clip) out["clip"] = clip->name;
    out["isPrepared"] = prepared;
    out["isPlaying"] = playing;
    out["time"] = time;
    out["length"] = info.length;
}

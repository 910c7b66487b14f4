/*
 * Takes one clip through opening, playing, seeking and ending by polling the decoder in each
 * update. Update reads the decoder's reports, raises the prepared event, moves the clock, shows
 * the frame due at that time and then tests for the end, so each step works on the result of the
 * one before. A play or seek asked for before the clip is open is remembered and applied when the
 * decoder reports it prepared.
 */
#include "engine/media/VideoPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"

#include <algorithm>
#include <utility>

void VideoPlayer::SetClip(std::optional<VideoClip> value) {
    Stop();
    clip = std::move(value);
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
    // The source is fixed from here until Stop, so assigning another targetAudioSource meanwhile
    // does not move the sound of the running clip.
    soundTarget = targetAudioSource;
    sound = soundTarget ? std::make_shared<AudioStream>(VideoDecoder::audioStreamFrames) : nullptr;
    decoder = std::make_unique<VideoDecoder>(*clip, sound);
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
    StartSound();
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
    playOnReturn = false;
}

void VideoPlayer::SetTime(double seconds) {
    seconds = std::max(0.0, seconds);
    if (!prepared) {
        pendingSeek = seconds;
        time = seconds;
        return;
    }
    // Seeking to 90 in a 60 second clip gives 60. `playing` is left as it was, so a playing clip
    // goes on by itself once the clock restarts.
    time = std::min(seconds, info.length);
    ended = false;
    frameShownSinceSeek = clockRunning = false;
    StopSound();
    if (info.hasAudio) sound = std::make_shared<AudioStream>(VideoDecoder::audioStreamFrames);
    decoder->Seek(time, info.hasAudio ? sound : nullptr);  // the sound starts again with the clock
}

// Turns false once the sound has drained; the frame clock then carries the time on, so a
// soundtrack shorter than the pictures does not hold up the end.
bool VideoPlayer::UsesAudioClock() const {
    return info.hasAudio && sound && soundTarget && !Time::FixedStep() && clockRunning && !sound->Drained();
}

// Does nothing while the clock stands still: Play can call it that early, and Advance calls it
// again when the clock starts.
void VideoPlayer::StartSound() {
    if (info.hasAudio && sound && soundTarget && clockRunning) soundTarget->PlayStream(sound);
}

void VideoPlayer::StopSound() {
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
    ShowDueFrame();
    CheckEnd();
}

void VideoPlayer::ReadReports() {
    if (std::optional<std::string> error = decoder->TakeError()) {
        const std::string message = *error;
        Stop();
        failed = true;
        // Raised last, so a handler finds the player already stopped and can call Prepare again,
        // which clears `failed`.
        errorReceived.Raise(this, message);
        return;
    }
    if (std::optional<VideoInfo> facts = decoder->TakePrepared()) {
        info = *facts;
        prepared = true;
        preparedEventDue = true;
        if (!info.hasAudio) sound.reset();
        // Needs `info` and `prepared` set first: SetTime clamps by the length, and without
        // `prepared` it would merely store the seek again.
        if (pendingSeek) {
            const double to = *pendingSeek;
            pendingSeek.reset();
            SetTime(to);
        }
        if (std::exchange(playWhenPrepared, false)) {
            playing = true;
            StartSound();
        }
    }
}

void VideoPlayer::Advance() {
    if (!playing) return;
    // Having read to the end is enough too, since a clip with fewer frames than the queue holds
    // would never fill it.
    if (!clockRunning) {
        // After preparing or a seek the clock (and the sound) starts once the decoder is a full
        // queue ahead, so the first pictures are not skipped while its threads warm up.
        if (!decoder->ReadToEnd() && (!frameShownSinceSeek || decoder->QueuedFrames() < VideoDecoder::maxQueuedFrames)) return;
        clockRunning = true;
        StartSound();
        return;
    }
    if (UsesAudioClock())
        time = sound->PlayedSeconds();
    else
        time += Time::FixedStep().value_or(Time::DeltaTime());
    if (info.length > 0) time = std::min(time, info.length);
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

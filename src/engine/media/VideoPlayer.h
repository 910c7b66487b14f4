#pragma once
// Plays a video clip into a video image, its sound through an audio source. Prepare opens the clip
// and reads its facts on the decoder's thread; "prepare completed" follows in a later frame. Play
// prepares first when needed. Time in seconds can be read and set (setting it seeks); Stop ends the
// decoding thread and goes back to 0.
//
// Clock: with sound, the sound the mixer has played is the master clock and the picture follows
// it; without sound (no audio track, no audio source, or the sound already played out) the frame
// clock, which takes over from the sound's last time. With a fixed step (automation, tests) the
// frame clock always, so that every frame moves the time by exactly one step. After preparing or a
// seek either clock starts at the first picture's time once that picture is shown and the decoder
// is a full queue ahead; sound that starts later than the picture waits until the clock reaches
// it. Each frame the player takes the latest decoded frame that is due and hands it to its video
// image; it never waits for the decoder.
//
// Events are raised on the main thread, in the player's update: prepared, end of clip (once per
// playthrough), error (a clip that cannot be opened or read to its end, or that has shown no
// picture after five seconds of playing; playback stops).
//
// While the application is in the background (a minimised window) nothing plays: playing pauses
// where it is and goes on from there on the return, and a Play asked for meanwhile waits for it.

#include "engine/assets/VideoClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/media/AudioStream.h"
#include "engine/media/VideoDecoder.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"

class VideoPlayer : public Component {
public:
    // Where pictures go; when unset, the video image on the same object.
    WeakRef<VideoImage> targetImage;
    // Where the clip's sound goes; none plays the clip silently by the frame clock.
    WeakRef<AudioSource> targetAudioSource;

    Event<VideoPlayer*> prepareCompleted;
    Event<VideoPlayer*> loopPointReached;
    Event<VideoPlayer*, const std::string&> errorReceived;

    // Changing the clip stops the player.
    void SetClip(std::optional<VideoClip> value);
    // Stops and lets go of the clip at once, its decoder ending on a thread of its own: joining
    // a decoder's threads and freeing its pictures costs a frame several milliseconds, which one in
    // the middle of a gesture cannot spare. The clip's file is closed a little later.
    void LetGoOfClip();
    const std::optional<VideoClip>& Clip() const { return clip; }

    void Prepare();
    void Play();
    void Pause();
    void Stop();

    bool IsPrepared() const { return prepared; }
    bool IsPlaying() const { return playing; }
    double Time() const { return time; }
    void SetTime(double seconds);
    // The clip's length in seconds (stated by the clip, or else found from its tracks); 0 until
    // prepared.
    double Length() const { return info.length; }
    int Width() const { return info.width; }
    int Height() const { return info.height; }

    void Update() override;
    // Without a clip there is nothing to read or show.
    bool IsAtRest() const override { return !decoder; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    VideoImage* Image();
    bool UsesAudioClock() const;
    void ReadReports();
    void Advance();
    // Counts a frame of waiting for the first picture; true once it has lasted too long.
    bool NoPictureForTooLong(double step);
    void ShowDueFrame();
    void CheckEnd();
    void StartSoundWhenDue();
    void StopSound();
    void Fail(const std::string& message);
    void OnApplicationPause(bool paused);

    std::optional<VideoClip> clip;
    std::unique_ptr<VideoDecoder> decoder;
    std::shared_ptr<AudioStream> sound;  // the stream the decoder writes, while the clip has sound
    WeakRef<AudioSource> soundTarget;    // the source the stream plays on
    VideoInfo info;
    double time = 0;
    std::optional<double> pendingSeek;  // asked for before preparation completed
    bool prepared = false;
    bool playing = false;
    bool playWhenPrepared = false;
    bool preparedEventDue = false;
    bool ended = false;  // the end of this playthrough was reported
    bool failed = false;
    bool frameShownSinceSeek = false;
    bool clockRunning = false;  // false from preparing or a seek until enough is decoded
    bool soundOn = false;       // the stream plays on the audio source
    double secondsWithoutPicture = 0;  // played since preparing or a seek with nothing shown
    // When that wait began on the wall clock: a decoder starved by a busy machine is not a damaged
    // clip, so the wait must be long on both clocks (the fixed step runs frames faster than real time).
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
    bool playOnReturn = false;  // playing, or asked to play, when the application left the foreground
    HandlerId pauseHandler = 0;
};

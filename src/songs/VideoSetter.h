#pragma once
// The catalogue's song player: loads a song's clip from its bundle, switches between the catalogue
// and the player, replays, and with the autoplay toggle on picks the next visible song when a song
// starts, fetches it while this one plays and plays it when this one ends. Lives on the object that
// carries the video player and its image; the controls are found beside it.

#include "engine/assets/VideoClip.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Task.h"
#include "songs/AutoplaySongs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bundle;
class Canvas;
class Toggle;
class VideoController;
class VideoImage;
class VideoPlayer;

class VideoSetter : public Component {
public:
    struct PlayRequest {
        std::string fileName;
        std::string showingName;
    };

    // Scene settings. `autoplaySongs` is not owned; the catalogue that provides it lives in the same
    // scene as the player and goes with it.
    WeakRef<Toggle> autoPlayToggle;
    WeakRef<Canvas> mainMenuCanvs;
    // Deactivated while the player covers the screen (the objects keep their own active flags).
    WeakRef<SceneObject> coveredWhilePlaying;
    AutoplaySongs* autoplaySongs = nullptr;
    // Asked before any song starts (a tap, a replay or autoplay): false keeps the player closed,
    // and a song that ends then closes the player instead of going on. Unset, songs always play.
    std::function<bool()> mayStartSong;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    void SetVideoAndPlay(const std::string& fileName, const std::string& showingName);
    // A song's clip prepared ahead, out of sight: opened and its first picture decoded while the
    // press on its card lasts, or after a tap while its stored bundle is opened and its version
    // check still reads. It shows when SetVideoAndPlay asks for it from the same bundle, loaded
    // (so checked); a press that ends without a tap, or a copy that fails the check, lets it go.
    // Nothing happens while a song is shown or when there is no such bundle.
    void PrepareOnPress(const std::string& fileName);
    void PressEnded(const std::string& fileName);
    void PrepareWhileChecked(const std::string& fileName);
    void SwitchVideo(bool isOn, bool animateUI);
    Task Replay();
    void SetNextThumbnailAndDownloadIfNotLoaded(const std::string& fileName);
    void OnLoopPointReached(VideoPlayer* player);
    // The song ends now as at its last frame (autoplay goes on, if it may).
    void EndSong();
    // Fades the playing song out over `seconds`, then ends it; a song already fading goes on.
    void FadeOutAndEnd(float seconds);

    // The player covers the screen with a song (playing or paused).
    bool IsShowingSong() const;
    bool IsPlaying() const;
    // The clip's length in seconds; 0 when not known or no clip is held.
    double SongLength() const;

    // The player holds this song's clip (preparing, showing or stopped on it): its decoder may read
    // the song's stored file.
    bool HoldsSong(const std::string& fileName) const;
    // Closes the player and lets go of its clip, so the song's stored file can go.
    void ReleaseSong();

    // Every play request so far, oldest first (taps and autoplay; shown in the automation dump).
    const std::vector<PlayRequest>& Requests() const { return requests; }
    // The song chosen to follow, if any yet in this run.
    const std::optional<AutoplaySong>& NextSong() const { return nextThumbnail; }

private:
    bool IsAutoPlayOn() const;
    bool MayStartSong() const;
    void OnPrepareCompleted(VideoPlayer* player);
    // Prepares the song's clip from `bundle` without showing it; false when nothing was started.
    bool StartAhead(const std::string& fileName, const std::shared_ptr<Bundle>& bundle);
    // The clip prepared ahead is the one asked for, from the bundle loaded now (so checked).
    bool PreparedAhead(const std::string& fileName, const VideoClip& clip) const;
    void DropPreparedAhead();
    Task LetGoUnlessClaimed(std::uint64_t request);
    void OnErrorReceived(VideoPlayer* player, const std::string& message);
    // The song after `fileName` among the visible ones (wrapping to the first), or none when none
    // is visible.
    std::optional<AutoplaySong> ChooseNext(const std::string& fileName);

    WeakRef<Canvas> playerCanvas;
    WeakRef<VideoPlayer> videoPlayer;
    WeakRef<VideoImage> videoImage;
    WeakRef<VideoController> controller;
    std::optional<AutoplaySong> nextThumbnail;
    std::vector<AutoplaySong> thumbnailsToAutoPlay;
    // The request whose preparation runs (the latest), and the song shown since it completed.
    std::string preparingFileName, preparingShowingName;
    std::string playingFileName;
    // The song prepared ahead (on a press, or while its bundle is checked) and the bundle it came from.
    std::string aheadFileName;
    std::weak_ptr<Bundle> aheadBundle;
    std::uint64_t aheadRequest = 0;
    bool aheadPressed = false;  // the press on its card lasts
    bool aheadWanted = false;   // a tap waits for its bundle's check
    std::vector<PlayRequest> requests;
    int refusedRequests = 0;  // asked while no song might start
};

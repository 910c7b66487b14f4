#include "songs/VideoSetter.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/Resources.h"
#include "engine/assets/Bundle.h"
#include "engine/core/Log.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Toggle.h"
#include "songs/VideoController.h"
#include "songs/VideoFader.h"

#include <algorithm>

namespace {
// A clip is identified by where its bytes lie, file, offset and size, so loading it a second time
// still compares equal.
bool SameClip(const std::optional<VideoClip>& held, const VideoClip& clip) {
    return held && held->filePath == clip.filePath && held->offset == clip.offset && held->size == clip.size;
}
}  // namespace

void VideoSetter::OnCreate() {
    playerCanvas = GetComponentInParent<Canvas>();
    videoPlayer = GetComponent<VideoPlayer>();
    videoImage = GetComponent<VideoImage>();
    if (SceneObject* parent = Object().Parent()) controller = parent->GetComponentInChildren<VideoController>(IncludeInactive::Yes);
}

void VideoSetter::OnStart() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) {
        Log::Error("VideoSetter has no video player on {}", Object().name);
        return;
    }
    AudioSource* source = GetComponent<AudioSource>();
    if (!source) {
        source = &Object().AddComponent<AudioSource>();
        source->playOnAwake = false;
    }
    player->targetAudioSource = source;
    // Begins with the catalogue shown and the player stopped, whatever the scene had enabled.
    SwitchVideo(false, false);
    player->loopPointReached.Add(this, &VideoSetter::OnLoopPointReached);
    player->errorReceived.Add(this, &VideoSetter::OnErrorReceived);
}

void VideoSetter::OnDestroy() {
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->loopPointReached.Remove(this, &VideoSetter::OnLoopPointReached);
        // A preparation may still be running, so its handler has to go as well as the two added in
        // OnStart.
        player->prepareCompleted.Remove(this, &VideoSetter::OnPrepareCompleted);
        player->errorReceived.Remove(this, &VideoSetter::OnErrorReceived);
    }
}

bool VideoSetter::IsAutoPlayOn() const { return autoPlayToggle && autoPlayToggle->IsOn(); }

bool VideoSetter::MayStartSong() const { return !mayStartSong || mayStartSong(); }

void VideoSetter::SetVideoAndPlay(const std::string& fileName, const std::string& showingName) {
    if (!MayStartSong()) {
        Log::Info("no song starts now: {}", fileName);
        ++refusedRequests;
        return;
    }
    if (VideoFader* fader = GetComponent<VideoFader>()) fader->CancelFadeOut();
    requests.push_back({fileName, showingName});
    VideoPlayer* player = videoPlayer.Get();
    const std::optional<VideoClip> clip = Resources::Load<VideoClip>(fileName + "/" + fileName);
    if (!clip || !player) {
        Log::Warning("VideoClip is null.");
        return;
    }
    if (PreparedAhead(fileName, *clip)) {
        // Checked and loaded now: shown at once when its preparation has completed meanwhile.
        aheadFileName.clear();
        preparingFileName = fileName;
        preparingShowingName = showingName;
        player->prepareCompleted.Remove(this, &VideoSetter::OnPrepareCompleted);
        if (player->IsPrepared()) return OnPrepareCompleted(player);
        player->prepareCompleted.Add(this, &VideoSetter::OnPrepareCompleted);
        return;
    }
    aheadFileName.clear();
    if (SameClip(player->Clip(), *clip) && IsAutoPlayOn()) {
        Log::Info("Replay this video : {}", fileName);
        StartTask(Replay());
        return;
    }
    preparingFileName = fileName;
    preparingShowingName = showingName;
    player->SetClip(clip);
    // One handler for the latest request: an earlier request's steps never run.
    player->prepareCompleted.Remove(this, &VideoSetter::OnPrepareCompleted);
    player->prepareCompleted.Add(this, &VideoSetter::OnPrepareCompleted);
    player->Prepare();
}

void VideoSetter::PrepareOnPress(const std::string& fileName) {
    std::shared_ptr<Bundle> bundle = AssetbundleManager::GetAssetBundle(fileName);
    if (!bundle) bundle = AssetbundleManager::BundleBeingChecked(fileName);
    if (!StartAhead(fileName, bundle)) return;
    aheadPressed = true;
}

void VideoSetter::PressEnded(const std::string& fileName) {
    if (aheadFileName == fileName) aheadPressed = false;
}

void VideoSetter::PrepareWhileChecked(const std::string& fileName) {
    if (!StartAhead(fileName, AssetbundleManager::BundleBeingChecked(fileName))) return;
    aheadWanted = true;
}

bool VideoSetter::StartAhead(const std::string& fileName, const std::shared_ptr<Bundle>& bundle) {
    VideoPlayer* player = videoPlayer.Get();
    if (!player || !bundle || IsShowingSong() || !MayStartSong()) return false;
    if (aheadFileName == fileName && aheadBundle.lock() == bundle) return true;  // pressed, then tapped
    auto clip = bundle->LoadVideoClip(fileName);
    if (!clip) return false;  // the request that plays it reports it
    // No handler: nothing shows before a tap asks for it from a checked bundle.
    player->prepareCompleted.Remove(this, &VideoSetter::OnPrepareCompleted);
    preparingFileName.clear();
    playingFileName.clear();
    player->SetClip(clip.Value());
    player->Prepare();
    aheadFileName = fileName;
    aheadBundle = bundle;
    aheadPressed = aheadWanted = false;
    StartTask(LetGoUnlessClaimed(++aheadRequest));
    return true;
}

bool VideoSetter::PreparedAhead(const std::string& fileName, const VideoClip& clip) const {
    const VideoPlayer* player = videoPlayer.Get();
    if (aheadFileName.empty() || aheadFileName != fileName || !player || !SameClip(player->Clip(), clip)) return false;
    const std::shared_ptr<Bundle> checked = aheadBundle.lock();
    return checked && AssetbundleManager::GetAssetBundle(fileName) == checked;
}

void VideoSetter::DropPreparedAhead() {
    aheadFileName.clear();
    aheadBundle.reset();
    // Often in the frame a drag begins: the decoder ends beside the frame, then closes the file.
    if (VideoPlayer* player = videoPlayer.Get(); player && !IsShowingSong()) player->LetGoOfClip();
}

// A press that ends without a tap (a drag, a release elsewhere) lets the clip go in that frame's
// tasks, after the release's click. A tap that waits for the check is told in the frame the
// bundle is loaded (the queue tells its waiters at once). Unclaimed by then (its copy failed the
// check, or nobody waits for it any more), the clip goes, so no decoder reads on from a file that
// may be gone.
Task VideoSetter::LetGoUnlessClaimed(std::uint64_t request) {
    const std::string fileName = aheadFileName;
    auto claimed = [this, request] { return aheadFileName.empty() || aheadRequest != request; };
    co_await Until([&] {
        if (claimed() || aheadPressed) return claimed();
        return !aheadWanted || AssetbundleManager::BundleBeingChecked(fileName) == nullptr;
    });
    if (!claimed()) DropPreparedAhead();
}

void VideoSetter::OnPrepareCompleted(VideoPlayer*) {
    SwitchVideo(true, false);
    if (VideoFader* fader = GetComponent<VideoFader>()) fader->FadeNow();
    if (controller) controller->SetTitle(preparingShowingName);
    playingFileName = preparingFileName;
    Log::Info("Player video : {}", playingFileName);
    if (IsAutoPlayOn()) SetNextThumbnailAndDownloadIfNotLoaded(playingFileName);
}

// A clip that breaks off once shown ends like a clip played out without autoplay, so the child is
// never left before a still picture; one that cannot be opened leaves the catalogue as it was.
void VideoSetter::OnErrorReceived(VideoPlayer*, const std::string& message) {
    Log::Error("Video Playback Error: {}", message);
    if (playerCanvas && playerCanvas->IsEnabled()) SwitchVideo(false, true);
}

void VideoSetter::SwitchVideo(bool isOn, bool animateUI) {
    if (videoImage) videoImage->SetEnabled(isOn);
    if (playerCanvas) playerCanvas->SetEnabled(isOn);
    if (mainMenuCanvs) mainMenuCanvs->SetEnabled(!isOn);
    if (SceneObject* covered = coveredWhilePlaying.Get(); covered && covered->IsActiveSelf() == isOn) covered->SetActive(!isOn);
    if (animateUI && controller) controller->AnimateUI(isOn);
    if (controller) controller->BindBackKey(isOn);
    if (VideoPlayer* player = videoPlayer.Get()) {
        if (isOn) {
            player->Play();
        } else {
            player->Stop();  // also back to time 0
            if (controller) controller->Reset();
        }
    }
    if (controller) controller->RetrievePlayerUI();
}

bool VideoSetter::HoldsSong(const std::string& fileName) const {
    const VideoPlayer* player = videoPlayer.Get();
    if (!player || !player->Clip() || fileName.empty()) return false;
    return playingFileName == fileName || preparingFileName == fileName || aheadFileName == fileName;
}

void VideoSetter::ReleaseSong() {
    if (playerCanvas && playerCanvas->IsEnabled()) SwitchVideo(false, false);
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->prepareCompleted.Remove(this, &VideoSetter::OnPrepareCompleted);
        player->SetClip(std::nullopt);  // stops its decoder, which closes the file
    }
    playingFileName.clear();
    preparingFileName.clear();
    aheadFileName.clear();
    aheadBundle.reset();
}

// Stopping returns the clip to time 0, and playing resumes after the end of the frame. No
// preparation completes here, so the title, the playing name and the chosen next song stay as they
// were.
Task VideoSetter::Replay() {
    SwitchVideo(false, false);
    co_await EndOfFrame();
    SwitchVideo(true, false);
}

std::optional<AutoplaySong> VideoSetter::ChooseNext(const std::string& fileName) {
    // Asked for anew at each choice, so a changed filter counts from the next choice on.
    thumbnailsToAutoPlay = autoplaySongs ? autoplaySongs->VisibleSongs() : std::vector<AutoplaySong>{};
    if (thumbnailsToAutoPlay.empty()) return std::nullopt;
    // With A, B and C visible, A is followed by B, C by A, and a hidden D by A. The increment runs
    // only when the song was found, so the end iterator is never advanced.
    auto found = std::find_if(thumbnailsToAutoPlay.begin(), thumbnailsToAutoPlay.end(),
                              [&](const AutoplaySong& song) { return song.fileName == fileName; });
    // Past the last one, or not shown at all: the first visible song.
    if (found == thumbnailsToAutoPlay.end() || ++found == thumbnailsToAutoPlay.end()) found = thumbnailsToAutoPlay.begin();
    return *found;
}

void VideoSetter::SetNextThumbnailAndDownloadIfNotLoaded(const std::string& fileName) {
    nextThumbnail = ChooseNext(fileName);
    if (!nextThumbnail) {
        Log::Error("nextThumbnail is null");
        return;
    }
    Log::Info("Next thumbnail to autoplay : {}", nextThumbnail->fileName);
    if (!nextThumbnail->isDownloaded && autoplaySongs) {
        Log::Info("Next thumbnail to download : {}", nextThumbnail->fileName);
        autoplaySongs->Download(nextThumbnail->fileName);
    }
}

void VideoSetter::EndSong() { OnLoopPointReached(videoPlayer.Get()); }

void VideoSetter::FadeOutAndEnd(float seconds) {
    VideoFader* fader = GetComponent<VideoFader>();
    if (!fader) return EndSong();
    fader->FadeOutAndEnd(seconds);
}

bool VideoSetter::IsShowingSong() const { return playerCanvas && playerCanvas->IsEnabled(); }

bool VideoSetter::IsPlaying() const {
    const VideoPlayer* player = videoPlayer.Get();
    return IsShowingSong() && player && player->IsPlaying();
}

double VideoSetter::SongLength() const {
    const VideoPlayer* player = videoPlayer.Get();
    return player && player->Clip() ? player->Length() : 0;
}

void VideoSetter::OnLoopPointReached(VideoPlayer*) {
    if (IsAutoPlayOn() && MayStartSong()) {
        // Autoplay switched on during the first song of the run: choose now, without fetching,
        // since a song that is not loaded yet closes the player anyway.
        if (!nextThumbnail) nextThumbnail = ChooseNext(playingFileName);
        if (nextThumbnail && AssetbundleManager::IsLoadedBundle(nextThumbnail->fileName)) {
            Log::Info("Play Next thumbnail : {}", nextThumbnail->fileName);
            const AutoplaySong next = *nextThumbnail;
            SetVideoAndPlay(next.fileName, next.name);
        } else if (Toggle* toggle = autoPlayToggle.Get()) {
            toggle->SetIsOn(false);
        }
    }
    if (!IsAutoPlayOn() || !MayStartSong()) SwitchVideo(false, true);
}

void VideoSetter::Describe(nlohmann::ordered_json& out) const {
    out["requests"] = requests.size();
    if (!requests.empty()) out["lastFileName"] = requests.back().fileName;
    out["playing"] = playingFileName;
    out["nextThumbnail"] = nextThumbnail ? nextThumbnail->fileName : std::string();
    out["refused"] = refusedRequests;
}

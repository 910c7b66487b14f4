#pragma once
// The hashtag toggles of the catalogue: "All" and one per category text (the whole text, neither
// split nor trimmed). Several categories together show the union of their songs, newest first;
// "All" excludes the others, and selecting every category switches to "All".

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"

#include <string>
#include <utility>
#include <vector>

class SceneObject;
class ThumbnailFactory;
class Toggle;
class SongCard;

class HashtagManager : public Component {
public:
    static constexpr const char* hashtagAll = "All";
    // Raised once the hashtag toggles are wired.
    static inline Event<> OnLoaded;

    // Scene settings: the parent of one object per hashtag, named exactly like it, with a toggle.
    WeakRef<SceneObject> activatedTransform;
    WeakRef<ThumbnailFactory> thumbnailFactory;

    const std::vector<std::string>& Hashtags() const { return hashtags; }
    Toggle* AllToggle() const { return allToggle.Get(); }
    Toggle* ToggleOf(const std::string& hashtag) const;

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    void LoadAndInstantiateHashtags();
    void ShowThumbnailObjectsInThisHashTag(const std::string& hashTag, bool selected);
    void SwitchToggles();

private:
    void InitializeThumbnailsPerHashtag();
    void InitializeHashtags();
    void InitializeTogglesPerHashtag();
    SceneObject* HashtagObject(const std::string& hashtag) const;

    // Insertion order kept: "All" first, then categories in order of their first thumbnail.
    std::vector<std::pair<std::string, std::vector<SongCard*>>> thumbnailsPerHashtag;
    std::vector<std::string> hashtags;
    std::vector<std::pair<std::string, WeakRef<Toggle>>> togglesPerHashtag;
    WeakRef<Toggle> allToggle;
    std::vector<WeakRef<Toggle>> togglesExceptAll;
};

#pragma once
// The newest filter: the `numberOfSongs` songs with the latest release dates. Their thumbnails carry
// the new-song badge in every view, set once when the thumbnails are built.

#include "songs/CategoryToggle.h"

class NewestToggle : public CategoryToggle {
public:
    int numberOfSongs = 12;  // scene setting
    void Initialize() override;
    Selection Query() const;
};

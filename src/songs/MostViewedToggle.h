#pragma once
// The most-viewed filter: the `numberOfSongs` songs with the highest view counts (equal counts keep
// table order).

#include "songs/CategoryToggle.h"

class MostViewedToggle : public CategoryToggle {
public:
    int numberOfSongs = 12;  // scene setting
    void Initialize() override;
    Selection Query() const;
};

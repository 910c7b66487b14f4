#pragma once
// The customize filter: every song with a `customize` text, newest first, labelled with the text of
// the newest of them. With no such song the filter shows an empty row and its label stays as built.

#include "engine/core/LifeToken.h"
#include "songs/CategoryToggle.h"

class Text;

class CustomizeToggle : public CategoryToggle {
public:
    Text* Title() const { return title.Get(); }
    void OnCreate() override;
    void Initialize() override;
    Selection Query() const;

private:
    WeakRef<Text> title;
};

#pragma once
// A one-line progress bar on standard error, drawn only when that is a terminal (logs and pipes
// stay clean).

#include <cstddef>
#include <string>
#include <string_view>

class ProgressBar {
public:
    ProgressBar(std::string label, std::size_t total);
    ~ProgressBar();
    void Step(std::string_view item = {});
    void Finish();

private:
    void Draw(std::string_view item) const;
    std::string label;
    std::size_t total;
    std::size_t done = 0;
    bool enabled;
    bool finished = false;
};

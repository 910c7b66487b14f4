/*
 * Redraws a single terminal line in place as steps arrive, and ends it with one newline when the
 * bar is finished or destroyed, whichever comes first.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cstdio>

ProgressBar::ProgressBar(std::string label_, std::size_t total_)
    : label(std::move(label_)), total(total_), enabled(::isatty(STDERR_FILENO) == 1 && total_ > 0) {
    Draw({});
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Step(std::string_view item) {
    if (done < total) ++done;
    Draw(item);
}

void ProgressBar::Finish() {
    if (finished) return;
    finished = true;
    if (enabled) std::fputs("\n", stderr);
}

void ProgressBar::Draw(std::string_view item) const {
    if (!enabled) return;
    constexpr std::size_t width = 30;
    // Integer division rounds down: 1 of 4 done gives 30 * 1 / 4 = 7 marks. A zero total never
    // gets here, because it leaves enabled false.
    std::size_t filled = width * done / total;
    std::string bar(filled, '#');
    bar.resize(width, '.');
    std::string shown(item.substr(0, 30));
    std::fprintf(stderr, "\r\033[K%-12s [%s] %zu/%zu %s", label.c_str(), bar.c_str(), done, total, shown.c_str());
    std::fflush(stderr);
}

#pragma once
// Starts an outside program from an argument vector (never through a shell) and lets it run on
// its own: the child is reaped by a small thread so the frame loop never waits for it.

#include "engine/core/Result.h"

#include <string>
#include <vector>

class DetachedProcess {
public:
    // arguments[0] is the program, looked up in PATH unless it holds a "/".
    static Status Start(const std::vector<std::string>& arguments);
};

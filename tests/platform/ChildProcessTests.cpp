/*
 * Runs real processes to check how lines are read from a child, how Stop or the loss of its owner
 * ends it, and what a failed start gives.
 */
#include "engine/platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

using namespace std::chrono_literals;

TEST(ChildProcessTests, ReadsTheChildsLinesAndStopsItWhenItGoes) {
    // exec turns the shell itself into sleep, so Id() names the very process that would linger.
    auto child = ChildProcess::Start({"sh", "-c", "echo first; echo 'second line'; exec sleep 30"});
    ASSERT_TRUE(child) << child.Error();
    EXPECT_EQ(child.Value()->ReadLine(5s).Value(), "first");
    EXPECT_EQ(child.Value()->ReadLine(5s).Value(), "second line");
    EXPECT_FALSE(child.Value()->ReadLine(50ms)) << "no third line comes";
    const int pid = child.Value()->Id();
    EXPECT_TRUE(child.Value()->IsRunning());
    child.Value().reset();
    // Signal 0 only asks whether the pid exists, and a zombie still counts, so the child must be
    // reaped too.
    EXPECT_NE(::kill(pid, 0), 0) << "the child outlived its owner";
}

TEST(ChildProcessTests, AChildThatIgnoresTheRequestToEndIsKilled) {
    auto child = ChildProcess::Start({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
    ASSERT_TRUE(child) << child.Error();
    // Without this wait TERM could arrive before the trap is set.
    ASSERT_TRUE(child.Value()->ReadLine(5s));
    child.Value()->Stop(100ms);
    EXPECT_FALSE(child.Value()->IsRunning());
}

TEST(ChildProcessTests, AProgramThatCannotStartIsAFailure) {
    EXPECT_FALSE(ChildProcess::Start({"/nonexistent/songs-devserver"}));
    EXPECT_FALSE(ChildProcess::Start({}));
    auto ended = ChildProcess::Start({"true"});
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended.Value()->ReadLine(5s)) << "an ended child's output closes";
}

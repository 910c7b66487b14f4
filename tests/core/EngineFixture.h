#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

// Every test starts from an empty engine with a fixed 1/60 s step.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
    }
    void TearDown() override { Engine::Reset(); }
};

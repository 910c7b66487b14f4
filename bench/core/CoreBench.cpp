// Frame cost of the engine's update pass and task resumption.
//   UpdatePass/10000       one frame of 10,000 idle objects with an update step each
//   PlainVirtualLoop/10000 a plain loop of virtual calls over the same components (the
//                          yardstick: the update pass should stay within 1.5x of it)
//   TasksNextFrame/100000  one frame resuming 100,000 tasks that wait for the next frame

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
class Idle : public Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

void UpdatePass(benchmark::State& state) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    for (int i = 0; i < state.range(0); ++i) SceneObject::Create("o").AddComponent<Idle>();
    Engine::RunFrame();  // starts
    for (auto _ : state) Engine::RunFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
}

void PlainVirtualLoop(benchmark::State& state) {
    Engine::Reset();
    std::vector<Component*> objects;
    for (int i = 0; i < state.range(0); ++i) objects.push_back(&SceneObject::Create("o").AddComponent<Idle>());
    for (auto _ : state) {
        for (Component* object : objects) object->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
}

class Owner : public Component {};

Task WaitForever(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}

void TasksNextFrame(benchmark::State& state) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto& owner = SceneObject::Create("owner").AddComponent<Owner>();
    int counter = 0;
    for (int i = 0; i < state.range(0); ++i) owner.StartTask(WaitForever(counter));
    for (auto _ : state) Engine::RunFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
}
}  // namespace

BENCHMARK(UpdatePass)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainVirtualLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TasksNextFrame)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

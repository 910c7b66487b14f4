#include "EngineFixture.h"

#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"

#include <string>
#include <vector>

namespace {
struct Listener {
    std::vector<std::string>* out;
    std::string tag;
    void On(const std::string& value) { out->push_back(tag + value); }
};
}  // namespace

TEST(EventTest, HandlerIdentityOrderAndSnapshot) {
    std::vector<std::string> out;
    Listener a{&out, "a"}, b{&out, "b"};
    Event<const std::string&> event;
    event.Raise("nothing");  // an empty event can always be raised
    event.Add(&a, &Listener::On);
    event.Add(&b, &Listener::On);
    event.Add(&a, &Listener::On);  // added twice: called twice
    event.Raise("1");
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "b1", "a1"}));

    out.clear();
    EXPECT_TRUE(event.Remove(&a, &Listener::On));  // removes the most recent match
    event.Raise("2");
    EXPECT_EQ(out, (std::vector<std::string>{"a2", "b2"}));
    EXPECT_FALSE(event.Remove(&b, &Listener::On) && event.Remove(&b, &Listener::On));

    // A raise runs on the handlers as they were when it began: one removed meanwhile is still
    // called, one added meanwhile is not, and the handlers after them keep their turn.
    out.clear();
    Event<> chain;
    HandlerId second = 0;
    chain.Add([&] {
        out.push_back("first");
        if (chain.Remove(second)) chain.Add([&] { out.push_back("added"); });
    });
    second = chain.Add([&] { out.push_back("second"); });
    chain.Add([&] { out.push_back("third"); });
    chain.Raise();
    EXPECT_EQ(out, (std::vector<std::string>{"first", "second", "third"})) << "a raise runs on a snapshot";
    out.clear();
    chain.Raise();
    EXPECT_EQ(out, (std::vector<std::string>{"first", "third", "added"}));
}

TEST(EventTest, ConnectionDisconnectsAtScopeEnd) {
    Event<int> event;
    int total = 0;
    {
        Connection connection = Connect(event, [&](int v) { total += v; });
        event.Raise(2);
    }
    event.Raise(5);
    EXPECT_EQ(total, 2);
}

using InputTest = EngineTest;

TEST_F(InputTest, KeysWentDownAndReleasedThisFrame) {
    Input::PressKey(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "takes effect with the next frame";
    Engine::RunFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Engine::RunFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::ReleaseKey(KeyCode::Escape);
    Engine::RunFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST(RandomTest, RangeStaysInBoundsAndCountsDraws) {
    Random::Seed(7);
    for (int i = 0; i < 1000; ++i) {
        const int v = Random::Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
    }
    EXPECT_EQ(Random::DrawCount(), 1000u);
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::DrawCount(), 1000u) << "an empty range draws nothing";
}

TEST(RandomTest, QueuedNumbersAnswerInOrderUntilOneDoesNotFit) {
    Random::Seed(7);
    const int first = Random::Range(0, 5);
    const int second = Random::Range(0, 5);

    Random::Seed(7);
    Random::QueueDraws({4, 0, 15, 3});
    EXPECT_EQ(Random::Range(0, 5), 4);
    EXPECT_EQ(Random::Range(0, 1), 0);
    EXPECT_EQ(Random::DrawCount(), 2u) << "a queued answer counts as a draw";
    // 15 does not fit [0, 5): the rest of the queue goes and the generator answers, untouched by
    // the queued answers before.
    EXPECT_EQ(Random::Range(0, 5), first);
    EXPECT_EQ(Random::Range(0, 5), second);

    Random::QueueDraws({3});
    Random::Seed(7);
    EXPECT_EQ(Random::Range(0, 5), first) << "seeding drops what was queued";
}

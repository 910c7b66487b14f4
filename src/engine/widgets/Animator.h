#pragma once
// A small state machine on one layer, driven by named bool parameters. Each state has a length in
// seconds and, optionally, a function that shows the state at a normalized time (0 at its start,
// 1 after one length; a looping state wraps). A transition from a state (or from any state) to
// another starts when all its conditions hold and lasts `duration` seconds, during which both
// states advance and are shown (the destination last); then the destination becomes current.

#include "engine/core/Component.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct AnimatorState {
    std::string name;
    float length = 1;
    bool loop = false;
    std::function<void(float normalizedTime)> sample;
};

struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};

struct AnimatorTransition {
    std::string from;  // empty: from any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.25f;  // seconds
};

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;
    bool IsName(const std::string& state) const { return name == state; }
};

class Animator : public Component {
public:
    std::vector<AnimatorState> states;  // the first is the default
    std::vector<AnimatorTransition> transitions;
    std::map<std::string, bool> parameters;
    float speed = 1;

    // Unknown names are reported and ignored, so a misspelt parameter shows in the log.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // Jumps to a state at once (no transition).
    void Play(const std::string& state, float normalizedTime = 0);

    // Only layer 0 exists; other layers answer an empty state.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    void OnEnable() override;
    void Update() override;
    // Showing a state that no longer changes (one without a picture to show, or a state that
    // does not loop, played to its end), not in a transition, and no transition ready to start.
    bool IsAtRest() const override;
    void Describe(nlohmann::ordered_json& out) const override;

    // Advances by `seconds` (Update does this with the frame time).
    void Advance(float seconds);

private:
    struct Playing {
        std::size_t state = 0;
        float time = 0;  // seconds into the state
    };
    const AnimatorState* StateNamed(const std::string& name, std::size_t* index = nullptr) const;
    AnimatorStateInfo Info(const Playing& playing) const;
    void Sample();
    void StartTransitions();

    std::optional<Playing> current;
    std::optional<Playing> next;
    float transitionTime = 0;
    float transitionDuration = 0;
};

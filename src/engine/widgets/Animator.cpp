/*
 * Keeps one playing state, and a second while a transition runs, each as an index into states plus
 * the seconds played. Advance adds time, ends a transition whose duration has passed, looks for a
 * new one when none runs, and lets Sample hand normalized times to the states' functions. OnEnable
 * and Play set the starting point. Because indexes are stored, states must keep its entries and
 * their order while something plays.
 */
#include "engine/widgets/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <cmath>

const AnimatorState* Animator::StateNamed(const std::string& name, std::size_t* index) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) {
            if (index) *index = i;
            return &states[i];
        }
    return nullptr;
}

void Animator::SetBool(const std::string& name, bool value) {
    auto it = parameters.find(name);
    if (it == parameters.end()) {
        Log::Warning("animator {}: no parameter {}", Object().name, name);
        return;
    }
    it->second = value;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
}

// normalizedTime counts lengths, so 0.5 in a 2 second state starts at 1 second. A running
// transition is dropped, and conditions are next checked in Advance.
void Animator::Play(const std::string& state, float normalizedTime) {
    std::size_t index = 0;
    const AnimatorState* found = StateNamed(state, &index);
    if (!found) {
        Log::Warning("animator {}: no state {}", Object().name, state);
        return;
    }
    current = Playing{index, normalizedTime * found->length};
    next.reset();
    Sample();
}

// The normalized time is neither wrapped nor capped here: 5 seconds into a 2 second state gives
// 2.5, looping or not. A length of 0 gives 1 instead of a division by zero.
AnimatorStateInfo Animator::Info(const Playing& playing) const {
    const AnimatorState& state = states[playing.state];
    return AnimatorStateInfo{state.name, state.length > 0 ? playing.time / state.length : 1.0f, state.length};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer != 0 || !current) return {};
    return Info(*current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer != 0 || !next) return {};
    return Info(*next);
}

bool Animator::IsInTransition(int layer) const { return layer == 0 && next.has_value(); }

void Animator::OnEnable() {
    if (!current && !states.empty()) {
        current = Playing{0, 0};
        // Runs before Sample so that a transition without duration that already holds replaces the
        // first state before it is shown.
        StartTransitions();
        Sample();
    }
}

void Animator::Update() { Advance(Time::DeltaTime() * speed); }

void Animator::Advance(float seconds) {
    // States set after the animator was enabled start here.
    if (!current) OnEnable();
    if (!current) return;
    current->time += seconds;
    if (next) {
        next->time += seconds;
        transitionTime += seconds;
        if (transitionTime >= transitionDuration) {
            // The destination keeps the seconds it gained during the transition, so it goes on
            // without a jump.
            current = next;
            next.reset();
        }
    }
    if (!next) StartTransitions();
    Sample();
}

bool Animator::IsAtRest() const {
    if (!current) return states.empty();
    if (next) return false;
    const AnimatorState& state = states[current->state];
    if (speed != 0 && state.sample && (state.loop || current->time < state.length)) return false;
    const std::string& now = state.name;
    // The same test as in StartTransitions, without starting anything; the two must stay in step,
    // or the animator could report rest with a transition due.
    for (const AnimatorTransition& transition : transitions) {
        if (transition.to == now || (!transition.from.empty() && transition.from != now)) continue;
        bool holds = true;
        for (const AnimatorCondition& condition : transition.conditions) holds = holds && GetBool(condition.parameter) == condition.value;
        if (holds && StateNamed(transition.to)) return false;
    }
    return true;
}

void Animator::StartTransitions() {
    const std::string& now = states[current->state].name;
    // List order is priority: the first transition that holds and names a known state wins, and at
    // most one starts per call.
    for (const AnimatorTransition& transition : transitions) {
        if (transition.to == now || (!transition.from.empty() && transition.from != now)) continue;
        bool holds = true;
        for (const AnimatorCondition& condition : transition.conditions) holds = holds && GetBool(condition.parameter) == condition.value;
        std::size_t to = 0;
        if (!holds || !StateNamed(transition.to, &to)) continue;
        if (transition.duration <= 0) {
            current = Playing{to, 0};
        } else {
            next = Playing{to, 0};
            transitionTime = 0;
            transitionDuration = transition.duration;
        }
        return;
    }
}

void Animator::Sample() {
    auto show = [this](const Playing& playing) {
        const AnimatorState& state = states[playing.state];
        if (!state.sample) return;
        float t = state.length > 0 ? playing.time / state.length : 1.0f;
        // A loop keeps the fraction, so 2.25 shows 0.25; otherwise the time stops at 1, so 1.5
        // shows 1.
        t = state.loop ? t - std::floor(t) : std::min(t, 1.0f);
        state.sample(t);
    };
    if (current) show(*current);
    if (next) show(*next);
}

void Animator::Describe(nlohmann::ordered_json& out) const {
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo(0);
    out["state"] = info.name;
    out["normalizedTime"] = info.normalizedTime;
    out["inTransition"] = IsInTransition(0);
    for (const auto& [name, value] : parameters) out["parameters"][name] = value;
}

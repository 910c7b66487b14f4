#pragma once
// Small helpers shared by every part of the application.

#include "engine/core/Math.h"
#include "engine/core/Random.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

class Transform;

class CommonExtension {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;

    // The localized text of the upper-cased key, with every backslash + "n" made a line break.
    static std::string ToLocalizedText(std::string_view key);
    // The same, or nothing when the table has no text for the key (it answers the key itself or
    // an empty text): for texts that carry a built-in one of their own.
    static std::optional<std::string> FindLocalizedText(std::string_view key);
    // A text written into the program in the five interface languages, for texts that must read
    // well whether or not the text table has them.
    struct BuiltInText {
        std::string_view english, korean, french, spanish, chineseSimplified;
    };
    // The text table's text of the key when it has one, else the built-in text in the interface
    // language (English for a language it does not know).
    static std::string LocalizedOr(std::string_view key, const BuiltInText& builtIn);
    // Where ToLocalizedText finds texts (the localized text table installs itself); an empty
    // function restores the default, which answers the key itself.
    static void SetTextLookup(TextLookup lookup);

    // megabytes × 1048576, saturating at the 64-bit limits instead of overflowing.
    static std::int64_t MegabytesToBytes(std::int64_t megabytes);

    // Shuffles in place with the engine's generator; every permutation is equally likely and a
    // list of fewer than two elements draws no number.
    template <class List>
    static void Shuffle(List& list) {
        ShuffleWith(list, [](int bound) { return Random::Range(0, bound); });
    }

    // The same with a given generator: an object with Next(bound) answering [0, bound), or a
    // standard uniform random bit generator.
    template <class List, class Generator>
    static void Shuffle(List& list, Generator& random) {
        ShuffleWith(list, [&random](int bound) {
            if constexpr (requires { { random.Next(bound) } -> std::convertible_to<int>; }) {
                return static_cast<int>(random.Next(bound));
            } else {
                return std::uniform_int_distribution<int>(0, bound - 1)(random);
            }
        });
    }

    // Local position, local rotation from Euler angles in degrees, and local scale.
    static void ResetTransform(Transform& transform, Vector3 position, Vector3 rotation, Vector3 scale);
    static void ResetTransform(Transform& transform);
    static void CopyLocalTransform(Transform& transform, const Transform& target);
    // World position and rotation from the target, local scale from the target's local scale.
    static void CopyTransform(Transform& transform, const Transform& target);

    template <class List>
    static List& ShuffleAndReturnAsIEnumerable(List& list) {
        Shuffle(list);
        return list;
    }

private:
    template <class List, class Draw>
    static void ShuffleWith(List& list, Draw draw) {
        int n = static_cast<int>(std::size(list));
        while (n > 1) {
            int k = draw(n);
            --n;
            using std::swap;
            swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n)]);
        }
    }
};

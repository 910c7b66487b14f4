/*
 * Implements the text lookup, the megabyte conversion and the transform helpers. Localized texts
 * pass through one replaceable lookup function: ToLocalizedText asks it, FindLocalizedText decides
 * whether the answer counts as a text, and LocalizedOr falls back to built-in wording.
 */
#include "common/CommonExtension.h"

#include "common/TextLanguage.h"
#include "engine/core/Transform.h"

#include <limits>

namespace {
// A function-local static is built on first use, so a table may install itself during static
// initialization of another source file.
CommonExtension::TextLookup& Lookup() {
    static CommonExtension::TextLookup lookup;
    return lookup;
}

std::string UpperCase(std::string_view key) {
    // Keys are ASCII; leaving other bytes alone keeps UTF-8 intact.
    std::string upper(key);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}
}  // namespace

void CommonExtension::SetTextLookup(TextLookup lookup) { Lookup() = std::move(lookup); }

std::optional<std::string> CommonExtension::FindLocalizedText(std::string_view key) {
    std::string text = ToLocalizedText(key);
    // A table text equal to its own upper-cased key counts as missing: key "ok" with the text "OK"
    // gives nothing.
    if (text.empty() || text == UpperCase(key)) return std::nullopt;
    return text;
}

std::string CommonExtension::LocalizedOr(std::string_view key, const BuiltInText& builtIn) {
    if (auto text = FindLocalizedText(key)) return *text;
    switch (TextLanguage::Current()) {
        case TextLanguage::Korean: return std::string(builtIn.korean);
        case TextLanguage::French: return std::string(builtIn.french);
        case TextLanguage::Spanish: return std::string(builtIn.spanish);
        case TextLanguage::ChineseSimplified: return std::string(builtIn.chineseSimplified);
        default: return std::string(builtIn.english);
    }
}

std::string CommonExtension::ToLocalizedText(std::string_view key) {
    std::string upper = UpperCase(key);
    std::string text = Lookup() ? Lookup()(upper) : upper;
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both characters are replaced by one line break; a backslash before any other character,
        // or at the very end, is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result.push_back('\n');
            ++i;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

std::int64_t CommonExtension::MegabytesToBytes(std::int64_t megabytes) {
    constexpr std::int64_t bytesPerMegabyte = 1048576;
    std::int64_t bytes = 0;
    // The factor is positive, so the sign of the input picks the limit: 8796093022208 megabytes
    // would be 2^63 bytes, one past the maximum, and gives the maximum.
    if (__builtin_mul_overflow(megabytes, bytesPerMegabyte, &bytes))
        return megabytes < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return bytes;
}

void CommonExtension::ResetTransform(Transform& transform, Vector3 position, Vector3 rotation, Vector3 scale) {
    transform.localPosition = position;
    transform.SetLocalEulerAngles(rotation);
    transform.localScale = scale;
}

void CommonExtension::ResetTransform(Transform& transform) {
    ResetTransform(transform, Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{1, 1, 1});
}

void CommonExtension::CopyLocalTransform(Transform& transform, const Transform& target) {
    transform.localPosition = target.localPosition;
    transform.localRotation = target.localRotation;
    transform.localScale = target.localScale;
}

// The world setters are used here, so the two transforms may have different parents, unlike in
// CopyLocalTransform, which copies parent-relative values.
void CommonExtension::CopyTransform(Transform& transform, const Transform& target) {
    transform.SetPosition(target.Position());
    transform.SetRotation(target.Rotation());
    transform.localScale = target.localScale;
}

#include "app/ConfigPlayerPrefs.h"

#include "BuildSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/storage/Md5.h"
#include "engine/storage/Preferences.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

bool ConfigPlayerPrefs::chkInit = false;

namespace {
constexpr std::string_view checkSuffix = "_encryption_check";
constexpr std::string_view keySuffix = "_used_key";

std::array<std::string, ConfigPlayerPrefs::SecretKeyCount> secretKeys;

void EnsureInit() {
    if (!ConfigPlayerPrefs::chkInit) ConfigPlayerPrefs::Init();
}

// A failed write leaves the setting reading as its default; the caller has no way to recover.
void Report(const Status& written) {
    if (!written) Log::Warning("setting not stored: {}", written.Error());
}

// The three entries of a setting are written in one transaction: a crash or a failure between
// them would leave a value without its check, which reads as the default.
void Write(CONFIGIDX Idx, std::string_view typeTag, std::string_view valueText, auto writeValue) {
    EnsureInit();
    const std::string key = CONFIGIDXName(Idx);
    const int index = Random::Range(0, ConfigPlayerPrefs::SecretKeyCount);
    const std::string check = ConfigPlayerPrefs::CheckDigest(typeTag, index, valueText);
    Report(Preferences::Instance().WriteTogether([&](Preferences& store) -> Status {
        if (auto written = writeValue(store, key); !written) return written;
        if (auto written = store.SetString(key + std::string(checkSuffix), check); !written) return written;
        return store.SetInt(key + std::string(keySuffix), index);
    }));
}

bool Passes(const std::string& key, std::string_view typeTag, std::string_view valueText) {
    auto& store = Preferences::Instance();
    int index = store.GetInt(key + std::string(keySuffix)).value_or(0);
    auto check = store.GetString(key + std::string(checkSuffix));
    return check && *check == ConfigPlayerPrefs::CheckDigest(typeTag, index, valueText);
}
}  // namespace

void ConfigPlayerPrefs::Init() {
    for (int i = 0; i < SecretKeyCount; ++i) secretKeys[static_cast<std::size_t>(i)] = BuildSettings::PrefsSecretKeys[i];
    chkInit = true;
}

std::string ConfigPlayerPrefs::FloatCheckText(float value) {
    // A float times 1000 needs at most 34 significant bits, so the double product is exact (a float
    // product rounds 0.009f * 1000 up to 9). Adding 0 turns -0 into 0, which has no sign to write.
    return fmt::format("{:.0f}", std::floor(static_cast<double>(value) * 1000.0) + 0.0);
}

std::string ConfigPlayerPrefs::CheckDigest(std::string_view typeTag, int keyIndex, std::string_view valueText) {
    EnsureInit();
    // An index written by someone else may be out of range: no key matches it.
    if (keyIndex < 0 || keyIndex >= SecretKeyCount) return {};
    return Md5::OfText(fmt::format("{}_{}_{}_{}", typeTag, BuildSettings::PrefsPrivateKey,
                                   secretKeys[static_cast<std::size_t>(keyIndex)], valueText));
}

std::string ConfigPlayerPrefs::getString(CONFIGIDX Idx) {
    EnsureInit();
    std::string key = CONFIGIDXName(Idx);
    std::string value = Preferences::Instance().GetString(key).value_or("");
    return Passes(key, "string", value) ? value : std::string();
}

void ConfigPlayerPrefs::setString(CONFIGIDX Idx, std::string_view szValue) {
    Write(Idx, "string", szValue,
          [&](Preferences& store, const std::string& key) { return store.SetString(key, szValue); });
}

std::int32_t ConfigPlayerPrefs::getInt(CONFIGIDX Idx) {
    EnsureInit();
    std::string key = CONFIGIDXName(Idx);
    std::int32_t value = Preferences::Instance().GetInt(key).value_or(0);
    return Passes(key, "int", std::to_string(value)) ? value : 0;
}

void ConfigPlayerPrefs::setInt(CONFIGIDX Idx, std::int32_t nValue) {
    Write(Idx, "int", std::to_string(nValue),
          [&](Preferences& store, const std::string& key) { return store.SetInt(key, nValue); });
}

float ConfigPlayerPrefs::getFloat(CONFIGIDX Idx) {
    EnsureInit();
    std::string key = CONFIGIDXName(Idx);
    float value = Preferences::Instance().GetFloat(key).value_or(0.0f);
    return Passes(key, "float", FloatCheckText(value)) ? value : 0.0f;
}

void ConfigPlayerPrefs::setFloat(CONFIGIDX Idx, float nValue) {
    Write(Idx, "float", FloatCheckText(nValue),
          [&](Preferences& store, const std::string& key) { return store.SetFloat(key, nValue); });
}

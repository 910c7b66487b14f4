#pragma once
// The application's persistent settings with a tamper check. Each setting with key text K is
// three entries of the preferences store: K (the value in the clear), K + "_encryption_check"
// (MD5 of "<type>_<private key>_<secret key>_<value text>") and K + "_used_key" (which of the five
// secret keys, drawn afresh at every write). A value failing its check reads as the default.
// The keys are build settings and must stay the same across versions.

#include "app/CONFIGIDX.h"

#include <cstdint>
#include <string>
#include <string_view>

class ConfigPlayerPrefs {
public:
    static constexpr int SecretKeyCount = 5;
    static bool chkInit;

    static void Init();

    static std::string getString(CONFIGIDX Idx);
    static void setString(CONFIGIDX Idx, std::string_view szValue);
    static std::int32_t getInt(CONFIGIDX Idx);
    static void setInt(CONFIGIDX Idx, std::int32_t nValue);
    static float getFloat(CONFIGIDX Idx);
    static void setFloat(CONFIGIDX Idx, float nValue);

    // The value text a float is checked by: floor(f * 1000), computed exactly, without a fraction.
    static std::string FloatCheckText(float value);
    // The check entry for a value text with the type tag ("string", "int", "float") and key index.
    static std::string CheckDigest(std::string_view typeTag, int keyIndex, std::string_view valueText);
};

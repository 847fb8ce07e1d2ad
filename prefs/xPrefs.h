#pragma once
// The integrity-checked layer over the device's preference store: next to each
// value it stores an MD5 check over the value, its type, a private phrase and
// one of five keys, plus the number of the key used. A value whose check does
// not match (edited by hand, or written around this layer) reads as the
// caller's default.
//
// MD5 over a secret and the value is weaker than an HMAC, but players' stored
// files rely on exactly this format: keep it.

#include <array>
#include <string>
#include <string_view>

class xPrefs {
public:
    xPrefs() = default;

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void SetBool(std::string_view name, bool booleanValue);

    static int GetInt(std::string_view key, int defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static int GetInt(std::string_view key) { return GetInt(key, 0); }
    static float GetFloat(std::string_view key) { return GetFloat(key, 0.0f); }
    static std::string GetString(std::string_view key) { return GetString(key, ""); }
    static bool GetBool(std::string_view name) { return GetInt(name) == 1; }
    static bool GetBool(std::string_view name, bool defaultValue);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    static std::string Md5(std::string_view strToEncrypt);
    static void SaveEncryption(std::string_view key, std::string_view type, std::string_view value);
    static bool CheckEncryption(std::string_view key, std::string_view type, std::string_view value);

    // The value texts that go into the check text.
    static std::string IntValueText(int value);
    static std::string FloatValueText(float value);

    // The companion entries of a value stored under key.
    static std::string CheckKey(std::string_view key);
    static std::string UsedKeyKey(std::string_view key);

private:
    static std::string checkText(std::string_view type, int index, std::string_view value);

    static const std::string_view privateKey;
    static const std::array<std::string_view, 5> keys;
};

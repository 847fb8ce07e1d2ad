#include "prefs/xPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/platform/Md5.h"
#include "engine/platform/PrefStore.h"
#include "prefs/PrefsSecrets.h"

using engine::PrefStore;

// Constant-initialised, so they are set before any other code can run.
constinit const std::string_view xPrefs::privateKey = PrefsSecrets::PrivateKey;
constinit const std::array<std::string_view, 5> xPrefs::keys = {
    PrefsSecrets::Keys[0], PrefsSecrets::Keys[1], PrefsSecrets::Keys[2], PrefsSecrets::Keys[3], PrefsSecrets::Keys[4]};

namespace {

constexpr std::string_view CheckSuffix = "_encryption_check";
constexpr std::string_view UsedKeySuffix = "_used_key";

// A whole number held in a float, as single-precision general format writes it:
// plain digits below 10,000,000, from there seven significant digits (halves
// away from zero, trailing zeros dropped) and a signed exponent of at least two
// digits: 12345678 -> 1.234568E+07, 10000000 -> 1E+07.
std::string singleGeneral(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0.0f) return "0";  // also -0, which is not written with a sign
    std::string sign = v < 0 ? "-" : "";
    double magnitude = std::fabs(double(v));
    char buf[64];
    if (magnitude < 1e7) {
        std::snprintf(buf, sizeof buf, "%.0f", magnitude);
        return sign + buf;
    }
    // The exact decimal digits of the (whole) value, then rounded by hand: the
    // C library rounds halves to even, the format rounds them away from zero.
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    std::string digits = buf;
    int exponent = int(digits.size()) - 1;
    char mantissa[8] = {};
    digits.copy(mantissa, 7);
    if (digits[7] >= '5') {
        int i = 6;
        while (i >= 0 && mantissa[i] == '9') mantissa[i--] = '0';
        if (i >= 0) {
            ++mantissa[i];
        } else {
            mantissa[0] = '1';  // 9999999.5 and up: 1000000 with the next exponent
            ++exponent;
        }
    }
    int length = 7;
    while (length > 1 && mantissa[length - 1] == '0') --length;
    std::string out = sign;
    out.push_back(mantissa[0]);
    if (length > 1) {
        out.push_back('.');
        out.append(mantissa + 1, size_t(length - 1));
    }
    std::snprintf(buf, sizeof buf, "E+%02d", exponent);
    return out + buf;
}

}  // namespace

std::string xPrefs::IntValueText(int value) { return std::to_string(value); }

std::string xPrefs::FloatValueText(float value) {
    // Thousandths in single precision, rounded towards negative infinity.
    float scaled = value * 1000.0f;
    return singleGeneral(std::floor(scaled));
}

std::string xPrefs::CheckKey(std::string_view key) { return std::string(key) + std::string(CheckSuffix); }
std::string xPrefs::UsedKeyKey(std::string_view key) { return std::string(key) + std::string(UsedKeySuffix); }

std::string xPrefs::Md5(std::string_view strToEncrypt) { return engine::Md5Hex(strToEncrypt); }

std::string xPrefs::checkText(std::string_view type, int index, std::string_view value) {
    std::string text;
    text.reserve(type.size() + privateKey.size() + 8 + value.size() + 3);
    text.append(type).append("_").append(privateKey).append("_").append(keys[size_t(index)]).append("_").append(value);
    return text;
}

void xPrefs::SetInt(std::string_view key, int value) {
    PrefStore::Current().SetInt(key, value);
    SaveEncryption(key, "int", IntValueText(value));
}

void xPrefs::SetFloat(std::string_view key, float value) {
    PrefStore::Current().SetFloat(key, value);
    SaveEncryption(key, "float", FloatValueText(value));
}

void xPrefs::SetString(std::string_view key, std::string_view value) {
    PrefStore::Current().SetString(key, value);
    SaveEncryption(key, "string", value);
}

void xPrefs::SetBool(std::string_view name, bool booleanValue) { SetInt(name, booleanValue ? 1 : 0); }

int xPrefs::GetInt(std::string_view key, int defaultValue) {
    int value = PrefStore::Current().GetInt(key);
    return CheckEncryption(key, "int", IntValueText(value)) ? value : defaultValue;
}

float xPrefs::GetFloat(std::string_view key, float defaultValue) {
    float value = PrefStore::Current().GetFloat(key);
    return CheckEncryption(key, "float", FloatValueText(value)) ? value : defaultValue;
}

std::string xPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = PrefStore::Current().GetString(key);
    if (CheckEncryption(key, "string", value)) return value;
    return std::string(defaultValue);
}

bool xPrefs::GetBool(std::string_view name, bool defaultValue) {
    if (!PrefStore::Current().HasKey(name)) return defaultValue;
    return GetBool(name);
}

bool xPrefs::HasKey(std::string_view key) { return PrefStore::Current().HasKey(key); }

void xPrefs::DeleteKey(std::string_view key) {
    auto& store = PrefStore::Current();
    store.DeleteKey(key);
    store.DeleteKey(CheckKey(key));
    store.DeleteKey(UsedKeyKey(key));
}

void xPrefs::SaveEncryption(std::string_view key, std::string_view type, std::string_view value) {
    int index = std::min(int(engine::Random::Value() * 5.0f), 4);
    std::string check = Md5(checkText(type, index, value));
    auto& store = PrefStore::Current();
    store.SetString(CheckKey(key), check);
    store.SetInt(UsedKeyKey(key), index);
}

bool xPrefs::CheckEncryption(std::string_view key, std::string_view type, std::string_view value) {
    auto& store = PrefStore::Current();
    int index = store.GetInt(UsedKeyKey(key));
    // Only an edited store holds another index: fail without reading outside
    // the key table.
    if (index < 0 || index >= int(keys.size())) return false;
    std::string expected = Md5(checkText(type, index, value));
    std::string checkKey = CheckKey(key);
    if (!store.HasKey(checkKey)) return false;
    return store.GetString(checkKey) == expected;
}

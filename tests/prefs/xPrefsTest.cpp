/*
 * Tests the layer that stores each preference as three entries: the value, an MD5 check, and the
 * index of the key string that went into the check. Most tests write through xPrefs, inspect or
 * edit the raw store beneath it, then read through xPrefs to see whether the value or a fallback
 * comes back. FreshStore makes an empty in-memory store the current one for its lifetime, so both
 * routes reach the same data. It has to exist before any xPrefs call, and its fixed random seed
 * makes runs repeatable.
 */
#include "prefs/xPrefs.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

#include "prefs/PrefsSecrets.h"
#include "tests/prefs/PrefsTestSupport.h"

using engine::PrefStore;

namespace {

// Rebuilds the expected check from its parts: type "int", index 2 and value "250" give the MD5 of
// int, the private key, key string 2 and 250, joined by underscores. The index goes straight into
// the key table, so it must be a valid one.
std::string checkFor(const std::string& type, int index, const std::string& value) {
    return xPrefs::Md5(type + "_" + PrefsSecrets::PrivateKey + "_" + PrefsSecrets::Keys[index] + "_" + value);
}

TEST(xPrefs, EmptyStoreGivesDefaults) {
    FreshStore s;
    EXPECT_EQ(xPrefs::GetInt("coins", 7), 7);
    EXPECT_EQ(xPrefs::GetString("name"), "");
    EXPECT_TRUE(xPrefs::GetBool("Sound", true));
    EXPECT_FALSE(xPrefs::HasKey("coins"));
    EXPECT_EQ(xPrefs::GetFloat("volume", 0.5f), 0.5f);
}

TEST(xPrefs, StoredFormatIsValueCheckAndKeyIndex) {
    FreshStore s;
    xPrefs::SetInt("coins", 250);
    EXPECT_EQ(xPrefs::GetInt("coins"), 250);
    auto& store = PrefStore::Current();
    EXPECT_EQ(store.Find("coins"), engine::PrefValue(250));
    // The default of -1 tells a missing entry from index 0. The range is asserted, not just
    // expected, because checkFor uses the index for a lookup.
    int index = store.GetInt("coins_used_key", -1);
    ASSERT_GE(index, 0);
    ASSERT_LE(index, 4);
    std::string check = store.GetString("coins_encryption_check");
    EXPECT_EQ(check, checkFor("int", index, "250"));
    EXPECT_EQ(check.size(), 32u);
    // Lower case matters, since checks are compared exactly; an upper-case copy is rejected in the
    // tampering test.
    EXPECT_EQ(check.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The exact list also shows that a write leaves no fourth entry behind.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"coins", "coins_encryption_check", "coins_used_key"}));
}

TEST(xPrefs, EveryWriteDrawsAFreshKeyIndex) {
    FreshStore s;
    std::set<int> seen;
    // With even draws from five indices, the chance that a given one is missing after 60 writes is
    // 0.8 to the power 60, about 1.5 in a million. The fixed seed keeps the outcome the same on
    // each run.
    for (int i = 0; i < 60; ++i) {
        xPrefs::SetInt("coins", 250);
        seen.insert(PrefStore::Current().GetInt("coins_used_key"));
        // Read back after each write, so that every index drawn is also shown to verify.
        ASSERT_EQ(xPrefs::GetInt("coins"), 250);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(xPrefs, TypesAndTheirValueTexts) {
    FreshStore s;
    auto& store = PrefStore::Current();
    xPrefs::SetInt("neg", -5);
    EXPECT_EQ(store.GetString("neg_encryption_check"), checkFor("int", store.GetInt("neg_used_key"), "-5"));
    xPrefs::SetBool("flag", true);
    // A bool is stored as an int and checked under the type "int", so SetInt with 1 or 0 produces
    // entries that GetBool accepts.
    EXPECT_EQ(store.Find("flag"), engine::PrefValue(1));
    EXPECT_EQ(store.GetString("flag_encryption_check"), checkFor("int", store.GetInt("flag_used_key"), "1"));
    xPrefs::SetFloat("volume", 1.2345f);
    // 1.2345 times 1000 is 1234.5, and the fraction is dropped before hashing.
    EXPECT_EQ(store.GetString("volume_encryption_check"), checkFor("float", store.GetInt("volume_used_key"), "1234"));
    xPrefs::SetString("name", "Ünïcode name");
    EXPECT_EQ(store.GetString("name_encryption_check"),
              checkFor("string", store.GetInt("name_used_key"), "Ünïcode name"));
    EXPECT_EQ(xPrefs::GetString("name"), "Ünïcode name");
}

// Edits made to the store outside the game, each read back as the design says.
TEST(xPrefs, TamperedEntriesReadAsDefaults) {
    // Each edit starts from coins written as 250 through the layer. The fallback of 5 differs from
    // 250, so the result shows which of the two was returned.
    struct Case {
        const char* name;
        std::function<void(PrefStore&)> edit;
        const char* readKey;
        int expected;  // GetInt(readKey, 5)
    };
    // Writes a valid set with a chosen index, which SetInt on the layer cannot do because it draws
    // its own.
    auto writeWithIndex = [](PrefStore& st, int index) {
        st.SetInt("coins", 250);
        st.SetString("coins_encryption_check", checkFor("int", index, "250"));
        st.SetInt("coins_used_key", index);
    };
    // A value is returned only if it has the right type and its check matches for the stored
    // index. Indices outside 0 to 4, such as 5, -1 and INT_MAX, must lead to the default and not
    // to a lookup.
    const Case cases[] = {
        {"untouched", [](PrefStore&) {}, "coins", 250},
        {"edited value", [](PrefStore& st) { st.SetInt("coins", 9999); }, "coins", 5},
        {"edited check",
         [](PrefStore& st) {
             std::string c = st.GetString("coins_encryption_check");
             // Picks a digit that is sure to differ from the present one.
             c[0] = c[0] == 'a' ? 'b' : 'a';
             st.SetString("coins_encryption_check", c);
         },
         "coins", 5},
        {"check in upper case",
         [](PrefStore& st) {
             std::string c = st.GetString("coins_encryption_check");
             for (auto& ch : c) ch = char(std::toupper(ch));
             if (c == st.GetString("coins_encryption_check")) c[0] = 'X';  // no letters at all: force a change
             st.SetString("coins_encryption_check", c);
         },
         "coins", 5},
        {"missing check", [](PrefStore& st) { st.DeleteKey("coins_encryption_check"); }, "coins", 5},
        {"check of another type", [](PrefStore& st) { st.SetInt("coins_encryption_check", 1); }, "coins", 5},
        {"value of another type", [](PrefStore& st) { st.SetFloat("coins", 250.0f); }, "coins", 5},
        {"entries copied to another key",
         [](PrefStore& st) {
             // The check covers the type, the key strings and the value text but not the entry
             // name, so the full set reads as 250 under gems too.
             st.SetInt("gems", st.GetInt("coins"));
             st.SetString("gems_encryption_check", st.GetString("coins_encryption_check"));
             st.SetInt("gems_used_key", st.GetInt("coins_used_key"));
         },
         "gems", 250},
        {"missing key index, written with index 0",
         [&](PrefStore& st) {
             // A missing index is read as 0, which happens to be the one this check was made with,
             // so 250 still verifies.
             writeWithIndex(st, 0);
             st.DeleteKey("coins_used_key");
         },
         "coins", 250},
        {"missing key index, written with index 3",
         [&](PrefStore& st) {
             // The same deletion, but the check was made with index 3; verifying it with index 0
             // fails and gives 5.
             writeWithIndex(st, 3);
             st.DeleteKey("coins_used_key");
         },
         "coins", 5},
        {"key index 5", [](PrefStore& st) { st.SetInt("coins_used_key", 5); }, "coins", 5},
        {"key index -1", [](PrefStore& st) { st.SetInt("coins_used_key", -1); }, "coins", 5},
        {"key index INT_MAX", [](PrefStore& st) { st.SetInt("coins_used_key", INT_MAX); }, "coins", 5},
        {"key index of another entry",
         [&](PrefStore& st) {
             // Both indices are valid, so it is the mismatch with the check that fails here, not
             // the range.
             writeWithIndex(st, 1);
             st.SetInt("coins_used_key", 2);
         },
         "coins", 5},
        {"value written around the layer", [](PrefStore& st) { st.SetInt("gems", 250); }, "gems", 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore s;
        xPrefs::SetInt("coins", 250);
        c.edit(s.Store);
        // Taken after the edit, so the comparison covers only what the read itself might add or
        // remove.
        auto before = s.Store.Keys();
        EXPECT_EQ(xPrefs::GetInt(c.readKey, 5), c.expected);
        EXPECT_EQ(s.Store.Keys(), before) << "a failed check repairs nothing";
    }
}

TEST(xPrefs, BoolReadRules) {
    struct Case {
        const char* name;
        std::function<void(PrefStore&)> setup;
        bool plain, withTrue, withFalse;  // GetBool(n), GetBool(n, true), GetBool(n, false)
    };
    // The default counts only when the entry is missing. An entry that is present gives true only
    // if its check passes and its value is exactly 1; a failed check gives false even when the
    // default is true, unlike GetInt, which returns the default.
    const Case cases[] = {
        {"missing", [](PrefStore&) {}, false, true, false},
        {"set true", [](PrefStore&) { xPrefs::SetBool("b", true); }, true, true, true},
        {"set false", [](PrefStore&) { xPrefs::SetBool("b", false); }, false, false, false},
        {"true edited to 2",
         [](PrefStore& st) {
             // The check written here belongs to 1, so the 2 that follows fails it. In the
             // "checked 2" row the check passes, but 2 still does not count as true.
             xPrefs::SetBool("b", true);
             st.SetInt("b", 2);
         },
         false, false, false},
        {"checked 2", [](PrefStore&) { xPrefs::SetInt("b", 2); }, false, false, false},
        {"raw 1 without check", [](PrefStore& st) { st.SetInt("b", 1); }, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore s;
        c.setup(s.Store);
        EXPECT_EQ(xPrefs::GetBool("b"), c.plain);
        EXPECT_EQ(xPrefs::GetBool("b", true), c.withTrue);
        EXPECT_EQ(xPrefs::GetBool("b", false), c.withFalse);
    }
}

TEST(xPrefs, FloatValueTextIsSinglePrecisionThousandths) {
    struct Case {
        float value;
        const char* text;
    };
    // The value is multiplied by 1000 in single precision and rounded down. Up to seven digits are
    // printed plainly; longer results use an exponent with at most seven significant digits, so
    // 12345.678 becomes 12345678 and then 1.234568E+07. In the half case, 12345665 gives 1.234567,
    // where rounding to even would give 1.234566. The largest float overflows when multiplied,
    // hence Infinity.
    const Case cases[] = {
        {1.5f, "1500"},
        {1.2345f, "1234"},
        {1.2349f, "1234"},
        {1.2355f, "1235"},
        {-0.0004f, "-1"},  // rounded down, not towards zero
        {0.0004f, "0"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-1.5f, "-1500"},
        {9999.999f, "9999999"},  // last plain width
        {10000.0f, "1E+07"},     // trailing zeros go
        {12345.678f, "1.234568E+07"},
        {-12345.678f, "-1.234568E+07"},
        {12345.665f, "1.234567E+07"},  // an exact half rounds away from zero
        {19999.998f, "2E+07"},         // rounding carries into the exponent's digit
        {1e30f, "1E+33"},
        {std::numeric_limits<float>::max(), "Infinity"},
        {-std::numeric_limits<float>::max(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (auto& c : cases) EXPECT_EQ(xPrefs::FloatValueText(c.value), c.text) << c.value;
}

TEST(xPrefs, FloatChecksCompareThousandthsAndReturnTheStoredDigits) {
    struct Case {
        float edited;
        float expected;
    };
    // The check was made for the text 1234. 1.2349 and 1.2340 give the same text and are accepted
    // as edited, while 1.2355 gives 1235 and 1.2339 gives 1233, so both fall back to -1.
    const Case cases[] = {{1.2349f, 1.2349f}, {1.2340f, 1.2340f}, {1.2355f, -1.0f}, {1.2339f, -1.0f}};
    for (auto& c : cases) {
        FreshStore s;
        xPrefs::SetFloat("volume", 1.2345f);
        // The full 1.2345 comes back, not 1.234: the thousandths serve the check alone.
        EXPECT_EQ(xPrefs::GetFloat("volume", -1.0f), 1.2345f);
        s.Store.SetFloat("volume", c.edited);
        EXPECT_EQ(xPrefs::GetFloat("volume", -1.0f), c.expected) << c.edited;
    }
}

TEST(xPrefs, DeleteKeyRemovesAllThreeEntries) {
    FreshStore s;
    xPrefs::SetInt("coins", 250);
    // A second preference whose name does not begin with coins, to show that the deletion stays
    // within its own three entries.
    xPrefs::SetInt("other", 1);
    xPrefs::DeleteKey("coins");
    EXPECT_EQ(s.Store.Keys(), (std::vector<std::string>{"other", "other_encryption_check", "other_used_key"}));
    EXPECT_EQ(xPrefs::GetInt("coins", 5), 5);
    // Deleting a name that was never stored must pass quietly.
    xPrefs::DeleteKey("never there");
}

TEST(xPrefs, ARewriteReplacesATamperedSet) {
    FreshStore s;
    xPrefs::SetInt("coins", 250);
    // Index 9 is out of range, so the read below gives 0, the result when no default is passed.
    // The next write replaces all three entries and needs no valid old set to start from.
    s.Store.SetInt("coins_used_key", 9);
    EXPECT_EQ(xPrefs::GetInt("coins"), 0);
    xPrefs::SetInt("coins", 12);
    EXPECT_EQ(xPrefs::GetInt("coins"), 12);
}

}  // namespace

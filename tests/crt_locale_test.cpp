/*
 * Checks how a locale ID becomes a short language name and how that name becomes the C library's
 * locale. CrtLocaleNameForLocaleId is tested row by row against expected names, with "English" as
 * the answer for languages the table lacks. Outside Windows, PosixLocaleForCrtName is then tested
 * over the names those IDs can give, so that a new table name without a mapping fails here.
 * SetCrtLocale is tested last by what it returns and by the process-wide locale it leaves behind,
 * which the fixture resets after each test.
 */
#include "common/crt_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Packs the primary language into the low 10 bits and the sublanguage above them, as Windows does:
// 9 and 2 give 9 | 2048 = 2057 (0x809). The shift binds tighter than the |. A primary above 0x3FF
// would spill into the sublanguage's bits.
unsigned LocaleId(unsigned primary, unsigned sublanguage) { return primary | sublanguage << 10; }

struct NameCase {
  unsigned primary;
  unsigned sublanguage;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. A failing case then reads "9/2" instead of a dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.primary << "/" << c.sublanguage; }

class CrtLocaleNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CrtLocaleNameTest, FollowsTheTable) {
  EXPECT_STREQ(CrtLocaleNameForLocaleId(LocaleId(GetParam().primary, GetParam().sublanguage)), GetParam().expected);
}

// Each row with replacements: its first name for the default and an unlisted
// sublanguage, and every replacement.
INSTANTIATE_TEST_SUITE_P(
    RowsWithReplacements, CrtLocaleNameTest,
    testing::Values(
        NameCase{4, 1, "cht"}, NameCase{4, 2, "chs"}, NameCase{4, 3, "cht"},
        NameCase{19, 1, "nld"}, NameCase{19, 2, "nlb"},
        NameCase{9, 1, "enu"}, NameCase{9, 2, "eng"}, NameCase{9, 3, "ena"}, NameCase{9, 4, "enc"},
        NameCase{9, 5, "enz"}, NameCase{9, 6, "enu"}, NameCase{9, 7, "ens"}, NameCase{9, 8, "enj"},
        NameCase{9, 9, "enu"}, NameCase{9, 10, "enl"}, NameCase{9, 11, "ent"}, NameCase{9, 12, "enu"},
        NameCase{9, 13, "enp"}, NameCase{9, 16, "enu"},
        NameCase{12, 1, "fra"}, NameCase{12, 2, "frb"}, NameCase{12, 3, "frc"}, NameCase{12, 4, "frs"},
        NameCase{12, 5, "fra"},
        NameCase{7, 1, "deu"}, NameCase{7, 2, "swiss"}, NameCase{7, 3, "dea"}, NameCase{7, 4, "deu"},
        NameCase{16, 1, "ita"}, NameCase{16, 2, "its"},
        NameCase{20, 1, "nor"}, NameCase{20, 2, "non"},
        NameCase{22, 1, "ptb"}, NameCase{22, 2, "ptg"},
        NameCase{10, 1, "esp"}, NameCase{10, 2, "esm"}, NameCase{10, 3, "esn"}, NameCase{10, 4, "esg"},
        NameCase{10, 5, "esc"}, NameCase{10, 6, "esa"}, NameCase{10, 7, "esd"}, NameCase{10, 8, "esv"},
        NameCase{10, 9, "eso"}, NameCase{10, 10, "esr"}, NameCase{10, 11, "ess"}, NameCase{10, 12, "esf"},
        NameCase{10, 13, "esl"}, NameCase{10, 14, "esy"}, NameCase{10, 15, "esz"}, NameCase{10, 16, "esb"},
        NameCase{10, 17, "ese"}, NameCase{10, 18, "esh"}, NameCase{10, 19, "esi"}, NameCase{10, 20, "esu"},
        NameCase{10, 21, "esp"},
        NameCase{1, 1, "ara"}, NameCase{1, 2, "ari"}, NameCase{1, 3, "are"}, NameCase{1, 4, "arl"},
        NameCase{1, 5, "arg"}, NameCase{1, 6, "arm"}, NameCase{1, 7, "art"}, NameCase{1, 8, "aro"},
        NameCase{1, 9, "ary"}, NameCase{1, 10, "ars"}, NameCase{1, 11, "arj"}, NameCase{1, 12, "arb"},
        NameCase{1, 13, "ara"}, NameCase{1, 14, "ark"}, NameCase{1, 15, "aru"}, NameCase{1, 16, "arq"},
        // "hrv" is replaced at once, so Croatian itself ends with "sbr".
        NameCase{26, 1, "sbr"}, NameCase{26, 2, "sbl"}, NameCase{26, 3, "sbr"}, NameCase{26, 5, "sbr"},
        NameCase{62, 1, "msl"}, NameCase{62, 2, "msb"},
        // Swedish sets no first name: only its two sublanguages leave English.
        NameCase{29, 1, "sve"}, NameCase{29, 2, "svf"}, NameCase{29, 3, "English"},
        NameCase{29, 0, "English"}));

// Here the sublanguage makes no difference: 25 gives "rus" with 1 and with 2, and 34 gives "ukr"
// even with 0.
INSTANTIATE_TEST_SUITE_P(
    OneNameLanguages, CrtLocaleNameTest,
    testing::Values(NameCase{25, 1, "rus"}, NameCase{25, 2, "rus"}, NameCase{2, 1, "bgr"}, NameCase{5, 1, "czech"},
                    NameCase{8, 1, "greek"}, NameCase{43, 1, "hue"}, NameCase{87, 1, "knk"},
                    NameCase{90, 1, "syr"}, NameCase{34, 0, "ukr"}));

// The last case fills both fields, 0x3FF | 63 << 10 = 0xFFFF, the largest ID that 16 bits hold.
INSTANTIATE_TEST_SUITE_P(
    OtherLanguagesKeepEnglish, CrtLocaleNameTest,
    testing::Values(NameCase{0, 0, "English"}, NameCase{23, 1, "English"}, NameCase{40, 1, "English"},
                    NameCase{46, 1, "English"}, NameCase{91, 1, "English"}, NameCase{0x3FF, 63, "English"}));

class SetCrtLocaleTest : public testing::Test {
 protected:
  // The locale belongs to the whole process, so one left in force would change number formatting
  // in later tests. This runs even after a failed ASSERT.
  void TearDown() override { setlocale(LC_ALL, "C"); }
};

#ifdef _WIN32
// Windows' run-time knows the table's names itself; a name it does not know
// leaves the C locale rather than whatever was in force.
TEST_F(SetCrtLocaleTest, TheRunTimeTakesTheTablesNamesAsTheyAre) {
  EXPECT_STREQ(SetCrtLocale("Russian"), "Russian");
  EXPECT_STREQ(localeconv()->decimal_point, ",");
  EXPECT_STREQ(SetCrtLocale("English"), "English");
  EXPECT_STREQ(localeconv()->decimal_point, ".");

  // Russian again, because after "English" the decimal point is already "." and a fallback that
  // did nothing would pass the last check.
  ASSERT_STREQ(SetCrtLocale("Russian"), "Russian");
  EXPECT_STREQ(SetCrtLocale("Klingon"), "C");
  // A null name only asks which locale is in force and changes nothing.
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
  EXPECT_STREQ(localeconv()->decimal_point, ".");
}
#else
// The first column of the C library's list of locales it can generate.
std::set<std::string> SupportedLocales() {
  std::set<std::string> names;
  std::ifstream supported("/usr/share/i18n/SUPPORTED");
  std::string line;
  // When the file cannot be opened this loop ends at once, and the caller sees an empty set.
  while (std::getline(supported, line)) {
    std::istringstream fields(line);
    std::string name;
    // Extraction fails on a blank line, so name[0] is read only from a non-empty name.
    if (fields >> name && name[0] != '#') names.insert(name);
  }
  return names;
}

TEST(PosixLocaleForCrtName, EveryNameTheTableCanChooseHasALocaleTheLibraryKnows) {
  const std::set<std::string> supported = SupportedLocales();
  ASSERT_FALSE(supported.empty()) << "no /usr/share/i18n/SUPPORTED";
  // The cases above expect "sbr" for Croatian and "rus" for Russian, so the loop is not relied on
  // to produce "hrv" or "Russian".
  std::set<std::string> names = {"English", "Russian", "hrv"};
  // Covers all 1024 * 64 = 65536 IDs; the set folds them into the few distinct names.
  for (unsigned primary = 0; primary < 0x400; ++primary) {
    for (unsigned sublanguage = 0; sublanguage < 0x40; ++sublanguage) {
      names.insert(CrtLocaleNameForLocaleId(LocaleId(primary, sublanguage)));
    }
  }
  for (const std::string& name : names) {
    const char* locale = PosixLocaleForCrtName(name.c_str());
    // Must stop the test here: a null locale would be turned into a std::string by count() below.
    ASSERT_NE(locale, nullptr) << name;
    EXPECT_TRUE(supported.count(locale)) << name << " -> " << locale;
  }
}

TEST(PosixLocaleForCrtName, MapsToTheSameLanguageAndCountry) {
  const struct {
    const char* name;
    const char* locale;
  } cases[] = {
      {"English", "en_US.UTF-8"}, {"enu", "en_US.UTF-8"},   {"eng", "en_GB.UTF-8"},
      {"Russian", "ru_RU.UTF-8"}, {"rus", "ru_RU.UTF-8"},   {"swiss", "de_CH.UTF-8"},
      {"dea", "de_AT.UTF-8"},     {"chs", "zh_CN.UTF-8"},   {"cht", "zh_TW.UTF-8"},
      {"nlb", "nl_BE.UTF-8"},     {"frc", "fr_CA.UTF-8"},   {"esm", "es_MX.UTF-8"},
      {"esn", "es_ES.UTF-8"},     {"non", "nn_NO.UTF-8"},   {"ptb", "pt_BR.UTF-8"},
      {"ark", "ar_KW.UTF-8"},     {"aru", "ar_AE.UTF-8"},   {"arq", "ar_QA.UTF-8"},
      {"hrv", "hr_HR.UTF-8"},     {"sbr", "sr_RS"},         {"sbl", "sr_RS@latin"},
      {"svf", "sv_FI.UTF-8"},     {"hue", "hy_AM"},         {"knk", "kok_IN"},
  };
  for (const auto& c : cases) EXPECT_STREQ(PosixLocaleForCrtName(c.name), c.locale) << c.name;
  EXPECT_EQ(PosixLocaleForCrtName("Klingon"), nullptr);
  // Matching is case-sensitive: "enu" has a locale, "ENU" has none.
  EXPECT_EQ(PosixLocaleForCrtName("ENU"), nullptr);
}

TEST_F(SetCrtLocaleTest, SetsEveryCategoryToTheInstalledLocale) {
  EXPECT_STREQ(SetCrtLocale("Russian"), "ru_RU.UTF-8");
  EXPECT_STREQ(setlocale(LC_TIME, nullptr), "ru_RU.UTF-8");
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "ru_RU.UTF-8");
  EXPECT_STREQ(localeconv()->decimal_point, ",");

  EXPECT_STREQ(SetCrtLocale("enu"), "en_US.UTF-8");
  // The answer is a single plain name only when all categories agree, so this one check covers
  // them all.
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "en_US.UTF-8");
  EXPECT_STREQ(localeconv()->decimal_point, ".");
}

TEST_F(SetCrtLocaleTest, FallsBackToCUtf8) {
  // Starts from another locale, so the check shows that the fallback replaces it.
  setlocale(LC_ALL, "ru_RU.UTF-8");
  EXPECT_STREQ(SetCrtLocale("Klingon"), "C.UTF-8");
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C.UTF-8");

  // Whether the Swiss locale is there depends on the machine; either way the
  // answer names what is in force.
  locale_t swiss = newlocale(LC_ALL_MASK, "de_CH.UTF-8", nullptr);
  // newlocale builds a separate locale object, so this probe leaves the process's locale alone.
  const char* expected = swiss != nullptr ? "de_CH.UTF-8" : "C.UTF-8";
  if (swiss != nullptr) freelocale(swiss);
  // The first half left "C.UTF-8" in force, which on a machine without the Swiss locale would let
  // a call that did nothing pass the final check.
  setlocale(LC_ALL, "ru_RU.UTF-8");
  EXPECT_STREQ(SetCrtLocale("swiss"), expected);
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), expected);
}
#endif

}  // namespace

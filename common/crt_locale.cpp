#include "common/crt_locale.h"

#include <clocale>
#include <cstring>

namespace {

// Sublanguage of a row that holds for every sublanguage no other row of its
// language names.
constexpr unsigned EVERY_SUBLANGUAGE = 0xFFFF;
// Primary language of a row that no locale id selects: names that the
// program sets directly, and the Croatian name that the table replaces at once.
constexpr unsigned NO_LOCALE_ID = 0xFFFF;

constexpr char KEPT_NAME[] = "English";
constexpr char FALLBACK_LOCALE[] = "C.UTF-8";

// The runtime's language names by Windows language id, each with the glibc
// locale of the same language and country (as /usr/share/i18n/SUPPORTED
// spells it). Where glibc has no locale of that country the nearest of the
// same language stands in: en_AG for the Caribbean, ms_MY for Brunei.
struct CrtLocaleRow {
  unsigned primary;
  unsigned sublanguage;
  const char* runtimeName;
  const char* posixLocale;
};

constexpr CrtLocaleRow CRT_LOCALE_ROWS[] = {
    {NO_LOCALE_ID, EVERY_SUBLANGUAGE, "English", "en_US.UTF-8"},
    {NO_LOCALE_ID, EVERY_SUBLANGUAGE, "Russian", "ru_RU.UTF-8"},

    {4, EVERY_SUBLANGUAGE, "cht", "zh_TW.UTF-8"},
    {4, 2, "chs", "zh_CN.UTF-8"},
    {19, EVERY_SUBLANGUAGE, "nld", "nl_NL.UTF-8"},
    {19, 2, "nlb", "nl_BE.UTF-8"},
    {9, EVERY_SUBLANGUAGE, "enu", "en_US.UTF-8"},
    {9, 2, "eng", "en_GB.UTF-8"},
    {9, 3, "ena", "en_AU.UTF-8"},
    {9, 4, "enc", "en_CA.UTF-8"},
    {9, 5, "enz", "en_NZ.UTF-8"},
    {9, 7, "ens", "en_ZA.UTF-8"},
    {9, 8, "enj", "en_AG"},
    {9, 10, "enl", "en_AG"},
    {9, 11, "ent", "en_AG"},
    {9, 13, "enp", "en_PH.UTF-8"},
    {12, EVERY_SUBLANGUAGE, "fra", "fr_FR.UTF-8"},
    {12, 2, "frb", "fr_BE.UTF-8"},
    {12, 3, "frc", "fr_CA.UTF-8"},
    {12, 4, "frs", "fr_CH.UTF-8"},
    {7, EVERY_SUBLANGUAGE, "deu", "de_DE.UTF-8"},
    {7, 2, "swiss", "de_CH.UTF-8"},
    {7, 3, "dea", "de_AT.UTF-8"},
    {16, EVERY_SUBLANGUAGE, "ita", "it_IT.UTF-8"},
    {16, 2, "its", "it_CH.UTF-8"},
    {20, EVERY_SUBLANGUAGE, "nor", "nb_NO.UTF-8"},
    {20, 2, "non", "nn_NO.UTF-8"},
    {22, EVERY_SUBLANGUAGE, "ptb", "pt_BR.UTF-8"},
    {22, 2, "ptg", "pt_PT.UTF-8"},
    {10, EVERY_SUBLANGUAGE, "esp", "es_ES.UTF-8"},
    {10, 2, "esm", "es_MX.UTF-8"},
    {10, 3, "esn", "es_ES.UTF-8"},
    {10, 4, "esg", "es_GT.UTF-8"},
    {10, 5, "esc", "es_CR.UTF-8"},
    {10, 6, "esa", "es_PA.UTF-8"},
    {10, 7, "esd", "es_DO.UTF-8"},
    {10, 8, "esv", "es_VE.UTF-8"},
    {10, 9, "eso", "es_CO.UTF-8"},
    {10, 10, "esr", "es_PE.UTF-8"},
    {10, 11, "ess", "es_AR.UTF-8"},
    {10, 12, "esf", "es_EC.UTF-8"},
    {10, 13, "esl", "es_CL.UTF-8"},
    {10, 14, "esy", "es_UY.UTF-8"},
    {10, 15, "esz", "es_PY.UTF-8"},
    {10, 16, "esb", "es_BO.UTF-8"},
    {10, 17, "ese", "es_SV.UTF-8"},
    {10, 18, "esh", "es_HN.UTF-8"},
    {10, 19, "esi", "es_NI.UTF-8"},
    {10, 20, "esu", "es_PR.UTF-8"},
    // Sublanguages 14 and 15 (the Emirates, Bahrain) carry the names of
    // Kuwait and the Emirates, and Kuwait (13) keeps "ara". The table is kept
    // as it always was; each name maps to the country it names.
    {1, EVERY_SUBLANGUAGE, "ara", "ar_SA.UTF-8"},
    {1, 2, "ari", "ar_IQ.UTF-8"},
    {1, 3, "are", "ar_EG.UTF-8"},
    {1, 4, "arl", "ar_LY.UTF-8"},
    {1, 5, "arg", "ar_DZ.UTF-8"},
    {1, 6, "arm", "ar_MA.UTF-8"},
    {1, 7, "art", "ar_TN.UTF-8"},
    {1, 8, "aro", "ar_OM.UTF-8"},
    {1, 9, "ary", "ar_YE.UTF-8"},
    {1, 10, "ars", "ar_SY.UTF-8"},
    {1, 11, "arj", "ar_JO.UTF-8"},
    {1, 12, "arb", "ar_LB.UTF-8"},
    {1, 14, "ark", "ar_KW.UTF-8"},
    {1, 15, "aru", "ar_AE.UTF-8"},
    {1, 16, "arq", "ar_QA.UTF-8"},
    // The Croatian name is set and at once replaced by the Serbian one, so
    // every sublanguage but Serbian Latin ends with "sbr".
    {NO_LOCALE_ID, EVERY_SUBLANGUAGE, "hrv", "hr_HR.UTF-8"},
    {26, EVERY_SUBLANGUAGE, "sbr", "sr_RS"},
    {26, 2, "sbl", "sr_RS@latin"},
    {62, EVERY_SUBLANGUAGE, "msl", "ms_MY.UTF-8"},
    {62, 2, "msb", "ms_MY.UTF-8"},
    // Swedish has no name of its own for other sublanguages: they keep English.
    {29, 1, "sve", "sv_SE.UTF-8"},
    {29, 2, "svf", "sv_FI.UTF-8"},

    {2, EVERY_SUBLANGUAGE, "bgr", "bg_BG.UTF-8"},
    {3, EVERY_SUBLANGUAGE, "cat", "ca_ES.UTF-8"},
    {5, EVERY_SUBLANGUAGE, "czech", "cs_CZ.UTF-8"},
    {6, EVERY_SUBLANGUAGE, "dan", "da_DK.UTF-8"},
    {8, EVERY_SUBLANGUAGE, "greek", "el_GR.UTF-8"},
    {11, EVERY_SUBLANGUAGE, "fin", "fi_FI.UTF-8"},
    {13, EVERY_SUBLANGUAGE, "heb", "he_IL.UTF-8"},
    {14, EVERY_SUBLANGUAGE, "hun", "hu_HU.UTF-8"},
    {15, EVERY_SUBLANGUAGE, "isl", "is_IS.UTF-8"},
    {17, EVERY_SUBLANGUAGE, "jpn", "ja_JP.UTF-8"},
    {18, EVERY_SUBLANGUAGE, "kor", "ko_KR.UTF-8"},
    {21, EVERY_SUBLANGUAGE, "plk", "pl_PL.UTF-8"},
    {24, EVERY_SUBLANGUAGE, "rom", "ro_RO.UTF-8"},
    {25, EVERY_SUBLANGUAGE, "rus", "ru_RU.UTF-8"},
    {27, EVERY_SUBLANGUAGE, "sky", "sk_SK.UTF-8"},
    {28, EVERY_SUBLANGUAGE, "sqi", "sq_AL.UTF-8"},
    {30, EVERY_SUBLANGUAGE, "tha", "th_TH.UTF-8"},
    {31, EVERY_SUBLANGUAGE, "trk", "tr_TR.UTF-8"},
    {32, EVERY_SUBLANGUAGE, "urd", "ur_PK"},
    {33, EVERY_SUBLANGUAGE, "ind", "id_ID.UTF-8"},
    {34, EVERY_SUBLANGUAGE, "ukr", "uk_UA.UTF-8"},
    {35, EVERY_SUBLANGUAGE, "bel", "be_BY.UTF-8"},
    {36, EVERY_SUBLANGUAGE, "slv", "sl_SI.UTF-8"},
    {37, EVERY_SUBLANGUAGE, "eti", "et_EE.UTF-8"},
    {38, EVERY_SUBLANGUAGE, "lvi", "lv_LV.UTF-8"},
    {39, EVERY_SUBLANGUAGE, "lth", "lt_LT.UTF-8"},
    {41, EVERY_SUBLANGUAGE, "far", "fa_IR"},
    {42, EVERY_SUBLANGUAGE, "vit", "vi_VN"},
    {43, EVERY_SUBLANGUAGE, "hue", "hy_AM"},
    {44, EVERY_SUBLANGUAGE, "aze", "az_AZ"},
    {45, EVERY_SUBLANGUAGE, "euq", "eu_ES.UTF-8"},
    {47, EVERY_SUBLANGUAGE, "mki", "mk_MK.UTF-8"},
    {54, EVERY_SUBLANGUAGE, "afk", "af_ZA.UTF-8"},
    {55, EVERY_SUBLANGUAGE, "kat", "ka_GE.UTF-8"},
    {56, EVERY_SUBLANGUAGE, "fos", "fo_FO.UTF-8"},
    {57, EVERY_SUBLANGUAGE, "hin", "hi_IN"},
    {63, EVERY_SUBLANGUAGE, "kkz", "kk_KZ.UTF-8"},
    {64, EVERY_SUBLANGUAGE, "kyr", "ky_KG"},
    {65, EVERY_SUBLANGUAGE, "swk", "sw_KE"},
    {67, EVERY_SUBLANGUAGE, "uzb", "uz_UZ.UTF-8"},
    {68, EVERY_SUBLANGUAGE, "ttt", "tt_RU"},
    {70, EVERY_SUBLANGUAGE, "pan", "pa_IN"},
    {71, EVERY_SUBLANGUAGE, "guj", "gu_IN"},
    {73, EVERY_SUBLANGUAGE, "tam", "ta_IN"},
    {74, EVERY_SUBLANGUAGE, "tel", "te_IN"},
    {75, EVERY_SUBLANGUAGE, "kan", "kn_IN"},
    {78, EVERY_SUBLANGUAGE, "mar", "mr_IN"},
    {79, EVERY_SUBLANGUAGE, "san", "sa_IN"},
    {80, EVERY_SUBLANGUAGE, "mon", "mn_MN"},
    {86, EVERY_SUBLANGUAGE, "glc", "gl_ES.UTF-8"},
    {87, EVERY_SUBLANGUAGE, "knk", "kok_IN"},
    {90, EVERY_SUBLANGUAGE, "syr", "syr"},
};

}  // namespace

const char* CrtLocaleNameForLocaleId(unsigned localeId) {
  const unsigned primary = localeId & 0x3FF;
  const unsigned sublanguage = (localeId >> 10) & 0x3F;
  const char* name = KEPT_NAME;
  for (const CrtLocaleRow& row : CRT_LOCALE_ROWS) {
    if (row.primary != primary) continue;
    if (row.sublanguage == sublanguage) return row.runtimeName;
    if (row.sublanguage == EVERY_SUBLANGUAGE) name = row.runtimeName;
  }
  return name;
}

const char* PosixLocaleForCrtName(const char* runtimeName) {
  for (const CrtLocaleRow& row : CRT_LOCALE_ROWS) {
    if (strcmp(row.runtimeName, runtimeName) == 0) return row.posixLocale;
  }
  return nullptr;
}

const char* SetCrtLocale(const char* runtimeName) {
#ifdef _WIN32
  // Windows' C run-time knows its language names itself.
  if (setlocale(LC_ALL, runtimeName) != nullptr) return runtimeName;
  setlocale(LC_ALL, "C");
  return "C";
#else
  const char* posixLocale = PosixLocaleForCrtName(runtimeName);
  if (posixLocale != nullptr && setlocale(LC_ALL, posixLocale) != nullptr) return posixLocale;
  if (setlocale(LC_ALL, FALLBACK_LOCALE) != nullptr) return FALLBACK_LOCALE;
  // Only a C library without C.UTF-8 gets here; "C" always exists.
  setlocale(LC_ALL, "C");
  return "C";
#endif
}

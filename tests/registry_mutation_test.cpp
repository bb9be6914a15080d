// The settings file parser against many damaged variants of a real file: it
// must never crash or read past its input (the sanitizer build checks that),
// and whatever it accepts must survive being written and read back.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/registry/registry_document.h"

namespace {

constexpr char SEED_FILE[] =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]\r\n"
    "\"Language\"=hex:01,00,00,00\r\n"
    "\"Latitude\"=hex:00,00,00,00,00,e0,4b,40\r\n"
    "\"textures00\"=\"/home/ann/.local/share/Velmora 3D/earth \\\"big\\\".bmp\"\r\n"
    "\"places01\"=hex(2):2f,68,6f,6d,65,2f,61,6e,6e,2f,74,6f,77,6e,5f,72,75,00,2f,68,6f,6d,65,2f,61,\\\r\n"
    "  6e,6e,00\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "@=\"default\"\r\n"
    "; a comment\r\n";

// The characters the format is made of, so that mutations hit its grammar.
constexpr char SPECIAL[] = "[]\\\"=:,@;()\r\n 0fF9hexdwordREGEDIT4HKEY_CURRENT_USER";

std::string Mutate(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const char c = (random() % 2) ? SPECIAL[random() % (sizeof SPECIAL - 1)] : static_cast<char>(random() % 256);
    switch (random() % 4) {
      case 0:
        if (at < text.size()) text[at] = c;
        break;
      case 1:
        text.insert(text.begin() + at, c);
        break;
      case 2:
        if (at < text.size()) text.erase(at, 1 + random() % 8);
        break;
      default: {  // repeat a slice of the text elsewhere
        const size_t from = text.empty() ? 0 : random() % text.size();
        text.insert(at, text.substr(from, random() % 40));
        break;
      }
    }
  }
  return text;
}

bool SameDocument(const RegistryDocument& a, const RegistryDocument& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t k = 0; k < a.keys.size(); ++k) {
    const RegistryKey& x = a.keys[k];
    const RegistryKey& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (size_t v = 0; v < x.values.size(); ++v) {
      if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type ||
          x.values[v].data != y.values[v].data) {
        return false;
      }
    }
  }
  return true;
}

TEST(RegistryParserMutations, NeverCrashesAndRoundTripsWhatItAccepts) {
  RegistryDocument seed;
  ASSERT_TRUE(ParseRegistryText(SEED_FILE, &seed));
  std::mt19937 random(20261215);
  int accepted = 0;
  constexpr int ROUNDS = 200000;
  for (int round = 0; round < ROUNDS; ++round) {
    const std::string text = Mutate(SEED_FILE, random);
    RegistryDocument document;
    if (!ParseRegistryText(text, &document)) continue;
    ++accepted;
    const std::string written = FormatRegistryText(document);
    RegistryDocument reread;
    ASSERT_TRUE(ParseRegistryText(written, &reread)) << "round " << round << "\n" << text;
    ASSERT_TRUE(SameDocument(document, reread)) << "round " << round << "\n" << text;
  }
  // Both sides of the parser were exercised.
  EXPECT_GT(accepted, ROUNDS / 50) << accepted;
  EXPECT_LT(accepted, ROUNDS);
}

}  // namespace

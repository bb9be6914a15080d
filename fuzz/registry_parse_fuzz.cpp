// The settings file parser on arbitrary text. Beyond what the sanitizers catch:
// whatever it accepts, its own formatting of the result must read back to the
// same document.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/registry_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegistryDocument document;
  if (!ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size), &document)) return 0;
  std::string text = FormatRegistryText(document);
  RegistryDocument reread;
  if (!ParseRegistryText(text, &reread) || FormatRegistryText(reread) != text) abort();
  return 0;
}

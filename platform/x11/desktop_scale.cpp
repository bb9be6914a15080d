#include "platform/x11/desktop_scale.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"

namespace {

constexpr double UNSCALED_DPI = 96;

// The whole of `text` as a positive number, read the same in every locale.
bool ReadPositiveNumber(const char* text, double* value) {
  const char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  double parsed = 0;
  const auto [stop, error] = std::from_chars(text, end, parsed);
  if (error != std::errc() || stop != end || !(parsed > 0)) return false;
  *value = parsed;
  return true;
}

// The value of Xft.dpi, by the resource manager's own rules (a line
// "Xft.dpi: 192", or one that matches it loosely, such as "*dpi: 192").
bool FindXftDpi(const char* resources, double* dpi) {
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return false;
  char* type = nullptr;
  XrmValue value{};
  const bool found = XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr &&
                     ReadPositiveNumber(value.addr, dpi);
  XrmDestroyDatabase(database);
  return found;
}

}  // namespace

double DesktopScaleFrom(const char* resources, const char* gdkScale) {
  double scale = 1;
  double dpi = 0, factor = 0;
  if (resources != nullptr && FindXftDpi(resources, &dpi)) {
    scale = dpi / UNSCALED_DPI;
  } else if (gdkScale != nullptr && ReadPositiveNumber(gdkScale, &factor)) {
    // GTK takes only whole factors.
    scale = static_cast<int>(factor);
  }
  return std::clamp(scale, 1.0, MAX_DRAWING_AREA_SCALE);
}

double ReadDesktopScale(Display* display) {
  return DesktopScaleFrom(XResourceManagerString(display), std::getenv("GDK_SCALE"));
}

#include "screensaver/render/text_overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "platform/system/date_text.h"
#include "platform/text/text_raster.h"
#include "screensaver/render/globe.h"

namespace {

constexpr char PANEL_FONT_FAMILY[] = "Arial";
constexpr int WIDE_SCREEN = 1024;
// The large font's height is at most the drawing area's height over this.
constexpr int BIG_FONT_HEIGHTS_PER_WINDOW = 8;
constexpr PanelFontSizes NARROW_SCREEN_FONTS = {{46, 600}, {14, 600}, {12, 400}};
constexpr PanelFontSizes WIDE_SCREEN_FONTS = {{50, 600}, {18, 600}, {16, 400}};

// Text lies in front of everything else.
constexpr double TEXT_Z = 100.0;
// Each compiled string moves the raster position this far past its bitmap.
constexpr int TEXT_ADVANCE_GAP = 2;

// Sample strings the layout is measured with, in every language.
constexpr char LINE_SAMPLE[] = "1234567890AsSDFGyi";
constexpr auto LABEL_SAMPLE = "      восход  "_cp1251;
constexpr auto VALUE_SAMPLE = "00:00   высота "_cp1251;

constexpr float PANEL_COLOR[4] = {0.8f, 0.8f, 1.0f, 0.7f};
constexpr float COORDINATES_COLOR[4] = {0.8f, 1.0f, 0.8f, 0.7f};
constexpr float WARNING_COLOR[4] = {1.0f, 0.0f, 0.0f, 0.7f};
constexpr float TIME_COLOR[4] = {1.0f, 1.0f, 1.0f, 0.7f};
constexpr float CAPTION_COLOR[3] = {0.8f, 0.8f, 0.5f};

// The caption's fade, in calls of DrawMakerCaption.
constexpr int CAPTION_LAST_CALL = 350;
constexpr int CAPTION_FADE_IN_AFTER = 50, CAPTION_FADE_IN_UNTIL = 100;
constexpr int CAPTION_FADE_OUT_AFTER = 200;
constexpr int CAPTION_SHOWN_AFTER = 3;
constexpr double CAPTION_FADE_IN_STEP = 0.02, CAPTION_FADE_OUT_STEP = 0.01;

std::string Utf8(const char* text1251) {
  std::string utf8;
  CodePageToUtf8(WINDOWS_1251, text1251, &utf8);
  return utf8;
}

// Boxes that only touch are apart; this absorbs the rounding of the layout's sums.
constexpr double BOX_TOUCH_PIXELS = 0.01;

// Draws a laid-out string in its font: the colour first, then the raster
// position, so the position takes the colour.
void PlaceText(PanelFonts& fonts, const PanelString& text) {
  TextFont* previous = SelectTextFont(fonts, text.font);
  glColor4fv(text.color);
  glRasterPos3d(text.x, text.y, TEXT_Z);
  RenderText(fonts, text.utf8);
  SelectTextFont(fonts, previous);
}

// Width of the text in scene units.
double SceneWidth(PanelFonts& fonts, std::string_view utf8, double pixelUnit) {
  double width = 0, height = 0;
  MeasureText(fonts, utf8, &width, &height);
  return width * pixelUnit;
}

// Where a laid-out string lies, in pixels.
TextBox BoxOf(const PanelString& text, double pixelUnit) {
  const double left = text.x / pixelUnit, bottom = text.y / pixelUnit;
  return {left, bottom, left + text.width, bottom + text.height};
}

bool BoxesOverlap(const TextBox& a, const TextBox& b) {
  return a.left < b.right - BOX_TOUCH_PIXELS && b.left < a.right - BOX_TOUCH_PIXELS &&
         a.bottom < b.top - BOX_TOUCH_PIXELS && b.bottom < a.top - BOX_TOUCH_PIXELS;
}

// Whether text in the box would lie over the globe, where the bright land
// and clouds make it unreadable.
bool BoxMeetsGlobe(const TextBox& box, const SceneState& scene) {
  const GlobeOutline globe = GlobeOutlineOf(scene);
  return DiscMeetsBox(globe.centreX, globe.centreY, globe.radius, box);
}

bool BoxFits(const TextBox& box, const SceneState& scene) {
  if (box.left < -BOX_TOUCH_PIXELS || box.bottom < -BOX_TOUCH_PIXELS ||
      box.right > scene.windowWidth + BOX_TOUCH_PIXELS || box.top > scene.windowHeight + BOX_TOUCH_PIXELS ||
      BoxMeetsGlobe(box, scene)) {
    return false;
  }
  for (const TextBox& shown : scene.fonts.shownBoxes) {
    if (BoxesOverlap(box, shown)) return false;
  }
  return true;
}

// Where the rows and columns of the panel lie, in scene units.
struct PanelLayout {
  double lineStep, labelRight, valueLeft, value2Left;
  double Row(int k) const { return 1.5 + (k - 2) * lineStep; }
};

PanelLayout MeasurePanelLayout(PanelFonts& fonts, double pixelUnit) {
  PanelLayout layout;
  double width = 0, height = 0;
  MeasureText(fonts, LINE_SAMPLE, &width, &height);
  layout.lineStep = height * pixelUnit;
  layout.labelRight = SceneWidth(fonts, Utf8(LABEL_SAMPLE), pixelUnit) + 2;
  layout.valueLeft = 1.07 * layout.labelRight;
  layout.value2Left = SceneWidth(fonts, Utf8(VALUE_SAMPLE), pixelUnit) + layout.valueLeft + 2;
  return layout;
}

// Collects the panel's strings, measured in the current font as they are added.
struct PanelStrings {
  PanelFonts& fonts;
  double pixelUnit;
  std::vector<PanelString> list;
  int group = 0;

  // Starts the group of the strings added next.
  void NextGroup() { ++group; }

  void Add(double x, double y, const float* color, std::string utf8) {
    PanelString placed;
    MeasureText(fonts, utf8, &placed.width, &placed.height);
    placed.x = x;
    placed.y = y;
    placed.font = fonts.currentFont;
    placed.color = color;
    placed.utf8 = std::move(utf8);
    placed.group = group;
    list.push_back(std::move(placed));
  }

  void AddRightAligned(double right, double y, const float* color, std::string utf8) {
    const double width = SceneWidth(fonts, utf8, pixelUnit);
    Add(right - width, y, color, std::move(utf8));
  }
};

// A label right-aligned to the label column and its value after it, in the
// group begun last.
void AddLabelAndValueToGroup(PanelStrings& strings, const PanelLayout& layout, int row, const char* label,
                             const char* value) {
  strings.AddRightAligned(layout.labelRight, layout.Row(row), PANEL_COLOR, Utf8(label));
  strings.Add(layout.valueLeft, layout.Row(row), PANEL_COLOR, Utf8(value));
}

// A label and its value as a group of their own.
void AddLabelAndValue(PanelStrings& strings, const PanelLayout& layout, int row, const char* label,
                      const char* value) {
  strings.NextGroup();
  AddLabelAndValueToGroup(strings, layout, row, label, value);
}

// A label of the second column, set a little left of it, and its value.
void AddSecondColumn(PanelStrings& strings, const PanelLayout& layout, int row, const char* label,
                     const char* value) {
  strings.NextGroup();
  std::string text = Utf8(label);
  const double x = 0.95 * (layout.value2Left - SceneWidth(strings.fonts, text, strings.pixelUnit));
  strings.Add(x, layout.Row(row), PANEL_COLOR, std::move(text));
  strings.Add(layout.value2Left, layout.Row(row), PANEL_COLOR, Utf8(value));
}

void AddBodyBlock(PanelStrings& strings, const PanelLayout& layout, const PanelTexts& texts,
                  const PanelBodyTexts& body, int titleRow) {
  PanelFonts& fonts = strings.fonts;
  // The title shows with the rise under it or not at all: alone, it would
  // head nothing.
  TextFont* small = SelectTextFont(fonts, fonts.midFont);
  strings.NextGroup();
  strings.Add(1, layout.Row(titleRow), PANEL_COLOR, Utf8(body.title));
  SelectTextFont(fonts, small);
  AddLabelAndValueToGroup(strings, layout, titleRow - 1, texts.riseLabel, body.rise);
  if (body.zodiac[0]) {
    strings.NextGroup();
    strings.Add(layout.valueLeft, layout.Row(titleRow), PANEL_COLOR, Utf8(body.zodiac));
  }
  AddSecondColumn(strings, layout, titleRow - 1, texts.heightLabel, body.height);
  AddSecondColumn(strings, layout, titleRow - 2, texts.azimuthLabel, body.azimuth);
  AddLabelAndValue(strings, layout, titleRow - 2, texts.setLabel, body.set);
}

// The date's line at the top right and the large clock under it. The clock
// keeps its usual height unless that would reach into the date's line (on
// screens wider than 4:3), where it moves down to sit just under it. Where the
// large font would bring it over the globe (a square or small window), it is
// set in the next smaller font that keeps it clear.
void AddDateAndTime(PanelStrings& strings, const SceneState& scene, const PanelLayout& layout, time_t now) {
  PanelFonts& fonts = strings.fonts;
  const double u = scene.pixelUnit, W = scene.sceneWidth, H = scene.sceneHeight;
  const double dateBottom = H - layout.lineStep;
  std::string time;
  if (FormatLongTime(now, &time)) {
    strings.NextGroup();
    TextFont* previous = fonts.currentFont;
    for (TextFont* font : {fonts.bigFont, fonts.midFont, fonts.smallFont}) {
      SelectTextFont(fonts, font);
      double width = 0, height = 0;
      MeasureText(fonts, time, &width, &height);
      // The height scales by sceneHeight / window width, as it always has.
      double y = H - (height * H / scene.windowWidth + 1.5 * layout.lineStep);
      if (y + height * u > dateBottom) y = dateBottom - height * u;
      const double x = W - 2 - width * u;
      const TextBox box{x / u, y / u, x / u + width, y / u + height};
      if (!BoxMeetsGlobe(box, scene) || font == fonts.smallFont) {
        strings.Add(x, y, TIME_COLOR, time);
        break;
      }
    }
    SelectTextFont(fonts, previous);
  }
  std::string date;
  if (FormatLongDate(now, &date)) {
    strings.NextGroup();
    strings.AddRightAligned(W - 2, dateBottom, COORDINATES_COLOR, date);
  }
}

void AddCoordinates(PanelStrings& strings, const SceneState& scene, const PanelLayout& layout,
                    const PanelTexts& texts) {
  const double H = scene.sceneHeight;
  std::string title = Utf8(texts.coordinatesTitle);
  const double warningX = SceneWidth(strings.fonts, title, strings.pixelUnit) + 2;
  strings.NextGroup();
  strings.Add(1, H - layout.lineStep, COORDINATES_COLOR, std::move(title));
  strings.NextGroup();
  strings.Add(1, H - 2.1 * layout.lineStep, COORDINATES_COLOR, Utf8(texts.latitude));
  strings.NextGroup();
  strings.Add(1, H - 3.1 * layout.lineStep, COORDINATES_COLOR, Utf8(texts.longitude));
  if (texts.setUpLocation[0]) {
    // After the title on the same line.
    strings.NextGroup();
    strings.Add(warningX, H - layout.lineStep, WARNING_COLOR, Utf8(texts.setUpLocation));
  }
}

// Marks, group by group in order, the strings that fit; records their boxes.
void MarkWhatFits(SceneState& scene, std::vector<PanelString>& strings) {
  for (size_t first = 0; first < strings.size();) {
    size_t end = first;
    bool fits = true;
    while (end < strings.size() && strings[end].group == strings[first].group) {
      fits = fits && BoxFits(BoxOf(strings[end], scene.pixelUnit), scene);
      ++end;
    }
    for (size_t i = first; i < end && fits; ++i) {
      strings[i].shown = true;
      scene.fonts.shownBoxes.push_back(BoxOf(strings[i], scene.pixelUnit));
    }
    first = end;
  }
}

// A font's cell height on a desktop of that scale, to the nearest pixel.
int ScaledHeight(const PanelFontSpec& font, double displayScale) {
  return static_cast<int>(std::lround(font.height * displayScale));
}

// The string's entry, rasterised and compiled on its first use in this font.
const CompiledText& CompiledTextOf(PanelFonts& fonts, std::string_view utf8) {
  const auto [entry, fresh] = fonts.compiledTexts.try_emplace({fonts.currentFont, std::string(utf8)});
  CompiledText& text = entry->second;
  text.lastFrame = fonts.textFrame;
  if (!fresh) return text;
  MonoTextBitmap bitmap;
  text.drawn = fonts.currentFont && RasterizeText(fonts.currentFont, utf8, &bitmap);
  text.list = glGenLists(1);
  glNewList(text.list, GL_COMPILE);
  if (text.drawn && bitmap.width > 0) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBitmap(bitmap.width, bitmap.height, 0, 0, static_cast<float>(bitmap.width + TEXT_ADVANCE_GAP), 0,
             bitmap.bits.data());
  }
  glEndList();
  text.bitmapWidth = text.drawn ? bitmap.width : 0;
  text.bitmapHeight = text.drawn ? bitmap.height : 0;
  text.measured = fonts.currentFont && MeasureText(fonts.currentFont, utf8, &text.textWidth, &text.textHeight);
  if (!text.measured) text.textWidth = text.textHeight = 0;
  return text;
}

}  // namespace

PanelFontSizes PanelFontSizesFor(int windowWidth, int windowHeight, double displayScale) {
  PanelFontSizes sizes = windowWidth < WIDE_SCREEN * displayScale ? NARROW_SCREEN_FONTS : WIDE_SCREEN_FONTS;
  for (PanelFontSpec* font : {&sizes.big, &sizes.mid, &sizes.small}) font->height = ScaledHeight(*font, displayScale);
  sizes.big.height = std::min(sizes.big.height, std::max(windowHeight / BIG_FONT_HEIGHTS_PER_WINDOW, 1));
  return sizes;
}

TextFont* MakePanelFont(int height, int weight) { return OpenTextFont(PANEL_FONT_FAMILY, height, weight); }

void MakePanelFonts(PanelFonts& fonts, bool previewMode, int windowWidth, int windowHeight, double displayScale) {
  const PanelFontSizes sizes =
      previewMode ? PanelFontSizes{{}, {}, {ScaledHeight(PREVIEW_SMALL_FONT, displayScale), PREVIEW_SMALL_FONT.weight}}
                  : PanelFontSizesFor(windowWidth, windowHeight, displayScale);
  if (fonts.made && fonts.sizes == sizes) return;
  // Compiled strings are kept by font: none may outlive its font.
  FreeCompiledTexts(fonts);
  for (TextFont** font : {&fonts.bigFont, &fonts.midFont, &fonts.smallFont}) {
    if (*font) CloseTextFont(*font);
    *font = nullptr;
  }
  fonts.made = true;
  fonts.sizes = sizes;
  if (!previewMode) {
    fonts.bigFont = MakePanelFont(sizes.big.height, sizes.big.weight);
    fonts.midFont = MakePanelFont(sizes.mid.height, sizes.mid.weight);
  }
  fonts.smallFont = MakePanelFont(sizes.small.height, sizes.small.weight);
  fonts.currentFont = fonts.smallFont;
}

void FreeCompiledTexts(PanelFonts& fonts) {
  for (const auto& [key, text] : fonts.compiledTexts) glDeleteLists(text.list, 1);
  fonts.compiledTexts.clear();
  fonts.textList = 0;
}

TextFont* SelectTextFont(PanelFonts& fonts, TextFont* font) {
  TextFont* previous = fonts.currentFont;
  fonts.currentFont = font;
  return previous;
}

bool CompileText(PanelFonts& fonts, std::string_view utf8, int* width, int* height) {
  const CompiledText& text = CompiledTextOf(fonts, utf8);
  fonts.textList = text.list;
  *width = text.bitmapWidth;
  *height = text.bitmapHeight;
  return text.drawn;
}

bool MeasureText(PanelFonts& fonts, std::string_view utf8, double* width, double* height) {
  const CompiledText& text = CompiledTextOf(fonts, utf8);
  fonts.textList = text.list;
  *width = text.textWidth;
  *height = text.textHeight;
  return text.measured;
}

void DrawCompiledText(const PanelFonts& fonts) { glCallList(fonts.textList); }

void RenderText(PanelFonts& fonts, std::string_view utf8) {
  int width = 0, height = 0;
  CompileText(fonts, utf8, &width, &height);
  DrawCompiledText(fonts);
}

void BeginTextLayer(PanelFonts& fonts) {
  fonts.shownBoxes.clear();
  ++fonts.textFrame;
  std::erase_if(fonts.compiledTexts, [&fonts](const auto& entry) {
    const bool stale = entry.second.lastFrame + 1 < fonts.textFrame;
    if (stale) glDeleteLists(entry.second.list, 1);
    return stale;
  });
}

std::vector<PanelString> LayOutInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now) {
  PanelFonts& fonts = scene.fonts;
  SelectTextFont(fonts, fonts.smallFont);
  const PanelLayout layout = MeasurePanelLayout(fonts, scene.pixelUnit);
  PanelStrings strings{fonts, scene.pixelUnit, {}, 0};
  // Most wanted first: the time and date, where the observer is, then the
  // panel from the top down, and the warning, which is long, last.
  AddDateAndTime(strings, scene, layout, now);
  AddCoordinates(strings, scene, layout, texts);
  AddBodyBlock(strings, layout, texts, texts.sun, 10);
  AddLabelAndValue(strings, layout, 7, texts.dayLengthLabel, texts.dayLength);
  AddBodyBlock(strings, layout, texts, texts.moon, 5);
  AddLabelAndValue(strings, layout, 2, texts.lunarDayLabel, texts.lunarDay);
  MarkWhatFits(scene, strings.list);
  return std::move(strings.list);
}

void DrawInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now) {
  for (const PanelString& text : LayOutInfoPanel(scene, texts, now)) {
    if (text.shown) PlaceText(scene.fonts, text);
  }
}

void DrawMakerCaption(SceneState& scene, const char* site) {
  PanelFonts& fonts = scene.fonts;
  if (fonts.captionCounter < CAPTION_LAST_CALL || scene.previewMode) {
    ++fonts.captionCounter;
    if (fonts.captionCounter > CAPTION_FADE_IN_AFTER && fonts.captionCounter < CAPTION_FADE_IN_UNTIL &&
        fonts.captionAlpha < 1) {
      fonts.captionAlpha += CAPTION_FADE_IN_STEP;
    }
    if (fonts.captionCounter > CAPTION_FADE_OUT_AFTER && fonts.captionAlpha > 0) {
      fonts.captionAlpha -= CAPTION_FADE_OUT_STEP;
    }
  }
  if (fonts.captionCounter <= CAPTION_SHOWN_AFTER) return;
  // Faded out for good: nothing to see, so nothing to rasterise.
  if (!scene.previewMode && fonts.captionAlpha <= 0) return;
  SelectTextFont(fonts, fonts.smallFont);
  const float color[4] = {CAPTION_COLOR[0], CAPTION_COLOR[1], CAPTION_COLOR[2],
                          scene.previewMode ? 1.0f : static_cast<float>(fonts.captionAlpha)};
  PanelStrings caption{fonts, scene.pixelUnit, {}, 0};
  if (scene.previewMode) {
    caption.Add(3, 3, color, site);
  } else {
    caption.AddRightAligned(scene.sceneWidth - 2, 2, color, site);
  }
  MarkWhatFits(scene, caption.list);
  if (caption.list.front().shown) PlaceText(fonts, caption.list.front());
}

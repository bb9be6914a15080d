#include "screensaver/render/text_overlay.h"

#include <GL/gl.h>

#include <string>

#include "common/codepage.h"
#include "platform/system/date_text.h"
#include "platform/text/text_raster.h"

namespace {

constexpr char PANEL_FONT_FAMILY[] = "Arial";
constexpr int WIDE_SCREEN = 1024;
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

// Sets the colour, then the raster position, so the position takes the colour.
void PlaceText(PanelFonts& fonts, double x, double y, const float (&color)[4], std::string_view utf8) {
  glColor4fv(color);
  glRasterPos3d(x, y, TEXT_Z);
  RenderText(fonts, utf8);
}

// Width of the text in scene units.
double SceneWidth(PanelFonts& fonts, std::string_view utf8, double pixelUnit) {
  double width = 0, height = 0;
  MeasureText(fonts, utf8, &width, &height);
  return width * pixelUnit;
}

void PlaceRightAligned(PanelFonts& fonts, double right, double y, const float (&color)[4], std::string_view utf8,
                       double pixelUnit) {
  PlaceText(fonts, right - SceneWidth(fonts, utf8, pixelUnit), y, color, utf8);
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

// A label right-aligned to the label column and its value after it.
void PlaceLabelAndValue(PanelFonts& fonts, const PanelLayout& layout, int row, const char* label, const char* value,
                        double pixelUnit) {
  PlaceRightAligned(fonts, layout.labelRight, layout.Row(row), PANEL_COLOR, Utf8(label), pixelUnit);
  PlaceText(fonts, layout.valueLeft, layout.Row(row), PANEL_COLOR, Utf8(value));
}

// A label of the second column, set a little left of it, and its value.
void PlaceSecondColumn(PanelFonts& fonts, const PanelLayout& layout, int row, const char* label, const char* value,
                       double pixelUnit) {
  const std::string text = Utf8(label);
  PlaceText(fonts, 0.95 * (layout.value2Left - SceneWidth(fonts, text, pixelUnit)), layout.Row(row), PANEL_COLOR,
            text);
  PlaceText(fonts, layout.value2Left, layout.Row(row), PANEL_COLOR, Utf8(value));
}

void PlaceBodyBlock(PanelFonts& fonts, const PanelLayout& layout, const PanelTexts& texts, const PanelBodyTexts& body,
                    int titleRow, double pixelUnit) {
  TextFont* small = SelectTextFont(fonts, fonts.midFont);
  PlaceText(fonts, 1, layout.Row(titleRow), PANEL_COLOR, Utf8(body.title));
  SelectTextFont(fonts, small);
  if (body.zodiac[0]) PlaceText(fonts, layout.valueLeft, layout.Row(titleRow), PANEL_COLOR, Utf8(body.zodiac));
  PlaceLabelAndValue(fonts, layout, titleRow - 1, texts.riseLabel, body.rise, pixelUnit);
  PlaceSecondColumn(fonts, layout, titleRow - 1, texts.heightLabel, body.height, pixelUnit);
  PlaceSecondColumn(fonts, layout, titleRow - 2, texts.azimuthLabel, body.azimuth, pixelUnit);
  PlaceLabelAndValue(fonts, layout, titleRow - 2, texts.setLabel, body.set, pixelUnit);
}

}  // namespace

PanelFontSizes PanelFontSizesFor(int screenWidth) {
  return screenWidth < WIDE_SCREEN ? NARROW_SCREEN_FONTS : WIDE_SCREEN_FONTS;
}

TextFont* MakePanelFont(int height, int weight) { return OpenTextFont(PANEL_FONT_FAMILY, height, weight); }

void MakePanelFonts(PanelFonts& fonts, bool previewMode, int screenWidth) {
  if (fonts.made) return;
  fonts.made = true;
  fonts.textList = glGenLists(1);
  if (previewMode) {
    fonts.smallFont = MakePanelFont(PREVIEW_SMALL_FONT.height, PREVIEW_SMALL_FONT.weight);
  } else {
    const PanelFontSizes sizes = PanelFontSizesFor(screenWidth);
    fonts.bigFont = MakePanelFont(sizes.big.height, sizes.big.weight);
    fonts.midFont = MakePanelFont(sizes.mid.height, sizes.mid.weight);
    fonts.smallFont = MakePanelFont(sizes.small.height, sizes.small.weight);
  }
  fonts.currentFont = fonts.smallFont;
}

TextFont* SelectTextFont(PanelFonts& fonts, TextFont* font) {
  TextFont* previous = fonts.currentFont;
  fonts.currentFont = font;
  return previous;
}

bool CompileText(PanelFonts& fonts, std::string_view utf8, int* width, int* height) {
  MonoTextBitmap bitmap;
  const bool drawn = fonts.currentFont && RasterizeText(fonts.currentFont, utf8, &bitmap);
  glNewList(fonts.textList, GL_COMPILE);
  if (drawn && bitmap.width > 0) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBitmap(bitmap.width, bitmap.height, 0, 0, static_cast<float>(bitmap.width + TEXT_ADVANCE_GAP), 0,
             bitmap.bits.data());
  }
  glEndList();
  *width = drawn ? bitmap.width : 0;
  *height = drawn ? bitmap.height : 0;
  return drawn;
}

bool MeasureText(PanelFonts& fonts, std::string_view utf8, double* width, double* height) {
  int bitmapWidth = 0, bitmapHeight = 0;
  CompileText(fonts, utf8, &bitmapWidth, &bitmapHeight);
  int textWidth = 0, textHeight = 0;
  if (!fonts.currentFont || !MeasureText(fonts.currentFont, utf8, &textWidth, &textHeight)) {
    *width = *height = 0;
    return false;
  }
  *width = textWidth;
  *height = textHeight;
  return true;
}

void DrawCompiledText(const PanelFonts& fonts) {
  glPushAttrib(GL_LIST_BIT);
  glCallList(fonts.textList);
  glPopAttrib();
}

void RenderText(PanelFonts& fonts, std::string_view utf8) {
  int width = 0, height = 0;
  CompileText(fonts, utf8, &width, &height);
  DrawCompiledText(fonts);
}

void DrawInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now) {
  PanelFonts& fonts = scene.fonts;
  const double u = scene.pixelUnit;
  const double W = scene.sceneWidth, H = scene.sceneHeight;
  SelectTextFont(fonts, fonts.smallFont);
  const PanelLayout layout = MeasurePanelLayout(fonts, u);

  PlaceBodyBlock(fonts, layout, texts, texts.sun, 10, u);
  PlaceLabelAndValue(fonts, layout, 7, texts.dayLengthLabel, texts.dayLength, u);
  PlaceBodyBlock(fonts, layout, texts, texts.moon, 5, u);
  PlaceLabelAndValue(fonts, layout, 2, texts.lunarDayLabel, texts.lunarDay, u);

  const std::string title = Utf8(texts.coordinatesTitle);
  PlaceText(fonts, 1, H - layout.lineStep, COORDINATES_COLOR, title);
  if (texts.setUpLocation[0]) {
    // After the title on the same line.
    PlaceText(fonts, SceneWidth(fonts, title, u) + 2, H - layout.lineStep, WARNING_COLOR, Utf8(texts.setUpLocation));
  }
  PlaceText(fonts, 1, H - 2.1 * layout.lineStep, COORDINATES_COLOR, Utf8(texts.latitude));
  PlaceText(fonts, 1, H - 3.1 * layout.lineStep, COORDINATES_COLOR, Utf8(texts.longitude));

  std::string date, time;
  if (FormatLongDate(now, &date)) PlaceRightAligned(fonts, W - 2, H - layout.lineStep, COORDINATES_COLOR, date, u);
  if (FormatLongTime(now, &time)) {
    SelectTextFont(fonts, fonts.bigFont);
    double width = 0, height = 0;
    MeasureText(fonts, time, &width, &height);
    // The height scales by sceneHeight / screen width, as it always has.
    const double y = H - (height * H / scene.screenWidth + 1.5 * layout.lineStep);
    PlaceText(fonts, W - 2 - width * u, y, TIME_COLOR, time);
    SelectTextFont(fonts, fonts.smallFont);
  }
}

void DrawMakerCaption(SceneState& scene) {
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
  if (scene.previewMode) {
    const float color[4] = {CAPTION_COLOR[0], CAPTION_COLOR[1], CAPTION_COLOR[2], 1.0f};
    PlaceText(fonts, 3, 3, color, MAKER_WEB_SITE);
  } else {
    const float color[4] = {CAPTION_COLOR[0], CAPTION_COLOR[1], CAPTION_COLOR[2], static_cast<float>(fonts.captionAlpha)};
    PlaceRightAligned(fonts, scene.sceneWidth - 2, 2, color, MAKER_WEB_SITE, scene.pixelUnit);
  }
}

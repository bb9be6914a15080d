// Text over the scene: strings rasterised into 1-bit bitmaps and drawn with
// glBitmap at the raster position, in the current colour. The info panel, the
// coordinates, the date and time, and the maker caption are laid out with it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "screensaver/render/panel_texts.h"
#include "screensaver/render/scene_state.h"

// By the drawing area's width in the desktop's own pixels (its width over
// `displayScale`), each height times `displayScale`, the large font no taller
// than an eighth of the area's height, so that the clock keeps to its corner
// in a small window; in preview only the small font is made, at
// PREVIEW_SMALL_FONT times the scale.
PanelFontSizes PanelFontSizesFor(int windowWidth, int windowHeight, double displayScale);
inline constexpr PanelFontSpec PREVIEW_SMALL_FONT = {14, 400};

// An Arial font of that cell height and weight; null when none can be had
// (then nothing is measured or drawn with it).
TextFont* MakePanelFont(int height, int weight);

// Makes the fonts the mode and the drawing area need; again only when the
// area has changed to one that wants other sizes.
void MakePanelFonts(PanelFonts& fonts, bool previewMode, int windowWidth, int windowHeight, double displayScale);

// Deletes the display lists of the compiled strings; each is compiled again
// at its next use.
void FreeCompiledTexts(PanelFonts& fonts);

// Makes `font` current for the next measuring and drawing; returns the
// previous one.
TextFont* SelectTextFont(PanelFonts& fonts, TextFont* font);

// Makes the text display list the one of UTF-8 text in the current font,
// rasterised and compiled at its first use and kept while frames keep using
// it; gives the bitmap's width and height in pixels. False (and an empty
// list) when there is no font or the text cannot be drawn.
bool CompileText(PanelFonts& fonts, std::string_view utf8, int* width, int* height);

// CompileText, giving the text's extent in pixels rather than the bitmap's
// padded width.
bool MeasureText(PanelFonts& fonts, std::string_view utf8, double* width, double* height);

// Calls the text display list. It is called by its own name, which the list
// base (the state glCallLists adds to names) does not change, so nothing of
// the list state needs saving around it.
void DrawCompiledText(const PanelFonts& fonts);

// CompileText, then DrawCompiledText.
void RenderText(PanelFonts& fonts, std::string_view utf8);

// One string of the info panel where the layout puts it.
struct PanelString {
  double x = 0, y = 0;            // lower left corner, scene units
  double width = 0, height = 0;   // extent, pixels
  TextFont* font = nullptr;
  const float* color = nullptr;   // RGBA
  std::string utf8;
  // Strings of one group (a label and its value) show together or not at
  // all; lower groups are placed first and win where strings would collide.
  int group = 0;
  bool shown = false;  // inside the drawing area and clear of every string shown before it
};

// Forgets where the previous frame's text went; called before a frame's text.
void BeginTextLayer(PanelFonts& fonts);

// Lays out the info panel, the coordinates and the date and time for the
// drawing area, then marks the strings that can be shown: those that lie
// wholly inside the area and overprint no string of an earlier group.
std::vector<PanelString> LayOutInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now);

// The info panel (bottom left), the coordinates (top left) and the date and
// time (top right), as laid out; only when the panel is shown and not in preview.
void DrawInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now);

// The caption with the maker's web site, `site`: fades in after 50 calls, holds,
// fades out after 200 and is no longer drawn after 350; always shown in
// preview. Left out where it would overprint the panel or leave the area.
void DrawMakerCaption(SceneState& scene, const char* site);

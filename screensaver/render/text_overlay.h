// Text over the scene: strings rasterised into 1-bit bitmaps and drawn with
// glBitmap at the raster position, in the current colour. The info panel, the
// coordinates, the date and time, and the maker caption are laid out with it.
#pragma once

#include <ctime>
#include <string_view>

#include "screensaver/app/maker.h"
#include "screensaver/app/panel_text.h"
#include "screensaver/render/scene_state.h"

// Heights (character cells, pixels) and weights of the panel's fonts.
struct PanelFontSpec {
  int height, weight;
};
struct PanelFontSizes {
  PanelFontSpec big, mid, small;
};
// By the primary display's width; in preview only the small font is made, at
// PREVIEW_SMALL_FONT.
PanelFontSizes PanelFontSizesFor(int screenWidth);
inline constexpr PanelFontSpec PREVIEW_SMALL_FONT = {14, 400};

// An Arial font of that cell height and weight; null when none can be had
// (then nothing is measured or drawn with it).
TextFont* MakePanelFont(int height, int weight);

// Makes the fonts the mode needs, once.
void MakePanelFonts(PanelFonts& fonts, bool previewMode, int screenWidth);

// Makes `font` current for the next measuring and drawing; returns the
// previous one.
TextFont* SelectTextFont(PanelFonts& fonts, TextFont* font);

// Rasterises UTF-8 text in the current font and compiles it into the text
// display list; gives the bitmap's width and height in pixels. False (and an
// empty list) when there is no font or the text cannot be drawn.
bool CompileText(PanelFonts& fonts, std::string_view utf8, int* width, int* height);

// CompileText, giving the text's extent in pixels rather than the bitmap's
// padded width.
bool MeasureText(PanelFonts& fonts, std::string_view utf8, double* width, double* height);

// Calls the text display list with the list state saved around it.
void DrawCompiledText(const PanelFonts& fonts);

// CompileText, then DrawCompiledText.
void RenderText(PanelFonts& fonts, std::string_view utf8);

// The info panel (bottom left), the coordinates (top left) and the date and
// time (top right); only when the panel is shown and not in preview.
void DrawInfoPanel(SceneState& scene, const PanelTexts& texts, time_t now);

// The caption with the maker's web site: fades in after 50 calls, holds,
// fades out after 200 and is no longer drawn after 350; always shown in preview.
void DrawMakerCaption(SceneState& scene);

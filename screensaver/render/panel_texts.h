// The strings the information panel shows, as Windows-1251 bytes: made by
// the program (labels in its language, the sky report's values formatted),
// drawn by the text layer as they are.
#pragma once

#include <cstddef>

inline constexpr size_t PANEL_TEXT_SIZE = 128;

struct PanelBodyTexts {
  char title[PANEL_TEXT_SIZE];   // "Sun:"
  char zodiac[PANEL_TEXT_SIZE];  // "In zodiac sign Sagittarius"; empty for a sign outside 0..11
  char rise[PANEL_TEXT_SIZE];
  char set[PANEL_TEXT_SIZE];
  char height[PANEL_TEXT_SIZE];
  char azimuth[PANEL_TEXT_SIZE];
};

struct PanelTexts {
  char riseLabel[PANEL_TEXT_SIZE];
  char setLabel[PANEL_TEXT_SIZE];
  char heightLabel[PANEL_TEXT_SIZE];
  char azimuthLabel[PANEL_TEXT_SIZE];
  char dayLengthLabel[PANEL_TEXT_SIZE];
  char lunarDayLabel[PANEL_TEXT_SIZE];
  PanelBodyTexts sun, moon;
  char dayLength[PANEL_TEXT_SIZE];
  char lunarDay[PANEL_TEXT_SIZE];  // the lunar-day text, or "--" when undetermined
  char coordinatesTitle[PANEL_TEXT_SIZE];
  char setUpLocation[PANEL_TEXT_SIZE];  // empty unless the location was defaulted
  char latitude[PANEL_TEXT_SIZE];       // magnitude with " N" or " S"
  char longitude[PANEL_TEXT_SIZE];      // magnitude with " E" or " W"
};

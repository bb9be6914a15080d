// PNG pictures of rendered frames, for velmora-snapshot and the tests' screenshots.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes top-down RGBA8 rows as an 8-bit RGB PNG: the frame's alpha is
// whatever blending left there, not transparency anyone asked for. False, with
// *error set, when libpng fails.
bool WritePng(std::FILE* file, const std::vector<unsigned char>& rgba, int width, int height, std::string* error);

// PNG pictures of rendered frames, for velmora-snapshot and the tests' screenshots.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes top-down RGBA8 rows as an 8-bit RGB PNG: the frame's alpha is
// whatever blending left there, not transparency anyone asked for. False, with
// *error set, when libpng fails.
bool WritePng(std::FILE* file, const std::vector<unsigned char>& rgba, int width, int height, std::string* error);

// PNG files that are whole or not there: each is written under a temporary
// name in the folder it goes to and gets its name only once complete, so
// that a failure, or a signal that ends the process, leaves no partial
// picture under that name. False, with *error set and no file left, when
// anything fails.

// Writes the picture to `path`, replacing whatever was there.
bool ReplaceWithPng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
                    std::string* error);

// Writes the picture under a name no file in the folder has: `stem` + ".png",
// else `stem` + "-2.png", "-3.png" and on; *path is the one it got.
bool AddPngUnderNewName(const std::string& stem, const std::vector<unsigned char>& rgba, int width, int height,
                        std::string* path, std::string* error);

// Removes the temporary file of a write in progress, if there is one. Only
// async-signal-safe calls: for a signal handler that ends the process.
void RemoveUnfinishedPng();

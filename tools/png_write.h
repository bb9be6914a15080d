// PNG pictures of rendered frames, for velmora-snapshot, velmora-wallpaper
// and the tests' screenshots.
#pragma once

#include <string>
#include <vector>

// PNG files that are whole or not there: each picture is made in memory,
// then written under a temporary name in the folder it goes to and given its
// name only once complete (base/files' replacement), so that a failure, or a
// signal that ends the process, leaves no partial picture under that name.
// The pixels are top-down RGBA8 rows, written as 8-bit RGB: the frame's alpha
// is whatever blending left there, not transparency anyone asked for. False,
// with *error set and no file left, when anything fails.

// Writes the picture to `path`, replacing the file there (through a symbolic
// link, the file it names), whose permission bits it keeps.
bool ReplaceWithPng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
                    std::string* error);

// Writes the picture under a name no file in the folder had: `stem` + ".png",
// else `stem` + "-2.png", "-3.png" and on; *path is the one it got.
bool AddPngUnderNewName(const std::string& stem, const std::vector<unsigned char>& rgba, int width, int height,
                        std::string* path, std::string* error);

// Removes the temporary file of a write in progress, if there is one. Only
// async-signal-safe calls: for a signal handler that ends the process.
void RemoveUnfinishedPng();

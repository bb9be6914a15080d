// The scene's four textures: the Earth and the clouds from BMP files, and the
// generated atmosphere rim and flare glow.
#pragma once

#include "screensaver/render/scene_state.h"

// Earth and cloud sizes assumed when a file's header cannot be read.
inline constexpr int DEFAULT_EARTH_WIDTH = 2048, DEFAULT_EARTH_HEIGHT = 1024;
inline constexpr int DEFAULT_CLOUD_WIDTH = 1024, DEFAULT_CLOUD_HEIGHT = 512;

// Makes and uploads the four textures (needs a current context). A missing
// or unreadable Earth file leaves earthTextureLoaded false (the globe is then
// drawn untextured); a missing cloud file gives a fully transparent layer.
void LoadSceneTextures(TextureSet& textures, const char* earthPath, const char* cloudPath);

// Makes and uploads the city lights from the night map's BMP file (needs a
// current context). False, with nothing made, when the file cannot be read:
// the lights are then left out.
bool LoadNightTexture(TextureSet& textures, const char* nightPath);

// Deletes the textures and forgets their names.
void FreeSceneTextures(TextureSet& textures);

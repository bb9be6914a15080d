#include "screensaver/render/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "screensaver/render/bmp_image.h"

namespace {

// The rim is pale yellow, the glow white.
constexpr unsigned char RIM_COLOR[3] = {255, 255, 215};
constexpr unsigned char GLOW_COLOR[3] = {255, 255, 255};

struct ImageFile {
  BmpSize size;
  bool readable = false;
  std::vector<unsigned char> pixels;
  size_t byteCount = 0;
};

ImageFile ReadImageFile(const char* path, int defaultWidth, int defaultHeight) {
  ImageFile image;
  image.size = BmpSize{defaultWidth, defaultHeight};
  image.readable = ReadBmpHeader(path, &image.size);
  return image;
}

void ReadImagePixels(ImageFile& image, const char* path) {
  // A header that cannot be trusted means no pixels either.
  if (!image.readable) return;
  image.pixels.assign(BmpPixelBufferSize(image.size), 0);
  image.byteCount = ReadBmpPixels(path, image.pixels.data(), image.pixels.size());
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Both filters are linear, so only level 0 is ever sampled. The mipmap
// builder matters only where it rescales level 0 itself: sizes that are not
// powers of two or exceed the GL's limit. Other sizes (every shipped texture)
// skip it, and with it a third more texture memory and its start-up time.
bool BuilderRescales(int width, int height) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return !IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width > largest || height > largest;
}

void Upload(GLuint name, int width, int height, const std::vector<unsigned char>& texels, bool mipmaps) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  if (mipmaps && BuilderRescales(width, height)) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
}

}  // namespace

void LoadSceneTextures(TextureSet& textures, const char* earthPath, const char* cloudPath) {
  GLuint names[4];
  glGenTextures(4, names);
  textures.earthTexture = names[0];
  textures.cloudTexture = names[1];
  textures.rimTexture = names[2];
  textures.glowTexture = names[3];

  // One picture at a time, its file buffer gone before the next is read: the
  // start's peak memory holds one picture's buffers, not both.
  {
    ImageFile earth = ReadImageFile(earthPath, DEFAULT_EARTH_WIDTH, DEFAULT_EARTH_HEIGHT);
    ReadImagePixels(earth, earthPath);
    textures.earthWidth = earth.size.width;
    textures.earthHeight = earth.size.height;
    textures.earthTextureLoaded = earth.byteCount > 0;
    Upload(textures.earthTexture, earth.size.width, earth.size.height,
           EarthTexels(earth.pixels.data(), earth.byteCount, earth.size), true);
  }
  {
    ImageFile clouds = ReadImageFile(cloudPath, DEFAULT_CLOUD_WIDTH, DEFAULT_CLOUD_HEIGHT);
    ReadImagePixels(clouds, cloudPath);
    textures.cloudWidth = clouds.size.width;
    textures.cloudHeight = clouds.size.height;
    Upload(textures.cloudTexture, clouds.size.width, clouds.size.height,
           CloudTexels(clouds.pixels.data(), clouds.byteCount, clouds.size), true);
  }

  unsigned char rimAlpha[RIM_HEIGHT];
  unsigned char glowAlpha[GLOW_HEIGHT];
  MakeRimAlpha(rimAlpha);
  MakeGlowAlpha(glowAlpha);
  Upload(textures.rimTexture, RIM_WIDTH, RIM_HEIGHT,
         RowAlphaTexels(rimAlpha, RIM_WIDTH, RIM_HEIGHT, RIM_COLOR[0], RIM_COLOR[1], RIM_COLOR[2]), true);
  Upload(textures.glowTexture, GLOW_WIDTH, GLOW_HEIGHT,
         RowAlphaTexels(glowAlpha, GLOW_WIDTH, GLOW_HEIGHT, GLOW_COLOR[0], GLOW_COLOR[1], GLOW_COLOR[2]), false);
}

bool LoadNightTexture(TextureSet& textures, const char* nightPath) {
  ImageFile night = ReadImageFile(nightPath, DEFAULT_EARTH_WIDTH, DEFAULT_EARTH_HEIGHT);
  ReadImagePixels(night, nightPath);
  if (night.byteCount == 0) return false;
  glGenTextures(1, &textures.nightTexture);
  // Opaque colour like the Earth's: black where no city shines.
  Upload(textures.nightTexture, night.size.width, night.size.height,
         EarthTexels(night.pixels.data(), night.byteCount, night.size), true);
  textures.nightTextureLoaded = true;
  return true;
}

void FreeSceneTextures(TextureSet& textures) {
  const GLuint names[5] = {textures.earthTexture, textures.cloudTexture, textures.rimTexture, textures.glowTexture,
                           textures.nightTexture};
  glDeleteTextures(5, names);
  textures.earthTexture = textures.cloudTexture = textures.rimTexture = textures.glowTexture = 0;
  textures.nightTexture = 0;
  textures.nightTextureLoaded = false;
}

#include "screensaver/render/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <vector>

#include "screensaver/render/bmp_image.h"

namespace {

// The rim is pale yellow, the glow white.
constexpr unsigned char RIM_COLOR[3] = {255, 255, 215};
constexpr unsigned char GLOW_COLOR[3] = {255, 255, 255};

// A picture's size and pixel bytes, BmpPixelBytes of that size of which the
// first byteCount were read. The rest is left as the allocation gave it:
// zeroing the whole first would touch every page of a buffer that the file
// fills anyway.
struct ImageFile {
  BmpSize size;
  std::unique_ptr<unsigned char[]> pixels;
  size_t byteCount = 0;
};

// A header that cannot be trusted means the default size and no pixels.
ImageFile ReadImageFile(const char* path, int defaultWidth, int defaultHeight) {
  ImageFile image;
  image.size = BmpSize{defaultWidth, defaultHeight};
  const bool readable = ReadBmpHeader(path, &image.size);
  image.pixels = std::make_unique_for_overwrite<unsigned char[]>(BmpPixelBytes(image.size));
  if (readable) image.byteCount = ReadBmpPixels(path, image.pixels.get(), BmpPixelBytes(image.size));
  return image;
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

// `format` is GL_RGB, GL_RGBA or GL_ALPHA, for the texels and the texture
// alike: an opaque picture needs no alpha channel, nor a white one colour
// channels, which would only take more memory, in the driver too. Rows are
// packed, whatever their width.
void Upload(GLuint name, int width, int height, GLenum format, const unsigned char* texels, bool mipmaps) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, texels);
  if (mipmaps && BuilderRescales(width, height)) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, texels);
  }
}

// The Earth's and the night map's colour, made from the file's bytes in
// their own buffer.
void UploadOpaquePicture(GLuint name, ImageFile& image) {
  MakeRgbTexelsInPlace(image.pixels.get(), image.byteCount, image.size);
  Upload(name, image.size.width, image.size.height, GL_RGB, image.pixels.get(), true);
}

}  // namespace

void LoadSceneTextures(TextureSet& textures, const char* earthPath, const char* cloudPath) {
  GLuint names[4];
  glGenTextures(4, names);
  textures.earthTexture = names[0];
  textures.cloudTexture = names[1];
  textures.rimTexture = names[2];
  textures.glowTexture = names[3];

  // One picture at a time, each buffer freed as soon as it is uploaded (the
  // driver keeps its own copy): the start's peak memory holds one picture's
  // buffers, not both.
  {
    ImageFile earth = ReadImageFile(earthPath, DEFAULT_EARTH_WIDTH, DEFAULT_EARTH_HEIGHT);
    textures.earthWidth = earth.size.width;
    textures.earthHeight = earth.size.height;
    textures.earthTextureLoaded = earth.byteCount > 0;
    UploadOpaquePicture(textures.earthTexture, earth);
  }
  {
    ImageFile clouds = ReadImageFile(cloudPath, DEFAULT_CLOUD_WIDTH, DEFAULT_CLOUD_HEIGHT);
    textures.cloudWidth = clouds.size.width;
    textures.cloudHeight = clouds.size.height;
    // White but for their opacity: an alpha texture, whose colour in the
    // default modulation is the lit fragment's, as white texels' would be.
    MakeAlphaTexelsInPlace(clouds.pixels.get(), clouds.byteCount, clouds.size);
    Upload(textures.cloudTexture, clouds.size.width, clouds.size.height, GL_ALPHA, clouds.pixels.get(), true);
  }

  unsigned char rimAlpha[RIM_HEIGHT];
  unsigned char glowAlpha[GLOW_HEIGHT];
  MakeRimAlpha(rimAlpha);
  MakeGlowAlpha(glowAlpha);
  const std::vector<unsigned char> rim =
      RowAlphaTexels(rimAlpha, RIM_WIDTH, RIM_HEIGHT, RIM_COLOR[0], RIM_COLOR[1], RIM_COLOR[2]);
  Upload(textures.rimTexture, RIM_WIDTH, RIM_HEIGHT, GL_RGBA, rim.data(), true);
  const std::vector<unsigned char> glow =
      RowAlphaTexels(glowAlpha, GLOW_WIDTH, GLOW_HEIGHT, GLOW_COLOR[0], GLOW_COLOR[1], GLOW_COLOR[2]);
  Upload(textures.glowTexture, GLOW_WIDTH, GLOW_HEIGHT, GL_RGBA, glow.data(), false);
}

bool LoadNightTexture(TextureSet& textures, const char* nightPath) {
  ImageFile night = ReadImageFile(nightPath, DEFAULT_EARTH_WIDTH, DEFAULT_EARTH_HEIGHT);
  if (night.byteCount == 0) return false;
  glGenTextures(1, &textures.nightTexture);
  // Opaque colour like the Earth's: black where no city shines.
  UploadOpaquePicture(textures.nightTexture, night);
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

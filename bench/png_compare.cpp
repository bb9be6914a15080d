// Compares two PNG pictures of the same size pixel by pixel and prints, on one
// line, the largest difference of any colour channel, the share and the
// number of pixels that differ at all and the rectangle they lie in:
//
//   png_compare A.png B.png [MASK.png]
//     ->   max_channel_difference 3 differing_pixels 0.0123 % (113) within x 10..52 y 3..18
//
// With MASK.png it also writes a mask of the differences: A in dim grey, and
// every differing pixel in red, brighter the larger its largest channel
// difference (at least half bright, so that a difference of 1 shows too).
//
// Exit status 0 when compared, 1 when a file cannot be read or written or
// the sizes differ, 2 for a wrong command line.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgb {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> bytes;
};

bool ReadRgb(const char* path, Rgb* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "png_compare: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture->width = image.width;
  picture->height = image.height;
  picture->bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture->bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_compare: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

bool WriteRgb(const char* path, const Rgb& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, picture.bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_compare: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: png_compare A.png B.png [MASK.png]\n");
    return 2;
  }
  Rgb a, b;
  if (!ReadRgb(argv[1], &a) || !ReadRgb(argv[2], &b)) return 1;
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "png_compare: %ux%u against %ux%u\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  Rgb mask{a.width, a.height, std::vector<unsigned char>(a.bytes.size())};
  int largest = 0;
  size_t differing = 0;
  // Where the differing pixels lie, from the top left.
  unsigned left = a.width, top = a.height, right = 0, bottom = 0;
  for (size_t pixel = 0; pixel < a.bytes.size(); pixel += 3) {
    int pixelLargest = 0;
    for (size_t channel = pixel; channel < pixel + 3; ++channel) {
      pixelLargest = std::max(pixelLargest, std::abs(a.bytes[channel] - b.bytes[channel]));
    }
    largest = std::max(largest, pixelLargest);
    const unsigned char grey =
        static_cast<unsigned char>((a.bytes[pixel] + a.bytes[pixel + 1] + a.bytes[pixel + 2]) / 12);
    const bool differs = pixelLargest != 0;
    mask.bytes[pixel] = differs ? static_cast<unsigned char>(std::min(255, 127 + pixelLargest)) : grey;
    mask.bytes[pixel + 1] = differs ? 0 : grey;
    mask.bytes[pixel + 2] = differs ? 0 : grey;
    if (!differs) continue;
    ++differing;
    const unsigned x = static_cast<unsigned>(pixel / 3 % a.width), y = static_cast<unsigned>(pixel / 3 / a.width);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const size_t pixels = a.bytes.size() / 3;
  std::printf("max_channel_difference %d differing_pixels %.4f %% (%zu)", largest,
              pixels > 0 ? 100.0 * static_cast<double>(differing) / static_cast<double>(pixels) : 0.0, differing);
  if (differing > 0) std::printf(" within x %u..%u y %u..%u", left, right, top, bottom);
  std::printf("\n");
  if (argc == 4 && !WriteRgb(argv[3], mask)) return 1;
  return 0;
}

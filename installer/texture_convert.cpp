#include "installer/texture_convert.h"

#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string_view>

#include "base/files.h"

namespace {

constexpr int BMP_HEADERS_SIZE = 54;
constexpr int BMP_INFO_HEADER_SIZE = 40;

static_assert(uint64_t{BMP_HEADERS_SIZE} + uint64_t{3 * MAX_TEXTURE_SIDE} * MAX_TEXTURE_SIDE < (uint64_t{1} << 31),
              "the largest BMP's sizes must fit the header's signed 32-bit fields");

// The library's error manager, with what the replaced handlers need to jump
// back; `manager` comes first so that the library's pointer to it is one to
// the whole trap.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  jmp_buf jumpBack;
  bool warned;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpBackWithMessage(j_common_ptr decompressor, bool warned) {
  JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(decompressor->err);
  trap->warned = warned;
  (*trap->manager.format_message)(decompressor, trap->message);
  longjmp(trap->jumpBack, 1);
}

[[noreturn]] void JumpBackOnError(j_common_ptr decompressor) { JumpBackWithMessage(decompressor, false); }

// Level -1 is a warning; the others are trace messages, which are not wanted.
void JumpBackOnWarning(j_common_ptr decompressor, int level) {
  if (level >= 0) return;
  JumpBackWithMessage(decompressor, true);
}

void PutLittleEndian(uint8_t* at, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool IsTextureSize(int width, int height) {
  return width > 0 && height > 0 && width <= MAX_TEXTURE_SIDE && height <= MAX_TEXTURE_SIDE;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + strerror(errno); }

// Bottom row first, each pixel as blue, green, red of its palette entry, rows
// padded with zero bytes to the stride.
std::unique_ptr<uint8_t[]> MakeBmpPixels(const QuantizedImage& image, size_t* size) {
  uint32_t stride = BmpRowStride(image.width);
  *size = size_t{stride} * image.height;
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[*size]());
  if (pixels == nullptr) return nullptr;
  for (int row = 0; row < image.height; ++row) {
    const uint8_t* source = image.indices.get() + size_t(image.height - 1 - row) * image.width;
    uint8_t* destination = pixels.get() + size_t{stride} * row;
    for (int x = 0; x < image.width; ++x) {
      destination[3 * x] = image.blue[source[x]];
      destination[3 * x + 1] = image.green[source[x]];
      destination[3 * x + 2] = image.red[source[x]];
    }
  }
  return pixels;
}

// The two headers of a bottom-up, uncompressed 24-bit image of that size.
void PutBmpHeaders(int width, int height, uint8_t (&headers)[BMP_HEADERS_SIZE]) {
  const uint32_t imageSize = BmpRowStride(width) * static_cast<uint32_t>(height);
  std::memset(headers, 0, sizeof headers);
  headers[0] = 'B';
  headers[1] = 'M';
  PutLittleEndian(headers + 2, BMP_HEADERS_SIZE + imageSize, 4);
  PutLittleEndian(headers + 10, BMP_HEADERS_SIZE, 4);
  PutLittleEndian(headers + 14, BMP_INFO_HEADER_SIZE, 4);
  PutLittleEndian(headers + 18, static_cast<uint32_t>(width), 4);
  PutLittleEndian(headers + 22, static_cast<uint32_t>(height), 4);
  PutLittleEndian(headers + 26, 1, 2);
  PutLittleEndian(headers + 28, TEXTURE_BITS_PER_PIXEL, 2);
  PutLittleEndian(headers + 34, imageSize, 4);
}

}  // namespace

uint32_t BmpRowStride(int width) { return (3 * static_cast<uint32_t>(width) + 3) & ~uint32_t{3}; }

bool DecodeJpegQuantized(FILE* file, QuantizedImage* image, std::string* error) {
  *image = QuantizedImage{};
  jpeg_decompress_struct decompressor;
  JpegErrorTrap trap;
  decompressor.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpBackOnError;
  trap.manager.emit_message = JumpBackOnWarning;
  if (setjmp(trap.jumpBack) != 0) {
    jpeg_destroy_decompress(&decompressor);
    *image = QuantizedImage{};
    *error = std::string(trap.warned ? "jpeg reports damaged data: " : "jpeg reports error during decompression: ") +
             trap.message;
    return false;
  }
  jpeg_create_decompress(&decompressor);
  jpeg_stdio_src(&decompressor, file);
  jpeg_read_header(&decompressor, TRUE);
  int width = static_cast<int>(decompressor.image_width);
  int height = static_cast<int>(decompressor.image_height);
  if (!IsTextureSize(width, height)) {
    jpeg_destroy_decompress(&decompressor);
    *error = "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
             std::to_string(MAX_TEXTURE_SIDE) + " on a side";
    return false;
  }
  decompressor.out_color_space = JCS_RGB;
  decompressor.quantize_colors = TRUE;
  decompressor.two_pass_quantize = TRUE;
  decompressor.desired_number_of_colors = 256;
  jpeg_start_decompress(&decompressor);

  size_t rowBytes = size_t{decompressor.output_width} * decompressor.output_components;
  image->indices.reset(new (std::nothrow) uint8_t[rowBytes * decompressor.output_height]);
  if (image->indices == nullptr) {
    jpeg_destroy_decompress(&decompressor);
    *error = "Couldn't create space for JPEG read";
    return false;
  }
  JSAMPARRAY row = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor), JPOOL_IMAGE,
                                                      static_cast<JDIMENSION>(rowBytes), 1);
  while (decompressor.output_scanline < decompressor.output_height) {
    uint8_t* destination = image->indices.get() + rowBytes * decompressor.output_scanline;
    jpeg_read_scanlines(&decompressor, row, 1);
    memcpy(destination, row[0], rowBytes);
  }
  image->width = static_cast<int>(decompressor.output_width);
  image->height = static_cast<int>(decompressor.output_height);
  image->colorCount = decompressor.actual_number_of_colors;
  for (int i = 0; i < image->colorCount; ++i) {
    image->red[i] = decompressor.colormap[0][i];
    image->green[i] = decompressor.colormap[1][i];
    image->blue[i] = decompressor.colormap[2][i];
  }
  jpeg_finish_decompress(&decompressor);
  jpeg_destroy_decompress(&decompressor);
  return true;
}

int ConvertJpegToBmp(const std::string& jpegPath, const std::string& bmpPath, int bitsPerPixel,
                     std::string* error) {
  if (bitsPerPixel != TEXTURE_BITS_PER_PIXEL) {
    *error = "only 24-bit BMP files are written, not " + std::to_string(bitsPerPixel) + "-bit";
    return TEXTURE_BMP_NOT_WRITTEN;
  }
  FILE* jpeg = OpenFileToRead(jpegPath);
  if (jpeg == nullptr) {
    *error = SystemError("cannot open the JPEG file");
    return TEXTURE_JPEG_NOT_OPENED;
  }
  QuantizedImage image;
  bool decoded = DecodeJpegQuantized(jpeg, &image, error);
  fclose(jpeg);
  if (!decoded) return TEXTURE_JPEG_DAMAGED;

  size_t size = 0;
  std::unique_ptr<uint8_t[]> pixels = MakeBmpPixels(image, &size);
  if (pixels == nullptr) {
    *error = "no memory for the BMP pixels";
    return TEXTURE_BMP_NOT_WRITTEN;
  }
  image.indices.reset();
  uint8_t headers[BMP_HEADERS_SIZE];
  PutBmpHeaders(image.width, image.height, headers);
  const FileReplaceResult result =
      ReplaceWholeFile(bmpPath,
                  {std::string_view(reinterpret_cast<const char*>(headers), sizeof headers),
                   std::string_view(reinterpret_cast<const char*>(pixels.get()), size)},
                  0666, ReplacedFileMode::KeepExisting);
  if (result != FileReplaceResult::Replaced) {
    *error = SystemError(result == FileReplaceResult::NotCreated ? "cannot create the BMP file"
                                                                 : "cannot write the BMP file");
    return TEXTURE_BMP_NOT_WRITTEN;
  }
  return TEXTURE_CONVERTED;
}

/*
 * Checks the conversion of JPEG textures into 24-bit BMP files, both through ConvertJpegToBmp and
 * through the command line tool. Test images are either the shipped JPEGs or small striped ones
 * written here, and the resulting BMP is taken apart byte by byte with helpers that share no code
 * with the converter. An independent full-colour decode serves as the reference for pixels. The
 * failure tests then look at the folder as a whole: the older BMP must survive and nothing extra
 * may appear. Each test works in its own temporary folder.
 */
#include "installer/texture_convert.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The 14-byte file header followed by the 40-byte information header; the pixel array starts right
// after them.
constexpr int BMP_HEADERS_SIZE = 54;

struct Rgb {
  int red, green, blue;
};

// A 256-colour palette with dithering keeps a pixel within this distance per
// channel of its true colour on these images.
constexpr int QUANTISATION_TOLERANCE = 24;

// Keeps its zero sizes when the file could not be opened, so a caller's check of the width catches
// that case.
struct JpegContent {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  std::vector<uint8_t> rgb;  // full colour, rows from the top
};

// Decodes without quantisation, as an independent reference for the converter.
JpegContent DecodeJpegFullColour(const std::string& path) {
  JpegContent content;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return content;
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr errorManager;
  // The error manager must be in place before the decompressor is created, as creation can already
  // report errors. The standard one ends the process on a fatal error, so this decoder is meant
  // for intact files.
  decompressor.err = jpeg_std_error(&errorManager);
  jpeg_create_decompress(&decompressor);
  jpeg_stdio_src(&decompressor, file);
  jpeg_read_header(&decompressor, TRUE);
  content.components = decompressor.num_components;
  content.progressive = decompressor.progressive_mode;
  // Output settings count only between reading the header and starting the decompression.
  decompressor.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decompressor);
  // The output size is settled by the start call, so it is read after it and before the buffer is
  // sized.
  content.width = static_cast<int>(decompressor.output_width);
  content.height = static_cast<int>(decompressor.output_height);
  content.rgb.resize(size_t(content.width) * content.height * 3);
  // Each read advances output_scanline, which therefore also tells where in the buffer the next
  // row belongs.
  while (decompressor.output_scanline < decompressor.output_height) {
    JSAMPROW row = content.rgb.data() + size_t(decompressor.output_scanline) * content.width * 3;
    jpeg_read_scanlines(&decompressor, &row, 1);
  }
  jpeg_finish_decompress(&decompressor);
  jpeg_destroy_decompress(&decompressor);
  fclose(file);
  return content;
}

// Quality 100 without chroma subsampling, so that every pixel decodes close to
// the colour it was given.
void WriteRgbJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct compressor;
  jpeg_error_mgr errorManager;
  compressor.err = jpeg_std_error(&errorManager);
  jpeg_create_compress(&compressor);
  jpeg_stdio_dest(&compressor, file);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_RGB;
  // Relies on the input colour space set above and resets quality and sampling, so the adjustments
  // must follow it.
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, 100, TRUE);
  // One sample per pixel in each component. The default would share chroma between neighbouring
  // pixels and blend the one-pixel stripes of the tests into each other.
  for (int c = 0; c < 3; ++c) {
    compressor.comp_info[c].h_samp_factor = 1;
    compressor.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&compressor, TRUE);
  while (compressor.next_scanline < compressor.image_height) {
    // The library's row type is not const, but compressing only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(compressor.next_scanline) * width * 3;
    jpeg_write_scanlines(&compressor, &row, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  fclose(file);
}

// Rows of red, green and blue from the top, repeated.
std::vector<uint8_t> StripedRgb(int width, int height) {
  static constexpr uint8_t STRIPES[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), STRIPES[y % 3], STRIPES[y % 3] + 3);
  }
  return rgb;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The temporary stream is closed before the function returns, so the content can be read back at
// once.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Goes from the highest byte down, shifting as it goes: the bytes 42 4D give first 0x4D, then
// 0x4D42. The cast to an unsigned byte keeps values from 0x80 up from being sign-extended over the
// bytes already gathered.
uint32_t LittleEndianAt(const std::string& bytes, size_t offset, int byteCount) {
  uint32_t value = 0;
  for (int i = byteCount - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// Blue, green, red of a pixel in the BMP's pixel array, whose row 0 is the
// image's bottom row.
Rgb BmpPixel(const std::string& bmp, uint32_t stride, int row, int x) {
  // With a stride of 8, pixel 1 of row 1 starts at 54 + 8 + 3 = 65. The stride, not three times
  // the width, separates the rows, as they may end in padding.
  size_t at = BMP_HEADERS_SIZE + size_t(stride) * row + 3 * size_t(x);
  return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]), static_cast<uint8_t>(bmp[at])};
}

void ExpectNear(Rgb actual, Rgb expected, int tolerance, const std::string& where) {
  EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
  EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
  EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
}

// Compares each header field at its fixed offset. The sizes follow from the arguments: 256 x 128
// with a stride of 768 gives 98304 bytes of pixels and a file of 98358. A file too short for the
// headers stops the check before any field is read.
void ExpectBmpHeaders(const std::string& bmp, uint32_t width, uint32_t height, uint32_t stride) {
  ASSERT_GE(bmp.size(), size_t{BMP_HEADERS_SIZE});
  struct Field {
    const char* name;
    size_t offset;
    int byteCount;
    uint32_t value;
  };
  const Field fields[] = {
      {"signature", 0, 2, 0x4D42},
      {"file size", 2, 4, BMP_HEADERS_SIZE + stride * height},
      {"reserved 1", 6, 2, 0},
      {"reserved 2", 8, 2, 0},
      {"pixel offset", 10, 4, BMP_HEADERS_SIZE},
      {"information header size", 14, 4, 40},
      {"width", 18, 4, width},
      {"height", 22, 4, height},
      {"planes", 26, 2, 1},
      {"bits per pixel", 28, 2, 24},
      {"compression", 30, 4, 0},
      {"image size", 34, 4, stride * height},
      {"horizontal resolution", 38, 4, 0},
      {"vertical resolution", 42, 4, 0},
      {"colours used", 46, 4, 0},
      {"important colours", 50, 4, 0},
  };
  for (const Field& field : fields) {
    EXPECT_EQ(LittleEndianAt(bmp, field.offset, field.byteCount), field.value) << field.name;
  }
}

// Gives each test an empty folder and removes it with all its contents afterwards, so that a test
// can compare the complete list of files.
class TextureFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-textures-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, hence the writable string, which holds
    // the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Lists the names directly inside the folder, subfolders included but not entered. The set sorts
  // them, as directory order is not defined.
  std::set<std::string> FilesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string folder_;
};

std::string ShippedJpeg(const std::string& name) { return std::string(VELMORA_SOURCE_DIR) + "/data/" + name; }

// What is known of one shipped JPEG and the BMP it must become. For 2048 x 1024 the size is 54 +
// 6144 * 1024 = 6291510.
struct ShippedTexture {
  const char* jpeg;
  int width;
  int height;
  bool progressive;
  size_t bmpSize;
};

// Found by GoogleTest when it prints the parameter; without it a failure would show the
// structure's raw bytes.
void PrintTo(const ShippedTexture& texture, std::ostream* out) { *out << texture.jpeg; }

class ShippedTextureTest : public TextureFolderTest, public ::testing::WithParamInterface<ShippedTexture> {};

TEST_P(ShippedTextureTest, ConvertsToTheScreenSaversBmp) {
  const ShippedTexture& texture = GetParam();
  JpegContent jpeg = DecodeJpegFullColour(ShippedJpeg(texture.jpeg));
  ASSERT_EQ(jpeg.width, texture.width);
  ASSERT_EQ(jpeg.height, texture.height);
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_EQ(jpeg.progressive, texture.progressive);

  std::string error;
  ASSERT_EQ(ConvertJpegToBmp(ShippedJpeg(texture.jpeg), PathOf("texture.bmp"), 24, &error), TEXTURE_CONVERTED)
      << error;
  std::string bmp = ReadFile(PathOf("texture.bmp"));
  ASSERT_EQ(bmp.size(), texture.bmpSize);
  // No padding is needed here: the widths 2048 and 256 give rows of 6144 and 768 bytes, both
  // multiples of 4.
  uint32_t stride = 3 * texture.width;
  ExpectBmpHeaders(bmp, texture.width, texture.height, stride);
  // The BMP alone may be there; a temporary file left by the converter would show up in this list.
  EXPECT_EQ(FilesIn(folder_), std::set<std::string>{"texture.bmp"});

  std::set<uint32_t> colours;
  // Without padding the pixels can be walked in steps of three from the first row to the last.
  // Finding at most 256 different colours shows that the image went through a palette although it
  // is stored with 24 bits per pixel.
  for (size_t at = BMP_HEADERS_SIZE; at + 3 <= bmp.size(); at += 3) {
    colours.insert(uint32_t{static_cast<uint8_t>(bmp[at])} << 16 | uint32_t{static_cast<uint8_t>(bmp[at + 1])} << 8 |
                   static_cast<uint8_t>(bmp[at + 2]));
  }
  EXPECT_LE(colours.size(), 256u);

  // The JPEG's top-left pixel opens the BMP's last row and its bottom-left one
  // the first row: exactly the quantised decode's palette entry, and close to
  // the full-colour one.
  FILE* file = fopen(ShippedJpeg(texture.jpeg).c_str(), "rb");
  ASSERT_NE(file, nullptr);
  QuantizedImage quantized;
  ASSERT_TRUE(DecodeJpegQuantized(file, &quantized, &error)) << error;
  fclose(file);
  EXPECT_LE(quantized.colorCount, 256);
  struct Corner {
    const char* name;
    int jpegRow;
    int bmpRow;
  };
  for (Corner corner : {Corner{"top left", 0, texture.height - 1}, Corner{"bottom left", texture.height - 1, 0}}) {
    // The indices hold one byte per pixel with rows from the top and no padding, so row times
    // width is the first pixel of a row.
    uint8_t index = quantized.indices[size_t(corner.jpegRow) * texture.width];
    Rgb bmpPixel = BmpPixel(bmp, stride, corner.bmpRow, 0);
    // Tolerance 0: decoding the same file again must give the very same palette colour.
    ExpectNear(bmpPixel, {quantized.red[index], quantized.green[index], quantized.blue[index]}, 0, corner.name);
    const uint8_t* full = jpeg.rgb.data() + size_t(corner.jpegRow) * texture.width * 3;
    ExpectNear(bmpPixel, {full[0], full[1], full[2]}, QUANTISATION_TOLERANCE, corner.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedTextureTest,
                         ::testing::Values(ShippedTexture{"earth.jpg", 2048, 1024, true, 6291510},
                                           ShippedTexture{"clouds.jpg", 2048, 1024, true, 6291510},
                                           ShippedTexture{"earth_small.jpg", 256, 128, false, 98358},
                                           ShippedTexture{"clouds_small.jpg", 256, 128, false, 98358},
                                           ShippedTexture{"night.jpg", 2048, 1024, true, 6291510},
                                           ShippedTexture{"night_small.jpg", 256, 128, false, 98358}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // extension is cut off: "earth_small.jpg" becomes "earth_small".
                           std::string name = info.param.jpeg;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(TextureFolderTest, RowsArePaddedWithZerosAndStoredBottomUp) {
  struct Case {
    int width;
    uint32_t stride;
  };
  // A row takes three bytes per pixel, rounded up to a multiple of 4: width 5 needs 15 bytes and
  // gets 16, width 7 needs 21 and gets 24. The widths cover paddings of 0, 1, 2 and 3 bytes.
  for (Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{7, 24}}) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    WriteRgbJpeg(PathOf("striped.jpg"), c.width, 3, StripedRgb(c.width, 3));
    std::string error;
    ASSERT_EQ(ConvertJpegToBmp(PathOf("striped.jpg"), PathOf("striped.bmp"), 24, &error), TEXTURE_CONVERTED)
        << error;
    std::string bmp = ReadFile(PathOf("striped.bmp"));
    ASSERT_EQ(bmp.size(), BMP_HEADERS_SIZE + c.stride * 3);
    ExpectBmpHeaders(bmp, c.width, 3, c.stride);
    for (int row = 0; row < 3; ++row) {
      // Covers the bytes between the last pixel and the end of the row; for width 4 there are
      // none.
      for (uint32_t padding = 3 * c.width; padding < c.stride; ++padding) {
        EXPECT_EQ(bmp[BMP_HEADERS_SIZE + row * c.stride + padding], '\0') << "row " << row;
      }
      // The JPEG's rows are red, green, blue from the top, so the BMP's row 0, the bottom one, is
      // blue.
      Rgb expected = row == 0 ? Rgb{0, 0, 255} : row == 1 ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
      for (int x = 0; x < c.width; ++x) {
        ExpectNear(BmpPixel(bmp, c.stride, row, x), expected, QUANTISATION_TOLERANCE, "row " + std::to_string(row));
      }
    }
  }
}

TEST_F(TextureFolderTest, ConversionReplacesAnOlderBmpWhole) {
  WriteFile(PathOf("earth_small.bmp"), "an older bitmap");
  std::string error;
  ASSERT_EQ(ConvertJpegToBmp(ShippedJpeg("earth_small.jpg"), PathOf("earth_small.bmp"), 24, &error),
            TEXTURE_CONVERTED)
      << error;
  EXPECT_EQ(std::filesystem::file_size(PathOf("earth_small.bmp")), 98358u);
  EXPECT_EQ(FilesIn(folder_), std::set<std::string>{"earth_small.bmp"});
}

// Whatever goes wrong, an older BMP at the target stays as it was, no new one
// appears and no temporary file is left behind.
TEST_F(TextureFolderTest, FailuresLeaveTheTargetAsItWas) {
  std::string shipped = ReadFile(ShippedJpeg("earth_small.jpg"));
  struct Case {
    const char* name;
    bool jpegExists;
    std::string jpeg;
    int result;
    const char* reason;
  };
  // The reason is searched for as part of the message, so the wording around it may change. The
  // last case keeps the first half of a good file: its header reads well and the failure comes
  // only during decoding.
  const Case cases[] = {
      {"missing", false, "", TEXTURE_JPEG_NOT_OPENED, "cannot open the JPEG file: No such file"},
      {"empty", true, "", TEXTURE_JPEG_DAMAGED, "Empty input file"},
      {"not a JPEG", true, "\x89PNG\r\n\x1a\n not a JPEG at all", TEXTURE_JPEG_DAMAGED, "Not a JPEG file"},
      {"cut short", true, shipped.substr(0, shipped.size() / 2), TEXTURE_JPEG_DAMAGED, "Premature end of JPEG file"},
  };
  for (const Case& c : cases) {
    for (bool olderBmp : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (olderBmp ? ", older BMP present" : ", no older BMP"));
      // Starts each case from an empty folder, so that what one case leaves cannot hide or cause a
      // difference in the next.
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directory(folder_);
      // Collects just the files placed by this case; the folder must hold exactly these after the
      // failure.
      std::set<std::string> before;
      if (c.jpegExists) {
        WriteFile(PathOf("texture.jpg"), c.jpeg);
        before.insert("texture.jpg");
      }
      if (olderBmp) {
        WriteFile(PathOf("texture.bmp"), "an older bitmap");
        before.insert("texture.bmp");
      }
      std::string error;
      EXPECT_EQ(ConvertJpegToBmp(PathOf("texture.jpg"), PathOf("texture.bmp"), 24, &error), c.result);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(FilesIn(folder_), before);
      if (olderBmp) {
        EXPECT_EQ(ReadFile(PathOf("texture.bmp")), "an older bitmap");
      }
    }
  }
}

// A disk that fills up halfway through the BMP is played by a file size limit,
// set in a child process so that it ends with the child.
TEST_F(TextureFolderTest, BmpCutShortNeverReplacesTheOlderOne) {
  WriteFile(PathOf("earth_small.bmp"), "an older bitmap");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write fail
    // with "File too large", an error the converter has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // 50000 bytes is about half of the 98358 the BMP needs, so the headers and many rows are
    // written before the failure.
    rlimit limit{50000, 50000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    int result = ConvertJpegToBmp(ShippedJpeg("earth_small.jpg"), PathOf("earth_small.bmp"), 24, &error);
    // Hands the verdict to the parent as an exit code. _exit skips exit handlers and the rest of
    // the test run, including TearDown, which would delete the folder the parent still has to
    // inspect.
    _exit(result == TEXTURE_BMP_NOT_WRITTEN && error.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself, so that is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadFile(PathOf("earth_small.bmp")), "an older bitmap");
  EXPECT_EQ(FilesIn(folder_), std::set<std::string>{"earth_small.bmp"});
}

TEST_F(TextureFolderTest, SizesBeyondTheLimitAreRefused) {
  struct Case {
    int width;
    int height;
    int result;
  };
  // The largest allowed side is tried first and must pass; one more pixel must fail, in width and
  // in height alike.
  for (Case c : {Case{MAX_TEXTURE_SIDE, 1, TEXTURE_CONVERTED}, Case{MAX_TEXTURE_SIDE + 1, 1, TEXTURE_JPEG_DAMAGED},
                 Case{1, MAX_TEXTURE_SIDE + 1, TEXTURE_JPEG_DAMAGED}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Removes the previous case's result, so the existence check speaks for this case alone.
    std::filesystem::remove(PathOf("wide.bmp"));
    WriteRgbJpeg(PathOf("wide.jpg"), c.width, c.height, StripedRgb(c.width, c.height));
    std::string error;
    EXPECT_EQ(ConvertJpegToBmp(PathOf("wide.jpg"), PathOf("wide.bmp"), 24, &error), c.result) << error;
    EXPECT_EQ(std::filesystem::exists(PathOf("wide.bmp")), c.result == TEXTURE_CONVERTED);
    if (c.result != TEXTURE_CONVERTED) {
      EXPECT_NE(error.find("more than 16384"), std::string::npos) << error;
    }
  }
}

TEST_F(TextureFolderTest, UnwritableBmpIsReported) {
  std::string error;
  EXPECT_EQ(ConvertJpegToBmp(ShippedJpeg("earth_small.jpg"), PathOf("no such folder/earth_small.bmp"), 24, &error),
            TEXTURE_BMP_NOT_WRITTEN);
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // 32 in place of the 24 passed elsewhere is refused with the same result as an unwritable path,
  // though the folder itself is writable.
  EXPECT_EQ(ConvertJpegToBmp(ShippedJpeg("earth_small.jpg"), PathOf("earth_small.bmp"), 32, &error),
            TEXTURE_BMP_NOT_WRITTEN);
  // The JPEG is read from the source tree, so any entry here would have been left by one of the
  // two failed conversions.
  EXPECT_TRUE(FilesIn(folder_).empty());
}

// The exit code is -1 when the shell could not be run or did not exit normally.
struct ToolRun {
  int exitCode;
  std::string errors;
};

ToolRun RunConvertTool(const std::string& sourceFolder, const std::string& targetFolder,
                       const std::string& errorsPath) {
  // Single quotes keep a path with spaces in one piece. Error output goes to a file whose folder
  // must already exist, as the shell opens it before the tool starts.
  std::string command = "'" + std::string(VELMORA_BIN_DIR) + "/velmora-convert-textures' '" + sourceFolder + "' '" +
                        targetFolder + "' 2>'" + errorsPath + "'";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errorsPath)};
}

TEST_F(TextureFolderTest, ToolConvertsTheSixTexturesIntoANewFolder) {
  // Neither "run" nor "run/pictures" exists yet, so the tool has to create both levels. The error
  // file lies outside the target folder and so stays out of the list compared below.
  ToolRun run = RunConvertTool(std::string(VELMORA_SOURCE_DIR) + "/data", PathOf("run/pictures"), PathOf("errors"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(FilesIn(PathOf("run/pictures")),
            (std::set<std::string>{"earth.bmp", "clouds.bmp", "earth_small.bmp", "clouds_small.bmp", "night.bmp",
                                   "night_small.bmp"}));
}

TEST_F(TextureFolderTest, ToolConvertsTheOthersWhenOneJpegIsMissing) {
  std::filesystem::create_directory(PathOf("source"));
  // Five of the six JPEGs; clouds.jpg is left out on purpose.
  for (const char* name : {"earth.jpg", "earth_small.jpg", "clouds_small.jpg", "night.jpg", "night_small.jpg"}) {
    std::filesystem::copy_file(ShippedJpeg(name), PathOf("source/") + name);
  }
  ToolRun run = RunConvertTool(PathOf("source"), PathOf("pictures"), PathOf("errors"));
  EXPECT_EQ(run.exitCode, 1);
  // One line feed means one line of error: the missing file is reported once and the other five
  // textures cause no message.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find("clouds.jpg: cannot open the JPEG file"), std::string::npos) << run.errors;
  EXPECT_EQ(FilesIn(PathOf("pictures")), (std::set<std::string>{"earth.bmp", "earth_small.bmp", "clouds_small.bmp",
                                                                 "night.bmp", "night_small.bmp"}));
}

}  // namespace

// velmora-convert-textures SOURCE_DIR TARGET_DIR
//
// The installer's texture conversion on its own, for the run folder of
// `make run` and for tests: converts the four texture JPEGs of SOURCE_DIR into
// the BMP files of TARGET_DIR (created when missing), leaving the JPEGs in
// place. Exits 0 when all four were converted, 1 otherwise after one line on
// standard error per failure, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "installer/texture_convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: velmora-convert-textures SOURCE_DIR TARGET_DIR\n");
    return 2;
  }
  std::string sourceFolder = argv[1];
  std::string targetFolder = argv[2];
  std::error_code folderError;
  std::filesystem::create_directories(targetFolder, folderError);
  if (folderError) {
    fprintf(stderr, "velmora-convert-textures: cannot create %s: %s\n", targetFolder.c_str(),
            folderError.message().c_str());
    return 1;
  }
  bool allConverted = true;
  for (const TextureFileNames& names : TEXTURE_FILES) {
    std::string jpegPath = sourceFolder + "/" + names.jpeg;
    std::string bmpPath = targetFolder + "/" + names.bmp;
    std::string error;
    if (ConvertJpegToBmp(jpegPath, bmpPath, TEXTURE_BITS_PER_PIXEL, &error) != TEXTURE_CONVERTED) {
      fprintf(stderr, "velmora-convert-textures: %s: %s\n", jpegPath.c_str(), error.c_str());
      allConverted = false;
    }
  }
  return allConverted ? 0 : 1;
}

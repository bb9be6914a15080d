#include "installer/installer_templates.h"

// Placed by the pictures' assembler source, in the order of the table below.
extern "C" {
extern const unsigned char velmora_installer_picture_0_start[], velmora_installer_picture_0_end[];
extern const unsigned char velmora_installer_picture_1_start[], velmora_installer_picture_1_end[];
}

namespace {

struct Picture {
  int resourceId;
  const unsigned char* start;
  const unsigned char* end;
};

const Picture PICTURES[] = {
    {kProductPictureId, velmora_installer_picture_0_start, velmora_installer_picture_0_end},
    {kInstallerIconId, velmora_installer_picture_1_start, velmora_installer_picture_1_end},
};

}  // namespace

std::span<const unsigned char> FindInstallerPicture(int resourceId) {
  for (const Picture& picture : PICTURES) {
    if (picture.resourceId == resourceId) return {picture.start, picture.end};
  }
  return {};
}

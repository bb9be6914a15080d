#include "installer/extract.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/files.h"
#include "common/installed_files.h"
#include "installer/install_folder.h"
#include "installer/installer_templates.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "installer/registration.h"

namespace {

// The pause before each file, so that the progress bar shows every step.
constexpr std::chrono::milliseconds PAUSE_PER_FILE{50};

}  // namespace

int PayloadFileCount() {
  std::string text;
  if (!LoadInstallerString(PAYLOAD_COUNT_STRING_ID, &text)) return 0;
  int count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

bool PayloadCarriesFile(std::string_view name) {
  const int count = PayloadFileCount();
  std::string carried;
  for (int i = 0; i < count; ++i) {
    if (LoadInstallerString(PAYLOAD_FIRST_NAME_STRING_ID + i, &carried) && carried == name) return true;
  }
  return false;
}

// The file's name, not its path, because the user chose the folder and the
// name is what tells the files apart.
void ReportFileNotCreated(Dialog* dialog, const std::string& name) {
  MessageBoxRequest request;
  request.text = std::string(GetInstallerText(INSTALLER_TEXT_CANNOT_WRITE_FILE)) + " " + name;
  request.caption = INSTALLER_MESSAGE_CAPTION;
  request.icon = MessageIcon::None;
  request.buttons = MessageButtons::Ok;
  ShowMessageBox(dialog, request);
}

bool EnsureDirectory(const std::string& folder) {
  if (folder.size() > MAX_FOLDER_PATH_LENGTH) {
    std::fprintf(stderr, "The folder path is longer than %zu characters: %s\n", MAX_FOLDER_PATH_LENGTH,
                 folder.c_str());
    return false;
  }
  return MakeFolderChain(folder, 0777);
}

bool ExtractPayload(Dialog* progressDialog, InstallerState* state) {
  if (!EnsureDirectory(state->installFolder)) return false;
  const int count = PayloadFileCount();
  if (count <= 0) return true;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(PAUSE_PER_FILE);
    const std::span<const unsigned char> bytes = FindPayloadResource(PAYLOAD_FIRST_RESOURCE_ID + i);
    std::string name;
    if (bytes.empty() || !LoadInstallerString(PAYLOAD_FIRST_NAME_STRING_ID + i, &name)) return false;

    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!KeepEditedCityList(state->installFolder, name, content)) return false;
    // The installer's own files get their mode whatever an older copy had: a
    // program left without its execute bits would never run.
    const mode_t mode = IsPayloadProgram(i) ? 0755 : 0644;
    // A program that finds the screen saver beside itself goes where it went.
    std::vector<std::string> folders = {state->installFolder};
    if (i == 0) {
      folders = ScreenSaverFolders(state->installFolder);
    } else if (IsPayloadBesideScreenSaver(i)) {
      folders = {state->screenSaverPath.substr(0, LastPathSeparator(state->screenSaverPath) + 1)};
    }
    FileReplaceResult result = FileReplaceResult::NotCreated;
    for (const std::string& folder : folders) {
      result = ReplaceWholeFile(folder + name, {content}, mode, ReplacedFileMode::Set);
      if (result == FileReplaceResult::NotCreated) continue;
      if (i == 0) state->screenSaverPath = folder + name;
      break;
    }
    if (result == FileReplaceResult::NotCreated) {
      ReportFileNotCreated(progressDialog, name);
      return false;
    }
    if (result == FileReplaceResult::NotWritten) return false;

    // The share of the files written so far, which reaches the whole with
    // the last file for any count.
    SetProgressPosition(progressDialog, PROGRESS_BAR, (i + 1) * 100 / count);
  }
  return true;
}

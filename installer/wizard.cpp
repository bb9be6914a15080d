#include "installer/wizard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/codepage.h"
#include "base/files.h"
#include "common/crt_locale.h"
#include "installer/desktop_entry.h"
#include "installer/extract.h"
#include "installer/handover.h"
#include "installer/installer_templates.h"
#include "installer/install_folder.h"
#include "installer/installer_text.h"
#include "installer/payload.h"
#include "installer/registration.h"
#include "installer/texture_convert.h"
#include "installer/wallpaper_units.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace {

constexpr unsigned RUSSIAN_READING_LANGUAGES[] = {
    0x19,  // Russian
    0x22,  // Ukrainian
    0x23,  // Belarusian
    0x27,  // Lithuanian
    0x3F,  // Kazakh
    0x40,  // Kyrgyz
    0x43,  // Uzbek
};
constexpr unsigned PRIMARY_LANGUAGE_MASK = 0x3FF;

constexpr int LANGUAGE_ROW_ENGLISH = 0;
constexpr int LANGUAGE_ROW_RUSSIAN = 1;

constexpr int PROGRESS_RANGE_MAXIMUM = 100;
constexpr int PROGRESS_ROUND_STEP = 2;
constexpr int EXTRACT_DELAY_MILLISECONDS = 10;
constexpr int START_CONVERSION_DELAY_MILLISECONDS = 1;
constexpr int PROGRESS_ROUND_PERIOD_MILLISECONDS = 100;

// The welcome text's font: 14 pixels high, semi-bold.
const PaintFont WELCOME_FONT = {"Sans Serif", 14, 600};
constexpr int WELCOME_GAP_PIXELS = 3;

MessageAnswer ShowInstallerMessage(Dialog* dialog, const std::string& text, MessageIcon icon,
                                   MessageButtons buttons = MessageButtons::Ok, int defaultButton = 0) {
  MessageBoxRequest request;
  request.text = text;
  request.caption = INSTALLER_MESSAGE_CAPTION;
  request.icon = icon;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  request.topmost = true;
  return ShowMessageBox(dialog, request);
}

MessageAnswer ShowInstallerMessage(Dialog* dialog, int key, MessageIcon icon,
                                   MessageButtons buttons = MessageButtons::Ok, int defaultButton = 0) {
  return ShowInstallerMessage(dialog, std::string(GetInstallerText(key)), icon, buttons, defaultButton);
}

void SetItemInstallerText(Dialog* dialog, int controlId, int key) { SetItemText(dialog, controlId, GetInstallerText(key)); }

// A path in a message, which is in the installer's code page; a character
// that it lacks shows as '?'.
std::string MessagePath(const std::string& path) {
  std::string text;
  Utf8ToCodePage(WINDOWS_1251, path, &text);
  return text;
}

// The reason a folder could not be made, from the errno of its creation.
int FolderFailureTextKey(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return INSTALLER_TEXT_NO_PERMISSION;
    case ENOTDIR:
    case EEXIST:
      return INSTALLER_TEXT_FILE_IN_THE_WAY;
    case ENOENT:
      return INSTALLER_TEXT_PATH_MISSING;
    case EROFS:
      return INSTALLER_TEXT_READ_ONLY_DISK;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return INSTALLER_TEXT_DISK_FULL;
    case ENAMETOOLONG:
      return INSTALLER_TEXT_NAME_TOO_LONG;
    case EINVAL:
      return INSTALLER_TEXT_NAME_REFUSED;
    default:
      return INSTALLER_TEXT_SYSTEM_ERROR;
  }
}

std::string FolderFailureReason(int error) {
  const int key = FolderFailureTextKey(error);
  std::string reason = GetInstallerText(key);
  if (key == INSTALLER_TEXT_SYSTEM_ERROR) reason += " " + std::to_string(error) + ".";
  return reason;
}

std::string FolderNameFaultReason(FolderNameFault fault) {
  return GetInstallerText(fault == FolderNameFault::ForbiddenCharacter ? INSTALLER_TEXT_FORBIDDEN_CHARACTERS
                                                                       : INSTALLER_TEXT_NO_STARTING_FOLDER);
}

// ---------------------------------------------------------------- main dialog

void ApplyLanguage(Dialog* dialog, InstallerRun* run) {
  const int row = GetListSelection(dialog, MAIN_LANGUAGE_LIST);
  if (row == LANGUAGE_ROW_ENGLISH || row == LANGUAGE_ROW_RUSSIAN) {
    run->state.language = row == LANGUAGE_ROW_RUSSIAN ? INSTALLER_RUSSIAN : INSTALLER_ENGLISH;
    SetCrtLocale(row == LANGUAGE_ROW_RUSSIAN ? "Russian" : "English");
  }
  SelectInstallerTextLanguage(run->state.language);
  SetDialogTitle(dialog, GetInstallerText(INSTALLER_TEXT_CAPTION));
  SetItemInstallerText(dialog, MAIN_CANCEL_BUTTON, INSTALLER_TEXT_CANCEL);
  SetItemInstallerText(dialog, MAIN_INSTALL_BUTTON, INSTALLER_TEXT_INSTALL);
  SetItemInstallerText(dialog, MAIN_MAKER_LABEL, INSTALLER_TEXT_MAKER);
  SetItemInstallerText(dialog, MAIN_BROWSE_BUTTON, INSTALLER_TEXT_BROWSE);
  SetItemInstallerText(dialog, MAIN_FOLDER_LABEL, INSTALLER_TEXT_FOLDER_LABEL);
  SetItemInstallerText(dialog, MAIN_VERSION_LABEL, INSTALLER_TEXT_VERSION);
  SetItemInstallerText(dialog, MAIN_LANGUAGE_LABEL, INSTALLER_TEXT_LANGUAGE);
  SetItemInstallerText(dialog, MAIN_WALLPAPER_CHECK, INSTALLER_TEXT_WALLPAPER);
  SetItemInstallerText(dialog, MAIN_IDLE_CHECK, INSTALLER_TEXT_IDLE);
  run->welcomeText = GetInstallerText(INSTALLER_TEXT_WELCOME);
  InvalidateDialog(dialog);
}

void InitMainDialog(Dialog* dialog, void* context) {
  InstallerRun* run = static_cast<InstallerRun*>(context);
  BuildInstallerTextTable();
  AddListItem(dialog, MAIN_LANGUAGE_LIST, "English");
  AddListItem(dialog, MAIN_LANGUAGE_LIST, "Russian");
  const unsigned localeId = GetThreadLocaleId();
  // Setup run again offers what is installed, so that it renews that
  // installation instead of making a second one that the settings, the
  // screen saver and the background's units do not all use.
  std::string folder = DefaultInstallFolder();
  InstallerLanguage installedLanguage = INSTALLER_ENGLISH;
  const bool installed = FindInstallation(&folder, &installedLanguage);
  const bool russian = installed ? installedLanguage == INSTALLER_RUSSIAN : PrefersRussian(localeId);
  SelectListItem(dialog, MAIN_LANGUAGE_LIST, russian ? LANGUAGE_ROW_RUSSIAN : LANGUAGE_ROW_ENGLISH);
  SetCrtLocale("English");
  SetCrtLocale(CrtLocaleNameForLocaleId(localeId));
  ApplyLanguage(dialog, run);
  SetItemText(dialog, MAIN_FOLDER_FIELD, folder);
  // Only an installer that carries the background's program offers it.
  const bool offersWallpaper = PayloadCarriesFile(WALLPAPER_PROGRAM_NAME);
  run->state.useAsWallpaper = offersWallpaper && installed && WallpaperTimerEnabled();
  SetCheck(dialog, MAIN_WALLPAPER_CHECK, run->state.useAsWallpaper);
  ShowControl(dialog, MAIN_WALLPAPER_CHECK, offersWallpaper);
  // Likewise the start when idle; run again, it keeps the minutes it was
  // given before.
  const bool offersIdle = PayloadCarriesFile(IDLE_PROGRAM_NAME);
  run->state.idleMinutes = offersIdle && installed ? WrittenIdleAutostartMinutes() : 0;
  SetCheck(dialog, MAIN_IDLE_CHECK, run->state.idleMinutes > 0);
  ShowControl(dialog, MAIN_IDLE_CHECK, offersIdle);
}

// The two lines of the Russian welcome start higher, so that both stay
// beside the picture.
void PaintMainDialog(Dialog* dialog, void* context, DialogPaint* paint) {
  const InstallerRun* run = static_cast<const InstallerRun*>(context);
  PixelRect picture;
  if (!GetControlPixelRect(dialog, MAIN_PICTURE, &picture)) return;
  int clientWidth = 0;
  int clientHeight = 0;
  GetDialogClientSize(dialog, &clientWidth, &clientHeight);
  PixelRect text;
  text.x = picture.x + picture.width + WELCOME_GAP_PIXELS;
  text.y = run->state.language == INSTALLER_RUSSIAN ? picture.y + picture.height * 2 / 5
                                                    : picture.y + picture.height / 2;
  text.width = clientWidth - text.x;
  text.height = clientHeight - text.y;
  PaintText(paint, run->welcomeText, text, WELCOME_FONT, TextAlign::Centre);
}

void Install(Dialog* dialog, InstallerRun* run) {
  std::string typed, folder, refusal;
  GetItemText(dialog, MAIN_FOLDER_FIELD, &typed);
  const bool useAsWallpaper = IsChecked(dialog, MAIN_WALLPAPER_CHECK);
  // Refused here, where the user can still choose another folder, before
  // anything of a working installation is touched.
  if (!TakeInstallFolder(typed, useAsWallpaper, &folder, &refusal)) {
    ShowInstallerMessage(dialog, refusal, MessageIcon::Warning);
    return;
  }
  run->state.installFolder = folder;
  run->state.useAsWallpaper = useAsWallpaper;
  const int minutesBefore = run->state.idleMinutes;
  run->state.idleMinutes =
      IsChecked(dialog, MAIN_IDLE_CHECK) ? (minutesBefore > 0 ? minutesBefore : DEFAULT_IDLE_MINUTES) : 0;
  ShowDialog(dialog, false);
  EndDialog(dialog, MAIN_INSTALL_BUTTON);
}

void OnMainCommand(Dialog* dialog, void* context, int controlId, DialogNotification notification) {
  InstallerRun* run = static_cast<InstallerRun*>(context);
  switch (controlId) {
    case MAIN_INSTALL_BUTTON:
      Install(dialog, run);
      break;
    case MAIN_CANCEL_BUTTON:
    case kCommandCancel:
      if (ShowInstallerMessage(dialog, INSTALLER_TEXT_CANCEL_QUESTION, MessageIcon::Information,
                               MessageButtons::OkCancel, 1) == MessageAnswer::Ok) {
        EndDialog(dialog, kCommandCancel);
      }
      break;
    case MAIN_BROWSE_BUTTON: {
      // The picker opens where the field points, as setup would read it.
      std::string typed, folder;
      FolderNameFault fault = FolderNameFault::Empty;
      GetItemText(dialog, MAIN_FOLDER_FIELD, &typed);
      if (!AbsoluteInstallFolder(typed, &folder, &fault)) folder = typed;
      if (PickFolder(dialog, GetInstallerText(INSTALLER_TEXT_FOLDER_PICKER_TITLE), &folder)) {
        SetItemText(dialog, MAIN_FOLDER_FIELD, folder);
      }
      break;
    }
    case MAIN_LANGUAGE_LIST:
      if (notification == DialogNotification::SelectionChanged) ApplyLanguage(dialog, run);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- progress dialog

// Only a complete installation has the program and the textures it draws
// with in place for the background's timer to start.
bool SetUpWallpaper(Dialog* dialog, const InstallerState& state) {
  std::string failedName;
  switch (WriteWallpaperUnits(state.installFolder + WALLPAPER_PROGRAM_NAME, &failedName)) {
    case WallpaperUnitsResult::Written:
      return true;
    case WallpaperUnitsResult::Masked:
      ShowInstallerMessage(dialog, std::string(GetInstallerText(INSTALLER_TEXT_WALLPAPER_UNIT_MASKED)) + " " + failedName,
                           MessageIcon::Warning);
      return false;
    case WallpaperUnitsResult::NotWritten:
      break;
  }
  ReportFileNotCreated(dialog, failedName);
  return false;
}

// velmora-idle goes where the screen saver went, which it finds beside it.
bool SetUpIdleStart(Dialog* dialog, const InstallerState& state) {
  const std::string idle =
      state.screenSaverPath.substr(0, LastPathSeparator(state.screenSaverPath) + 1) + IDLE_PROGRAM_NAME;
  std::string failedName;
  if (WriteIdleAutostart(idle, state.idleMinutes, &failedName)) return true;
  ReportFileNotCreated(dialog, failedName);
  return false;
}

// A screen saver the system does not run is no installation to call complete.
bool HandOver(Dialog* dialog, const InstallerState& state) {
  if (HandOverScreenSaver(state)) return true;
  ShowInstallerMessage(dialog, std::string(GetInstallerText(INSTALLER_TEXT_CANNOT_HAND_OVER)) + " " +
                                   SCREEN_SAVER_SETTING_PLACE,
                       MessageIcon::Warning);
  return false;
}

// The settings name the new folder only once every file is in place there:
// until then the screen saver keeps reading the installation that works.
bool RecordSettings(Dialog* dialog, const InstallerState& state) {
  if (WriteInstallerSettings(state)) return true;
  ShowInstallerMessage(dialog, std::string(GetInstallerText(INSTALLER_TEXT_CANNOT_WRITE_SETTINGS)) + " " +
                                   MessagePath(RegistryLocationText()),
                       MessageIcon::Warning);
  return false;
}

// The way to the configuration dialog from the desktop's menu.
bool AddSettingsToMenu(Dialog* dialog, const InstallerState& state) {
  std::string failedName;
  if (WriteDesktopEntry(state.screenSaverPath, FindInstallerPicture(kInstallerIconId), &failedName)) return true;
  ReportFileNotCreated(dialog, failedName);
  return false;
}

void EndInstallation(Dialog* dialog, InstallerRun* run) {
  const bool complete = run->state.extractionSucceeded && run->allTexturesConverted &&
                        RecordSettings(dialog, run->state) && HandOver(dialog, run->state) &&
                        AddSettingsToMenu(dialog, run->state) &&
                        (!run->state.useAsWallpaper || SetUpWallpaper(dialog, run->state)) &&
                        (run->state.idleMinutes == 0 || SetUpIdleStart(dialog, run->state));
  if (complete) {
    run->outcome = InstallerOutcome::Complete;
    ShowInstallerMessage(dialog, INSTALLER_TEXT_SETUP_COMPLETE, MessageIcon::Information);
  } else {
    run->outcome = InstallerOutcome::NotComplete;
    ShowInstallerMessage(dialog, INSTALLER_TEXT_SETUP_NOT_COMPLETE, MessageIcon::Warning);
  }
  EndDialog(dialog, kCommandOk);
}

// Runs on the dialog's thread, handed over by the worker.
void FinishConversion(Dialog* dialog, void* context) {
  InstallerRun* run = static_cast<InstallerRun*>(context);
  // The user's cancel may still be asking its question: it decides.
  if (run->cancelled) return;
  StopDialogTimer(dialog, TIMER_PROGRESS_RUNS_ROUND);
  SetProgressPosition(dialog, PROGRESS_BAR, PROGRESS_RANGE_MAXIMUM);
  ShowDialog(dialog, false);
  EndInstallation(dialog, run);
}

void ConvertTextures(Dialog* dialog, InstallerRun* run) {
  run->allTexturesConverted = ConvertInstalledTextures(run->state.installFolder, run->cancelled);
  if (!run->cancelled) CallOnDialogThread(dialog, FinishConversion, run);
}

void InitProgressDialog(Dialog* dialog, void*) {
  SetItemInstallerText(dialog, PROGRESS_CANCEL_BUTTON, INSTALLER_TEXT_CANCEL);
  SetItemInstallerText(dialog, PROGRESS_TEXT, INSTALLER_TEXT_COPYING);
  SetDialogTitle(dialog, GetInstallerText(INSTALLER_TEXT_CAPTION));
  SetProgressRange(dialog, PROGRESS_BAR, 0, PROGRESS_RANGE_MAXIMUM);
  SetProgressPosition(dialog, PROGRESS_BAR, 0);
  StartDialogTimer(dialog, TIMER_EXTRACT, EXTRACT_DELAY_MILLISECONDS);
}

void OnProgressTimer(Dialog* dialog, void* context, int timerId) {
  InstallerRun* run = static_cast<InstallerRun*>(context);
  switch (timerId) {
    case TIMER_EXTRACT:
      StopDialogTimer(dialog, TIMER_EXTRACT);
      run->state.extractionSucceeded = ExtractPayload(dialog, &run->state);
      StartDialogTimer(dialog, TIMER_START_CONVERSION, START_CONVERSION_DELAY_MILLISECONDS);
      break;
    case TIMER_START_CONVERSION:
      StopDialogTimer(dialog, TIMER_START_CONVERSION);
      StartDialogTimer(dialog, TIMER_PROGRESS_RUNS_ROUND, PROGRESS_ROUND_PERIOD_MILLISECONDS);
      SetProgressPosition(dialog, PROGRESS_BAR, 0);
      SetItemInstallerText(dialog, PROGRESS_TEXT, INSTALLER_TEXT_UNPACKING);
      run->worker = std::thread(ConvertTextures, dialog, run);
      break;
    case TIMER_PROGRESS_RUNS_ROUND:
      SetProgressPosition(dialog, PROGRESS_BAR,
                          (GetProgressPosition(dialog, PROGRESS_BAR) + PROGRESS_ROUND_STEP) % PROGRESS_RANGE_MAXIMUM);
      break;
    default:
      break;
  }
}

void OnProgressCommand(Dialog* dialog, void* context, int controlId, DialogNotification) {
  InstallerRun* run = static_cast<InstallerRun*>(context);
  if (controlId != PROGRESS_CANCEL_BUTTON) return;
  run->cancelled = true;
  run->outcome = InstallerOutcome::Interrupted;
  ShowInstallerMessage(dialog, INSTALLER_TEXT_SETUP_INTERRUPTED, MessageIcon::Warning);
  // Ending refuses the worker's hand-over from now on; the worker stops
  // after the texture it is converting, whose file is replaced whole or not
  // at all, and it must be gone before the dialog is.
  EndDialog(dialog, kCommandCancel);
  ShowDialog(dialog, false);
  if (run->worker.joinable()) run->worker.join();
}

}  // namespace

bool ConvertInstalledTextures(const std::string& folder, const std::atomic<bool>& stop) {
  bool allConverted = true;
  for (const TextureFileNames& texture : TEXTURE_FILES) {
    if (stop) return false;
    const std::string jpegPath = folder + texture.jpeg;
    std::string error;
    if (ConvertJpegToBmp(jpegPath, folder + texture.bmp, TEXTURE_BITS_PER_PIXEL, &error) != TEXTURE_CONVERTED) {
      std::fprintf(stderr, "setup_velmora: %s: %s\n", jpegPath.c_str(), error.c_str());
      allConverted = false;
    }
    RemoveFile(jpegPath);
  }
  return allConverted;
}

bool TakeInstallFolder(const std::string& typed, bool useAsWallpaper, std::string* folder, std::string* refusal) {
  std::string absolute;
  FolderNameFault fault = FolderNameFault::Empty;
  if (!AbsoluteInstallFolder(typed, &absolute, &fault)) {
    *refusal = fault == FolderNameFault::Empty ? std::string(GetInstallerText(INSTALLER_TEXT_FOLDER_MISSING))
                                               : std::string(GetInstallerText(INSTALLER_TEXT_NO_FOLDER_NAME)) + " " +
                                                     MessagePath(typed) + "\n\r" + FolderNameFaultReason(fault);
    return false;
  }
  if (absolute.size() - 1 > MAX_TYPED_FOLDER_LENGTH) {
    *refusal = GetInstallerText(INSTALLER_TEXT_FOLDER_TOO_LONG);
    return false;
  }
  if (useAsWallpaper && !SystemdTakesProgramPath(absolute + WALLPAPER_PROGRAM_NAME)) {
    *refusal = GetInstallerText(INSTALLER_TEXT_FOLDER_NOT_FOR_WALLPAPER);
    return false;
  }
  if (!EnsureDirectory(absolute)) {
    const int error = errno;
    *refusal = std::string(GetInstallerText(INSTALLER_TEXT_CANNOT_MAKE_FOLDER)) + " " + MessagePath(absolute) +
               "\n\r" + FolderFailureReason(error);
    return false;
  }
  *folder = absolute;
  return true;
}

bool PrefersRussian(unsigned localeId) {
  for (const unsigned language : RUSSIAN_READING_LANGUAGES) {
    if ((localeId & PRIMARY_LANGUAGE_MASK) == language) return true;
  }
  return false;
}

DialogHandler MainDialogHandler(InstallerRun* run) {
  DialogHandler handler;
  handler.context = run;
  handler.init = InitMainDialog;
  handler.command = OnMainCommand;
  handler.paint = PaintMainDialog;
  return handler;
}

DialogHandler ProgressDialogHandler(InstallerRun* run) {
  DialogHandler handler;
  handler.context = run;
  handler.init = InitProgressDialog;
  handler.command = OnProgressCommand;
  handler.timer = OnProgressTimer;
  return handler;
}

void FinishInstallerRun(InstallerRun* run) {
  if (run->worker.joinable()) run->worker.join();
}

// setup_velmora: installs the screen saver for the user who runs it, through
// its two dialogs, or with --unattended without any.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "installer/desktop_entry.h"
#include "installer/extract.h"
#include "installer/installer_templates.h"
#include "installer/payload.h"
#include "installer/unattended.h"
#include "installer/uninstall.h"
#include "installer/wizard.h"
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "platform/win32/dialog_win32.h"
#include "platform/win32/wide_text.h"
#else
#include "platform/dialogs/dialog_gtk.h"
#endif

namespace {

// Marks a refused command line, apart from the 1 that a failed installation, uninstallation or
// dialog start returns.
constexpr int EXIT_USAGE = 2;

// --help sends this to stdout; a refused command line sends it to stderr, after the reason.
void PrintUsage(FILE* stream) {
  std::fputs("usage: setup_velmora                 install through the setup dialogs\n", stream);
  // Only an installer that carries the background's program offers it.
  if (PayloadCarriesFile(WALLPAPER_PROGRAM_NAME)) {
    // The 1440 is plain text here and in the --idle error message, while ParseOptions compares
    // with MAX_IDLE_MINUTES; change them together.
    std::fputs("       setup_velmora --unattended --folder DIR [--language en|ru] [--wallpaper] [--idle MINUTES]\n"
               "                                     install into DIR without dialogs; with\n"
               "                                     --wallpaper also renew the desktop background\n"
               "                                     every 10 minutes from a systemd user timer; with\n"
               "                                     --idle start the screen saver after MINUTES (1 to\n"
               "                                     1440) without input, by velmora-idle from login\n",
               stream);
  } else {
    std::fputs("       setup_velmora --unattended --folder DIR [--language en|ru]\n"
               "                                     install into DIR without dialogs\n",
               stream);
  }
  std::fputs("       setup_velmora --uninstall [--remove-places] [--language en|ru]\n"
             "                                     remove Velmora and put back the screen saver\n"
             "                                     chosen before; your own places only with\n"
             "                                     --remove-places\n",
             stream);
}

struct Options {
  bool unattended = false;
  bool help = false;
  std::string folder;
  bool folderGiven = false;
  bool wallpaper = false;
  // 0 means that --idle was not given; the parser accepts nothing below 1, so no separate flag is
  // needed.
  int idleMinutes = 0;
  bool uninstall = false;
  bool removePlaces = false;
  InstallerLanguage language = INSTALLER_ENGLISH;
  // Lets main tell a missing --language from an explicit "en", which language alone cannot show.
  bool languageGiven = false;
};

// False, with the reason on stderr, for anything it does not know.
bool ParseOptions(int argc, char** argv, Options* options) {
  // Options may come in any order, since combinations are checked only after the loop. When one is
  // repeated, the last value counts.
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    // Null after the last argument. A branch that uses the value also advances i, or the next
    // round would read the value as an option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(option, "--unattended") == 0) {
      options->unattended = true;
    } else if (std::strcmp(option, "--help") == 0) {
      options->help = true;
    } else if (std::strcmp(option, "--wallpaper") == 0) {
      options->wallpaper = true;
    } else if (std::strcmp(option, "--idle") == 0) {
      int minutes = 0;
      const char* end = value != nullptr ? value + std::strlen(value) : nullptr;
      // from_chars stops at the first character that is not part of the number, so "10m" ends
      // short of the end and is refused. A number too big for an int is read to its end but leaves
      // minutes at 0, which the lower limit refuses.
      const bool whole = value != nullptr && value[0] != '\0' &&
                         std::from_chars(value, end, minutes).ptr == end && minutes >= 1 &&
                         minutes <= MAX_IDLE_MINUTES;
      if (!whole) {
        std::fprintf(stderr, "setup_velmora: --idle wants the minutes without input, 1 to 1440%s%s\n",
                     value != nullptr ? ", not: " : "", value != nullptr ? value : "");
        return false;
      }
      options->idleMinutes = minutes;
      ++i;
    } else if (std::strcmp(option, "--uninstall") == 0) {
      options->uninstall = true;
    } else if (std::strcmp(option, "--remove-places") == 0) {
      options->removePlaces = true;
    } else if (std::strcmp(option, "--folder") == 0) {
      if (value == nullptr || value[0] == '\0') {
        std::fprintf(stderr, "setup_velmora: --folder wants the folder to install into\n");
        return false;
      }
      options->folder = value;
      options->folderGiven = true;
      ++i;
    } else if (std::strcmp(option, "--language") == 0) {
      if (value == nullptr || (std::strcmp(value, "en") != 0 && std::strcmp(value, "ru") != 0)) {
        std::fprintf(stderr, "setup_velmora: --language wants en (English) or ru (Russian)%s%s\n",
                     value != nullptr ? ", not: " : "", value != nullptr ? value : "");
        return false;
      }
      options->language = std::strcmp(value, "ru") == 0 ? INSTALLER_RUSSIAN : INSTALLER_ENGLISH;
      options->languageGiven = true;
      ++i;
    } else {
      std::fprintf(stderr, "setup_velmora: unknown option: %s\n", option);
      return false;
    }
  }
  // --language is missing from this list because the uninstallation takes it too.
  if (options->uninstall && (options->unattended || options->folderGiven || options->wallpaper ||
                             options->idleMinutes > 0)) {
    std::fprintf(stderr, "setup_velmora: --uninstall takes no --unattended, --folder, --wallpaper or --idle\n");
    return false;
  }
  if (options->removePlaces && !options->uninstall) {
    std::fprintf(stderr, "setup_velmora: --remove-places goes with --uninstall\n");
    return false;
  }
  // Unequal flags mean that one came without the other. Past this check, an unattended run has a
  // folder that is not empty.
  if (options->unattended != options->folderGiven) {
    std::fprintf(stderr, "setup_velmora: --unattended and --folder go together\n");
    return false;
  }
  // The dialogs ask for them with check boxes of their own.
  if ((options->wallpaper || options->idleMinutes > 0) && !options->unattended) {
    std::fprintf(stderr, "setup_velmora: %s goes with --unattended\n", options->wallpaper ? "--wallpaper" : "--idle");
    return false;
  }
  return true;
}

#ifdef _WIN32
// The arguments as the user typed them, in UTF-8 like every path of the
// program: the C runtime's argv has them in the ANSI code page, which loses
// the characters of a folder name that it lacks.
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // The empty list gives main an argc of 0, so no option is seen and the dialogs open.
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromSystemText(wide[i]));
  // The array and its strings are one block, so a single call frees them, after the strings have
  // been converted.
  LocalFree(wide);
  return arguments;
}

// A program without a console of its own has no standard output unless the
// one who started it passed it (a pipe, a file): otherwise what it prints
// goes to the console of the program it was started from, if any.
void UseTheStartingConsole() {
  const auto given = [](DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  };
  // Both handles are looked at before a console is attached, so the answers tell what the starting
  // program passed.
  const bool outputGiven = given(STD_OUTPUT_HANDLE);
  const bool errorGiven = given(STD_ERROR_HANDLE);
  if ((outputGiven && errorGiven) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Only a missing stream is reopened: with stdout sent to a file and no stderr, the file still
  // gets the output and the errors go to the console.
  if (!outputGiven) std::freopen("CONOUT$", "w", stdout);
  if (!errorGiven) std::freopen("CONOUT$", "w", stderr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Comes before the options are parsed, so that their error messages already have somewhere to
  // go.
  UseTheStartingConsole();
  // The unattended run prints its texts in UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> utf8Arguments = Utf8Arguments();
  std::vector<char*> utf8Argv;
  // These pointers lead into the strings of utf8Arguments, which therefore must not change or go
  // away while argv is in use.
  for (std::string& argument : utf8Arguments) utf8Argv.push_back(argument.data());
  utf8Argv.push_back(nullptr);
  // The closing null pointer is not counted, so argv[argc] is null as in any C program.
  argc = static_cast<int>(utf8Arguments.size());
  argv = utf8Argv.data();
#endif
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    PrintUsage(stderr);
    return EXIT_USAGE;
  }
  // Reached only when the whole command line is valid: --help with --unattended but no --folder
  // ends as a usage error.
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.uninstall) {
    // Null tells RunUninstall that no language was named, instead of passing the default English
    // as if it had been chosen.
    return RunUninstall(options.removePlaces, options.languageGiven ? &options.language : nullptr) ? 0 : 1;
  }
  if (options.unattended) {
    return RunUnattendedInstall(options.folder, options.language, options.wallpaper, options.idleMinutes) ? 0 : 1;
  }

#ifdef _WIN32
  if (!InitWin32Dialogs()) {
    std::fprintf(stderr, "setup_velmora: the system's common controls cannot be set up\n");
    return 1;
  }
  int (*runDialog)(const DialogTemplate&, const DialogHandler&) = RunWin32Dialog;
#else
  // Runs only after the help, uninstall and unattended cases have returned, so those need no
  // display.
  if (!InitGtkDialogs(&argc, &argv)) {
    std::fprintf(stderr, "setup_velmora: no display; use --unattended --folder DIR to install without one\n");
    return 1;
  }
  int (*runDialog)(const DialogTemplate&, const DialogHandler&) = RunGtkDialog;
#endif
  // The templates name their pictures only by id, so the look-up is set before the first dialog
  // opens.
  SetDialogPictures(FindInstallerPicture);
  // Both dialog handlers and FinishInstallerRun work on this one object, which carries the choices
  // from step to step and has to outlive them all.
  InstallerRun run;
  // Any other result skips the installation, and the program still exits with 0.
  if (runDialog(MainDialogTemplate(), MainDialogHandler(&run)) == MAIN_INSTALL_BUTTON) {
    runDialog(ProgressDialogTemplate(), ProgressDialogHandler(&run));
    FinishInstallerRun(&run);
  }
  return 0;
}

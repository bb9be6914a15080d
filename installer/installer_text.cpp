/*
 * Keeps the installer's texts as Windows-1251 pairs and hands them out by key in the chosen
 * language. BuildInstallerTextTable spreads the rows over one flat array, Russian in slots 0 to 99
 * and English in 100 to 199. It has to run before the first look-up, because until then the slots
 * are null and a look-up gives the empty text. SelectInstallerTextLanguage changes only the offset
 * added to a key, so it may run before or after the build. GetInstallerText copies the text into a
 * single shared buffer, which the next look-up overwrites.
 */
#include "installer/installer_text.h"

#include <cstring>

#include "base/codepage.h"
#include "common/maker.h"

// The empty braces make every slot null. InstallerState starts out as English while this offset
// starts out as Russian, so the two agree only once SelectInstallerTextLanguage has been called.
InstallerTextTable installerTextTable = {{}, INSTALLER_TEXT_RUSSIAN};
// One buffer serves the whole process without a lock. A caller that needs two texts at once has to
// copy the first before asking for the second, and two threads must not look up texts at the same
// time.
char installerTextScratch[INSTALLER_TEXT_SCRATCH_SIZE] = {};

namespace {

// The key alone decides where a row's texts go, so the order of the rows is free. If two rows had
// the same key, the later one would replace the earlier.
struct InstallerTextRow {
  // Has to lie in 0 to 99, since the build adds the offset without a check. A key of 100 would put
  // its Russian text into slot 100, the English slot of key 0, and its English text into slot 200,
  // past the end of the array.
  int key;
  const char* english;
  const char* russian;
};

// Written in UTF-8, stored in the program as Windows-1251. Messages break
// lines with "\n\r", in that order, as the dialogs have always shown them.
constexpr InstallerTextRow INSTALLER_TEXT_ROWS[] = {
    {INSTALLER_TEXT_CANCEL, "Cancel"_cp1251,
     "Отмена"_cp1251},
    {INSTALLER_TEXT_VERSION, "version 1.0     FreeWare"_cp1251,
     "Версия 1.0   Распостраняется свободно"_cp1251},
    {INSTALLER_TEXT_BROWSE, "Browse"_cp1251,
     "Сменить"_cp1251},
    {INSTALLER_TEXT_INSTALL, "Install"_cp1251,
     "Установить"_cp1251},
    {INSTALLER_TEXT_LANGUAGE, "Language"_cp1251,
     "Язык"_cp1251},
    {INSTALLER_TEXT_CAPTION, "Setup - Velmora 3D Screensaver"_cp1251,
     "Установка заставки Velmora 3D"_cp1251},
    {INSTALLER_TEXT_WELCOME, "Welcome to Velmora 3D Setup program."_cp1251,
     "Добро пожаловать в программу\n\rустановки Velmora 3D"_cp1251},
    {INSTALLER_TEXT_FOLDER_LABEL, "Setup will install Velmora 3D in the following folder:"_cp1251,
     "Заставка будет установлена в следующий каталог:"_cp1251},
    {INSTALLER_TEXT_CANCEL_QUESTION, "Setup is not complete.\n\rYou really want to exit Setup?"_cp1251,
     "Вы действительно хотите прервать установку программы?"_cp1251},
    {INSTALLER_TEXT_MAKER, "© 2026 the Velmora project, " VELMORA_MAKER_DOMAIN ""_cp1251,
     "© 2026 проект Velmora, " VELMORA_MAKER_DOMAIN ""_cp1251},
    {INSTALLER_TEXT_COPYING, "Copying of files"_cp1251,
     "Копирование файлов"_cp1251},
    {INSTALLER_TEXT_UNPACKING, "Unpacking of pictures..."_cp1251,
     "Распаковка изображений..."_cp1251},
    {INSTALLER_TEXT_FOLDER_PICKER_TITLE, "Select a folder in the list below, then click OK"_cp1251,
     "Выберите каталог для установки"_cp1251},
    {INSTALLER_TEXT_CANNOT_WRITE_FILE, "Can't write file"_cp1251,
     "Невозможно записать файл"_cp1251},
    {INSTALLER_TEXT_SETUP_NOT_COMPLETE, "Setup is not complete"_cp1251,
     "Установка программы не была завершена"_cp1251},
    {INSTALLER_TEXT_SETUP_INTERRUPTED, "Setup is interrupted"_cp1251,
     "Установка программы была прервана"_cp1251},
    {INSTALLER_TEXT_SETUP_COMPLETE, "Setup is complete"_cp1251,
     "Установка программы завершена"_cp1251},
    {INSTALLER_TEXT_FOLDER_TOO_LONG, "The folder path is too long.\n\rPlease choose a shorter one."_cp1251,
     "Слишком длинный путь к каталогу.\n\rВыберите более короткий."_cp1251},
    {INSTALLER_TEXT_FOLDER_MISSING, "Please choose the folder to install into."_cp1251,
     "Выберите каталог для установки."_cp1251},
    {INSTALLER_TEXT_WALLPAPER, "Also use as desktop background"_cp1251,
     "Также сделать фоном рабочего стола"_cp1251},
    {INSTALLER_TEXT_FOLDER_NOT_FOR_WALLPAPER,
     "The desktop background cannot be renewed from a folder\n\rwhose path holds quotes or backslashes."_cp1251,
     "Фон рабочего стола нельзя обновлять из каталога,\n\r"
     "в пути к которому есть кавычки или обратная косая черта."_cp1251},
    {INSTALLER_TEXT_CANNOT_HAND_OVER, "Can't make Velmora 3D the screen saver in"_cp1251,
     "Невозможно назначить Velmora 3D заставкой в"_cp1251},
    {INSTALLER_TEXT_WALLPAPER_UNIT_MASKED, "The desktop background is left off, as you masked"_cp1251,
     "Фон рабочего стола не включён: вы заблокировали модуль"_cp1251},
    {INSTALLER_TEXT_CANNOT_MAKE_FOLDER, "Can't make the folder"_cp1251,
     "Невозможно создать каталог"_cp1251},
    {INSTALLER_TEXT_NO_FOLDER_NAME, "No folder can be named"_cp1251,
     "Каталог не может называться"_cp1251},
    {INSTALLER_TEXT_FORBIDDEN_CHARACTERS, "Folder names cannot hold < > : \" | ? * or control characters."_cp1251,
     "Имена каталогов не могут содержать < > : \" | ? * и управляющие символы."_cp1251},
    {INSTALLER_TEXT_NO_STARTING_FOLDER, "The home or current folder it starts from is unknown."_cp1251,
     "Неизвестен домашний или текущий каталог, от которого он отсчитывается."_cp1251},
    {INSTALLER_TEXT_NO_PERMISSION, "You have no permission to write there."_cp1251,
     "У вас нет прав на запись туда."_cp1251},
    {INSTALLER_TEXT_FILE_IN_THE_WAY, "A file stands where a folder of that path must be."_cp1251,
     "На месте каталога из этого пути находится файл."_cp1251},
    {INSTALLER_TEXT_PATH_MISSING, "A part of the path is not there and cannot be made (a drive or share)."_cp1251,
     "Части пути нет и её нельзя создать (диск или сетевая папка)."_cp1251},
    {INSTALLER_TEXT_READ_ONLY_DISK, "The disk is read-only."_cp1251,
     "Диск доступен только для чтения."_cp1251},
    {INSTALLER_TEXT_DISK_FULL, "The disk is full."_cp1251,
     "Диск заполнен."_cp1251},
    {INSTALLER_TEXT_NAME_TOO_LONG, "A name in the path is too long."_cp1251,
     "Слишком длинное имя в пути."_cp1251},
    {INSTALLER_TEXT_NAME_REFUSED, "The system takes no folder of that name."_cp1251,
     "Система не допускает каталог с таким именем."_cp1251},
    {INSTALLER_TEXT_SYSTEM_ERROR, "The system refuses it with error"_cp1251,
     "Система отказывает, ошибка"_cp1251},
    {INSTALLER_TEXT_CANNOT_WRITE_SETTINGS, "Can't write the settings to"_cp1251,
     "Невозможно записать настройки в"_cp1251},
    {INSTALLER_TEXT_IDLE, "Start when the computer is idle (Wayland)"_cp1251,
     "Запускать при бездействии компьютера (Wayland)"_cp1251},
    {INSTALLER_TEXT_REMOVED, "Removed"_cp1251,
     "Удалено:"_cp1251},
    {INSTALLER_TEXT_CANNOT_REMOVE, "Can't remove"_cp1251,
     "Невозможно удалить"_cp1251},
    {INSTALLER_TEXT_KEPT_PLACES, "Kept your places (--remove-places removes them):"_cp1251,
     "Оставлен ваш список мест (его удаляет --remove-places):"_cp1251},
    {INSTALLER_TEXT_KEPT_FOLDER, "Kept the folder, which holds files setup did not write:"_cp1251,
     "Оставлен каталог с файлами, которые записала не программа установки:"_cp1251},
    {INSTALLER_TEXT_KEPT_MASKED_UNIT, "Kept the unit you masked:"_cp1251,
     "Оставлен заблокированный вами модуль:"_cp1251},
    {INSTALLER_TEXT_KEPT_SETTINGS, "Kept the settings, so that --uninstall finds the rest:"_cp1251,
     "Настройки оставлены, чтобы --uninstall нашёл остальное:"_cp1251},
    {INSTALLER_TEXT_SCREEN_SAVER_RESTORED, "The screen saver chosen before setup is back in"_cp1251,
     "Восстановлена заставка, выбранная до установки, в"_cp1251},
    {INSTALLER_TEXT_SCREEN_SAVER_LEFT, "Your choice of screen saver stays as it is in"_cp1251,
     "Выбранная вами заставка оставлена в"_cp1251},
    {INSTALLER_TEXT_UNINSTALL_COMPLETE, "Velmora 3D is uninstalled"_cp1251,
     "Удаление Velmora 3D завершено"_cp1251},
    {INSTALLER_TEXT_REMOVED_FROM, "Removed Velmora 3D from"_cp1251,
     "Velmora 3D удалена из"_cp1251},
    {INSTALLER_TEXT_REMOVED_AT_RESTART, "Removed at the next restart, as it is running:"_cp1251,
     "Будет удалено при перезапуске системы, так как программа работает:"_cp1251},
    {INSTALLER_TEXT_UNINSTALL_NOT_COMPLETE, "Velmora 3D is not completely uninstalled"_cp1251,
     "Удаление Velmora 3D не завершено"_cp1251},
};

}  // namespace

// The texts are constants of the program, so the slots point at them rather
// than holding copies.
void BuildInstallerTextTable() {
  // The key numbers have gaps, such as 2 to 4, whose slots no row fills; null there is what
  // GetInstallerText turns into the empty text.
  for (const char*& slot : installerTextTable.slots) slot = nullptr;
  for (const InstallerTextRow& row : INSTALLER_TEXT_ROWS) {
    // INSTALLER_TEXT_INSTALL is 7, so its English text goes into slot 107 and its Russian one into
    // slot 7.
    installerTextTable.slots[row.key + INSTALLER_TEXT_ENGLISH] = row.english;
    installerTextTable.slots[row.key + INSTALLER_TEXT_RUSSIAN] = row.russian;
  }
}

void SelectInstallerTextLanguage(InstallerLanguage language) {
  // Any value other than INSTALLER_RUSSIAN selects English. A text already copied to the scratch
  // buffer keeps its old language until it is looked up again.
  installerTextTable.languageOffset = language == INSTALLER_RUSSIAN ? INSTALLER_TEXT_RUSSIAN : INSTALLER_TEXT_ENGLISH;
}

const char* GetInstallerText(int key) {
  // The zeros written here end the string, because the copy below brings no terminator, and they
  // are the empty text when nothing is copied. They also wipe the text that the previous call
  // returned.
  memset(installerTextScratch, 0, sizeof installerTextScratch);
  // The key is checked before the offset is added, because the sum alone can look valid: key 100
  // with the Russian offset would read the English text of key 0, and key -1 with the English
  // offset the Russian slot 99.
  const bool knownKey = key >= 0 && key < INSTALLER_TEXT_KEY_COUNT;
  const char* text = knownKey ? installerTextTable.slots[key + installerTextTable.languageOffset] : nullptr;
  // strnlen stops at 399, so the last of the 400 bytes stays zero. Windows-1251 uses one byte for
  // each character, so cutting a long text never splits one.
  if (text != nullptr) memcpy(installerTextScratch, text, strnlen(text, sizeof installerTextScratch - 1));
  // The same address comes back from every call and is never null, so callers can print the result
  // without a check.
  return installerTextScratch;
}

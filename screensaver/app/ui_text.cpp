/*
 * Keeps each text in two languages in one slot array, indexed by key plus language offset.
 * LoadUiTexts copies the built-in rows to the heap once and grows the shared scratch buffer to fit
 * the longest text. GetUiText and UiTextString then look a key up under the table's current
 * languageOffset, so changing that one number switches the language of later lookups. Lookups made
 * before loading find null slots and give empty texts.
 */
#include "screensaver/app/ui_text.h"

#include <cstdlib>
#include <cstring>

#include "base/codepage.h"

// Slots start out null, which both the lookups and the free in StoreUiText rely on.
UiTextTable uiTextTable = {{}, UI_TEXT_RUSSIAN, false};
// Null until LoadUiTexts allocates it; GetUiText hands a null destination straight back.
char* uiTextScratch = nullptr;
// Counts bytes, terminator included. LoadUiTexts allocates this many first, so the starting value
// is also the smallest size.
size_t uiTextScratchSize = 10;

namespace {

// One key serves both languages; the language offset is added only when the texts are stored.
struct UiTextRow {
  int key;
  const char* english;
  const char* russian;
};

// Written in UTF-8, stored in the program as Windows-1251. Messages break
// lines with "\n\r", in that order, as the dialogs have always shown them.
constexpr UiTextRow UI_TEXT_ROWS[] = {
    {UI_TEXT_CONFIG_TITLE, " Velmora"_cp1251,
     " Параметры заставки \"Velmora\""_cp1251},
    {UI_TEXT_SHOW_STARS, "Show stars"_cp1251,
     "Показывать звезды"_cp1251},
    {UI_TEXT_SHOW_PANEL, "Show text information"_cp1251,
     "Показывать текстовую информацию"_cp1251},
    {UI_TEXT_OBSERVER_LOCATION, "Observer's Location"_cp1251,
     "Место наблюдателя"_cp1251},
    {UI_TEXT_LATITUDE, "Latitude"_cp1251,
     "Широта"_cp1251},
    {UI_TEXT_LONGITUDE, "Longitude"_cp1251,
     "Долгота"_cp1251},
    {UI_TEXT_NORTHERN, "Northern"_cp1251,
     "Северная"_cp1251},
    {UI_TEXT_SOUTHERN, "Southern"_cp1251,
     "Южная"_cp1251},
    {UI_TEXT_EASTERN, "Eastern"_cp1251,
     "Восточная"_cp1251},
    {UI_TEXT_WESTERN, "Western"_cp1251,
     "Западная"_cp1251},
    {UI_TEXT_LANGUAGE, "Language"_cp1251,
     "Язык"_cp1251},
    {UI_TEXT_CITY_LIST, "List of the Cities"_cp1251,
     "Список городов"_cp1251},
    {UI_TEXT_ADD_PLACE, "Add place in the list"_cp1251,
     "Добавить в список"_cp1251},
    {UI_TEXT_DELETE_PLACE, "Delete place from the list"_cp1251,
     "Удалить из списка"_cp1251},
    {UI_TEXT_NAME, "Name"_cp1251,
     "Название"_cp1251},
    {UI_TEXT_SHOW_CLOUDS, "Show the clouds"_cp1251,
     "Показывать облака"_cp1251},
    {UI_TEXT_SHOW_DAY_NIGHT, "Show day and night"_cp1251,
     "Показывать день и ночь"_cp1251},
    {UI_TEXT_SHOW_CITY_LIGHTS, "Show city lights at night"_cp1251,
     "Огни городов ночью"_cp1251},
    {UI_TEXT_DOWNLOAD_MORE,
     "You can download other Screensavers from web-site"_cp1251,
     "Вы можете скачать другие заставки с веб-сайта"_cp1251},
    // Each word over its field, two spaces at least between the Russian
    // words, whose columns they nearly fill.
    {UI_TEXT_ANGLE_FIELDS_HEADING, "degrees   minutes   seconds"_cp1251,
     "градусы  минуты  секунды"_cp1251},
    {UI_TEXT_CITY_LIST_FULL, 
     "It is impossible to add the new location!\n\r"
     "At first delete from the list unused cities, then try again."_cp1251,
     "Нельзя добавить новое местоположение!\n\r"
     "Сначала удалите из списка неиспользуемые города,\n\r"
     "потом попробуйте снова."_cp1251},
    {UI_TEXT_ADDITION_CAPTION, "Addition to the list"_cp1251,
     "Добавление в список"_cp1251},
    {UI_TEXT_NAME_ALREADY_LISTED,
     "The name: %s already is in the list,\n\r the location will not be added!"_cp1251,
     "Имя: %s уже есть в списке,\n\rместоположение не будет добавлено!"_cp1251},
    {UI_TEXT_ADDITION_QUESTION, "In the list the new location will be added:\n\r"_cp1251,
     "В список будет добавлено новое местоположение:\n\r"_cp1251},
    {UI_TEXT_CITY_FILE_NOT_CREATED, "Can not create file! the City will not be added!"_cp1251,
     "Невозможно создать файл на диске!\n\r     Город добавлен не будет!"_cp1251},
    {UI_TEXT_NO_CITY_SELECTED, "The city is not selected from the list!"_cp1251,
     "В списке не выбран город!"_cp1251},
    {UI_TEXT_NAME_NOT_LISTED, "The Name '%s' is absent in the list!"_cp1251,
     "Имени '%s' нет в списке!"_cp1251},
    {UI_TEXT_DELETION_CAPTION, "Deleting from the list"_cp1251,
     "Удаление из списка"_cp1251},
    {UI_TEXT_DELETION_QUESTION, "Are you sure, that you want to delete the location"_cp1251,
     "Вы уверены, что хотите удалить местоположение"_cp1251},
    {UI_TEXT_CITY_FILE_MISSING, "The file with the cities database is not found!"_cp1251,
     "Не найден файл с базой по городам!"_cp1251},
    {UI_TEXT_LONGITUDE_OUT_OF_RANGE, "Longitude is out of range [0-180°]"_cp1251,
     "Долгота вне диапазона [0-180°]"_cp1251},
    {UI_TEXT_LATITUDE_OUT_OF_RANGE, "Latitude is out of range [0-90°]"_cp1251,
     "Широта вне диапазона [0-90°]"_cp1251},
    {UI_TEXT_NAME_TOO_LONG,
     "The name is longer than %d characters,\n\r the location will not be added!"_cp1251,
     "Название длиннее %d символов,\n\rместоположение не будет добавлено!"_cp1251},
    {UI_TEXT_NAME_NOT_STORABLE,
     "The name holds characters that this list cannot store,\n\r the location will not be added!"_cp1251,
     "В названии есть символы, которые этот список не может сохранить,\n\rместоположение не будет добавлено!"_cp1251},
    {UI_TEXT_NOT_MINUTES_OR_SECONDS,
     "%s: enter a number of at least 0 and less than 60."_cp1251,
     "%s: введите число не меньше 0 и меньше 60."_cp1251},
    {UI_TEXT_MINUTES, "minutes"_cp1251,
     "минуты"_cp1251},
    {UI_TEXT_SECONDS, "seconds"_cp1251,
     "секунды"_cp1251},
    {UI_TEXT_PLACE_NEEDS_NAME,
     "Type the new place's name in the field above the list,\n\r the location will not be added!"_cp1251,
     "Введите название нового места в поле над списком,\n\rместоположение не будет добавлено!"_cp1251},
    {UI_TEXT_ABOUT_TITLE, "About \"Velmora\""_cp1251,
     "О заставке \"Velmora\""_cp1251},
    // One line of 151 dialog units, under the product's name: longer
    // wordings were cut off.
    {UI_TEXT_ABOUT_MAKER, "Made by the Velmora project"_cp1251,
     "Создана проектом Velmora"_cp1251},
    {UI_TEXT_ABOUT_BUTTON, "About"_cp1251,
     "О программе"_cp1251},
    {UI_TEXT_MOON, "Moon"_cp1251,
     "Луна"_cp1251},
    {UI_TEXT_SUN, "Sun"_cp1251,
     "Солнце"_cp1251},
    {UI_TEXT_RISE, "rise"_cp1251,
     "восход"_cp1251},
    {UI_TEXT_SET, "set"_cp1251,
     "закат"_cp1251},
    {UI_TEXT_DAY_LENGTH, "day length"_cp1251,
     "долгота дня"_cp1251},
    {UI_TEXT_HEIGHT, "height"_cp1251,
     "высота"_cp1251},
    {UI_TEXT_AZIMUTH, "azimuth"_cp1251,
     "азимут"_cp1251},
    {UI_TEXT_LUNAR_DAY, "Lunar day"_cp1251,
     "Лунный день"_cp1251},
    {UI_TEXT_YOUR_COORDINATES, "Your coordinates:"_cp1251,
     "Ваши координаты:"_cp1251},
    {UI_TEXT_SET_UP_LOCATION, "Set up your own location!"_cp1251,
     "Задайте свое местоположение!"_cp1251},
    {UI_TEXT_IN_ZODIAC_SIGN, "In zodiac sign"_cp1251,
     "В знаке зодиака:"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 0, "Aries"_cp1251, "Овен"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 1, "Taurus"_cp1251, "Телец"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 2, "Gemini"_cp1251, "Близнецы"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 3, "Cancer"_cp1251, "Рак"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 4, "Leo"_cp1251, "Лев"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 5, "Virgo"_cp1251, "Дева"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 6, "Libra"_cp1251, "Весы"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 7, "Scorpio"_cp1251, "Скорпион"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 8, "Sagittarius"_cp1251, "Стрелец"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 9, "Capricorn"_cp1251, "Козерог"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 10, "Aquarius"_cp1251, "Водолей"_cp1251},
    {UI_TEXT_ZODIAC_FIRST + 11, "Pisces"_cp1251, "Рыбы"_cp1251},
};

// Gives the slot its own zero-filled copy of the text, and makes the scratch
// buffer big enough to take it. Memory that cannot be had leaves the slot
// empty or the scratch buffer as it was: the text is then missing or cut, not
// wrong.
void StoreUiText(int key, int languageOffset, const char* text) {
  // A reference, so that the assignment below updates the table itself. UI_TEXT_SUN, 56, lands in
  // slot 56 for Russian and 156 for English. The key is not checked here: it must lie in 0..99, or
  // the text would land in the other language's half or outside the array.
  char*& slot = uiTextTable.slots[key + languageOffset];
  // Harmless on a null slot; if two rows shared a key, the later one would replace the earlier
  // without leaking it.
  free(slot);
  const size_t length = strlen(text);
  // The extra zeroed byte is the terminator, since the copy below takes only the characters.
  slot = static_cast<char*>(calloc(length + 1, 1));
  if (slot != nullptr) memcpy(slot, text, length);
  // The first row shows the growth: its English title needs 9 bytes and fits the initial 10, its
  // Russian one needs 30 and makes the buffer 30 bytes long.
  if (length + 1 > uiTextScratchSize) {
    char* larger = static_cast<char*>(calloc(length + 1, 1));
    if (larger != nullptr) {
      // The old buffer goes only once the larger one exists, and its contents are not carried
      // over. Any pointer to it taken earlier is invalid from here on, so uiTextScratch must be
      // read afresh after loading.
      free(uiTextScratch);
      uiTextScratch = larger;
      uiTextScratchSize = length + 1;
    }
  }
}

}  // namespace

int LoadUiTexts() {
  if (uiTextTable.loaded) return 0;
  // Set before any allocation and not taken back on failure, so a text that found no memory stays
  // missing: later calls do not try again.
  uiTextTable.loaded = true;
  free(uiTextScratch);
  // Must come before the loop, which may replace this buffer with a larger one.
  uiTextScratch = static_cast<char*>(calloc(uiTextScratchSize, 1));
  for (const UiTextRow& row : UI_TEXT_ROWS) {
    StoreUiText(row.key, UI_TEXT_ENGLISH, row.english);
    StoreUiText(row.key, UI_TEXT_RUSSIAN, row.russian);
  }
  return 1;
}

// The capacity includes the terminator: with capacity 5, "azimuth" is measured up to 4 characters
// and becomes "azim".
char* GetUiText(char* destination, size_t capacity, int key) {
  if (destination == nullptr || capacity == 0) return destination;
  // Clears by the buffer's real size rather than by capacity, so nothing of an earlier, longer
  // text remains behind the new one. The slots are separate allocations, so the source text is not
  // touched.
  if (destination == uiTextScratch) memset(uiTextScratch, 0, uiTextScratchSize);
  // The range is tested before the offset is added, because a wrong key could still hit a valid
  // slot: key 100 in Russian would give the English slot of key 0.
  const bool knownKey = key >= 0 && key < UI_TEXT_KEY_COUNT;
  const char* text = knownKey ? uiTextTable.slots[key + uiTextTable.languageOffset] : nullptr;
  // At most capacity - 1, which keeps the terminator written below inside the destination; a slot
  // without text counts as length 0.
  const size_t length = text != nullptr ? strnlen(text, capacity - 1) : 0;
  if (length > 0) memcpy(destination, text, length);
  destination[length] = '\0';
  return destination;
}

// Unlike GetUiText it neither cuts the text nor touches the scratch buffer. The returned copy
// keeps its language when languageOffset changes later.
std::string UiTextString(int key) {
  const bool knownKey = key >= 0 && key < UI_TEXT_KEY_COUNT;
  const char* text = knownKey ? uiTextTable.slots[key + uiTextTable.languageOffset] : nullptr;
  // A std::string must not be built from a null pointer, so an empty slot or unknown key takes the
  // other branch.
  return text != nullptr ? std::string(text) : std::string();
}

// False until English is selected, as the table starts with the Russian offset.
bool EnglishUiTexts() { return uiTextTable.languageOffset == UI_TEXT_ENGLISH; }

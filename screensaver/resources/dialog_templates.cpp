/*
 * Holds two dialogs as constant tables and hands them out read-only, along with the embedded
 * program icon. Each template names a control table whose rows give id, kind, rectangle (x, y,
 * width, height in dialog units), style and initial text. The About dialog's picture control
 * carries kProgramIconId, the one id the picture lookup answers.
 */
#include "screensaver/resources/dialog_templates.h"

// Placed by the pictures' assembler source.
extern "C" {
// Declared as arrays because the symbols mark addresses: the first byte and one past the last.
extern const unsigned char velmora_program_picture_0_start[], velmora_program_picture_0_end[];
}

namespace {

// Sideways scrolling lets a field 23 units wide take more text than it shows.
constexpr unsigned kCoordinateField = kStyleAutoHorizontalScroll | kStyleBorder;

// Ids are unique only within a table: 1024 is the About button here and the e-mail button in the
// other. The last check box ends at y 63 + 10 = 73, three units above the group box at 76, so
// another row needs the controls below moved.
constexpr ControlTemplate kConfigControls[] = {
    {1002, ControlKind::ListWithEdit, {211, 42, 114, 129}, kStyleSorted | kStyleVerticalScroll, ""},
    {1003, ControlKind::EditField, {65, 112, 23, 12}, kCoordinateField, ""},
    {1004, ControlKind::EditField, {95, 112, 23, 12}, kCoordinateField, ""},
    {1005, ControlKind::EditField, {125, 112, 23, 12}, kCoordinateField, ""},
    {1006, ControlKind::EditField, {65, 137, 23, 12}, kCoordinateField, ""},
    {1007, ControlKind::EditField, {95, 137, 23, 12}, kCoordinateField, ""},
    {1008, ControlKind::EditField, {123, 137, 23, 12}, kCoordinateField, ""},
    {1009, ControlKind::PushButton, {153, 112, 44, 12}, kStyleFlat, "Northern"},
    {1010, ControlKind::PushButton, {153, 137, 44, 12}, kStyleFlat, "Eastern"},
    {kConfigLatitudeLabelId, ControlKind::Label, {10, 114, 47, 8}, kStyleAlignRight, "Latitude"},
    {1011, ControlKind::Label, {11, 140, 46, 8}, kStyleAlignRight, "Longitude"},
    {1012, ControlKind::GroupBox, {7, 76, 196, 91}, 0, "Observer's Location"},
    {1013, ControlKind::Label, {225, 30, 103, 8}, kStyleAlignCentre, "List of the Cities"},
    {1014, ControlKind::CheckBox, {7, 8, 135, 10}, 0, "Show stars"},
    {1015, ControlKind::Label, {64, 96, 106, 8}, 0, "degrees   minutes   seconds"},
    {1016, ControlKind::PushButton, {8, 174, 90, 14}, 0, "Add place in the list"},
    {1017, ControlKind::PushButton, {112, 174, 90, 14}, 0, "Delete place from the list"},
    {kCommandOk, ControlKind::PushButton, {274, 174, 50, 14}, 0, "OK"},
    {1018, ControlKind::CheckBox, {7, 21, 178, 10}, 0, "Show text information"},
    {1019, ControlKind::Label, {201, 9, 58, 8}, kStyleAlignRight, "Language"},
    {1021, ControlKind::DropDownList, {262, 7, 64, 75}, 0, ""},
    {1024, ControlKind::PushButton, {213, 174, 50, 14}, 0, "About"},
    {1020, ControlKind::CheckBox, {7, 35, 178, 10}, 0, "Show the clouds"},
    {1022, ControlKind::CheckBox, {7, 49, 178, 10}, 0, "Show day and night"},
    {1027, ControlKind::CheckBox, {7, 63, 178, 10}, 0, "Show city lights at night"},
};

// Dialog units follow the font, so another face or size rescales the whole layout. Controls must
// end inside 335 by 194: OK ends at 274 + 50 = 324 and 174 + 14 = 188.
constexpr DialogTemplate kConfigDialog = {
    .id = kConfigDialogId,
    .rect = {6, 18, 335, 194},
    .style = kDialogCentred | kDialogOnTaskbar,
    .caption = " Velmora",
    .fontFace = "MS Shell Dlg",
    .fontPoints = 8,
    .controls = kConfigControls,
};

// The picture's 22 units at 1.5 pixels make 33, enough for 32. Rows with kUnnamedControl have no
// id of their own to be addressed by.
constexpr ControlTemplate kAboutControls[] = {
    {kCommandOk, ControlKind::PushButton, {84, 94, 41, 14}, kStyleDefaultButton, "OK"},
    // Room for the 32x32 icon pixel for pixel wherever a dialog unit is at
    // least 1.5 pixels wide and tall (8-point dialog fonts at 96 DPI).
    {kUnnamedControl, ControlKind::Picture, {7, 7, 22, 22}, 0, "", kProgramIconId},
    {kUnnamedControl, ControlKind::Label, {45, 8, 92, 8}, 0, "Velmora 1.0"},
    {1025, ControlKind::Label, {45, 20, 151, 8}, 0, ""},
    {kUnnamedControl, ControlKind::Label, {45, 32, 101, 8}, 0, "Freeware"},
    {kUnnamedControl, ControlKind::Label, {16, 48, 25, 8}, kStyleAlignRight, "E-Mail"},
    {1024, ControlKind::PushButton, {45, 44, 125, 14}, kStyleFlat, MAKER_MAIL_ADDRESS},
    {1026, ControlKind::Label, {7, 65, 195, 8}, 0, ""},
    {kUnnamedControl, ControlKind::Label, {15, 81, 25, 8}, kStyleAlignRight, "WWW"},
    {1023, ControlKind::PushButton, {45, 78, 125, 14}, kStyleFlat, MAKER_WEB_ADDRESS},
};

constexpr DialogTemplate kAboutDialog = {
    .id = kAboutDialogId,
    .rect = {0, 0, 209, 114},
    .style = kDialogCentred | kDialogModalFrame,
    .caption = "About",
    .fontFace = "Microsoft Sans Serif",
    .fontPoints = 8,
    .controls = kAboutControls,
};

}  // namespace

// The span views the embedded bytes without copying, so it stays valid for the whole run; its
// length is end minus start.
std::span<const unsigned char> FindScreenSaverPicture(int resourceId) {
  if (resourceId != kProgramIconId) return {};
  return {velmora_program_picture_0_start, velmora_program_picture_0_end};
}

const DialogTemplate& ConfigDialogTemplate() { return kConfigDialog; }
const DialogTemplate& AboutDialogTemplate() { return kAboutDialog; }

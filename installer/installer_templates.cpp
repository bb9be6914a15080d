#include "installer/installer_templates.h"

namespace {

constexpr ControlTemplate kMainControls[] = {
    {MAIN_INSTALL_BUTTON, ControlKind::PushButton, {224, 159, 50, 14}, kStyleDefaultButton, "Install"},
    {MAIN_CANCEL_BUTTON, ControlKind::PushButton, {169, 159, 50, 14}, 0, "Cancel"},
    // The button is wide enough for "Сменить" with room at its sides.
    {MAIN_FOLDER_FIELD, ControlKind::EditField, {7, 111, 226, 14},
     kStyleAutoHorizontalScroll | kStyleBorder | kStyleFileSystemText, ""},
    {MAIN_BROWSE_BUTTON, ControlKind::PushButton, {235, 111, 39, 14}, kStyleFlat, "Browse"},
    {MAIN_WALLPAPER_CHECK, ControlKind::CheckBox, {7, 130, 267, 10}, 0, ""},
    {MAIN_IDLE_CHECK, ControlKind::CheckBox, {7, 142, 267, 10}, 0, ""},
    {MAIN_LANGUAGE_LIST, ControlKind::DropDownList, {220, 7, 54, 77}, kStyleSorted, ""},
    // Room for the 90x90 picture pixel for pixel wherever a dialog unit is
    // at least 1.5 pixels wide and tall (8-point dialog fonts at 96 DPI).
    {MAIN_PICTURE, ControlKind::Picture, {7, 7, 60, 60}, 0, "", kProductPictureId},
    {MAIN_MAKER_LABEL, ControlKind::Label, {7, 163, 159, 8}, 0, ""},
    {MAIN_FOLDER_LABEL, ControlKind::Label, {7, 98, 259, 8}, 0, ""},
    {MAIN_VERSION_LABEL, ControlKind::Label, {7, 82, 267, 8}, 0, ""},
    {MAIN_LANGUAGE_LABEL, ControlKind::Label, {114, 9, 102, 8}, kStyleAlignRight, "Language"},
};

constexpr DialogTemplate kMainDialog = {
    .id = kMainDialogId,
    .rect = {0, 0, 281, 180},
    .style = kDialogCentred | kDialogOnTaskbar,
    .caption = "Setup",
    .fontFace = "MS Shell Dlg",
    .fontPoints = 8,
    .controls = kMainControls,
};

constexpr ControlTemplate kProgressControls[] = {
    {PROGRESS_CANCEL_BUTTON, ControlKind::PushButton, {171, 7, 50, 14}, 0, "Cancel"},
    {PROGRESS_TEXT, ControlKind::Label, {47, 15, 117, 8}, 0, ""},
    // Room for the 32x32 icon, as in the screen saver's About dialog.
    {kUnnamedControl, ControlKind::Picture, {7, 7, 22, 22}, 0, "", kInstallerIconId},
    {PROGRESS_BAR, ControlKind::ProgressBar, {7, 38, 214, 11}, kStyleBorder, ""},
};

constexpr DialogTemplate kProgressDialog = {
    .id = kProgressDialogId,
    .rect = {0, 0, 228, 65},
    .style = kDialogCentred | kDialogOnTaskbar,
    .caption = "Setup",
    .fontFace = "MS Shell Dlg",
    .fontPoints = 8,
    .controls = kProgressControls,
};

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMainDialog; }
const DialogTemplate& ProgressDialogTemplate() { return kProgressDialog; }

// The desktop backend: dialogs built from their templates with GTK 3. The
// program calls these; handlers never do. No toolkit header is needed here.
#pragma once

#include <span>

#include "platform/dialogs/dialog.h"

// Opens the display; false when there is none. The accessibility bridge is
// left on, so assistive technology (and end-to-end tests) can drive dialogs.
bool InitGtkDialogs(int* argc, char*** argv);

// Where a picture control's image comes from: the bytes of an image file
// (PNG) built into the program, for a resource id; empty for none. Pictures
// show nothing until this is set.
void SetDialogPictures(std::span<const unsigned char> (*pictureBytes)(int resourceId));

// Runs a dialog without an owner until its handler ends it; its result, or
// -1 when it could not be built.
int RunGtkDialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler);

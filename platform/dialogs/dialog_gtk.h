// The desktop backend: dialogs built from their templates with GTK 3. The
// program calls these; handlers never do. No toolkit header is needed here.
#pragma once

#include "platform/dialogs/dialog.h"

// Opens the display; false when there is none. The accessibility bridge is
// left on, so assistive technology (and end-to-end tests) can drive dialogs.
bool InitGtkDialogs(int* argc, char*** argv);

// Where a picture control's image comes from: an image file for a resource
// id, or empty for none. Pictures show nothing until this is set.
void SetDialogPictureFiles(std::string (*pictureFile)(int resourceId));

// Runs a dialog without an owner until its handler ends it; its result, or
// -1 when it could not be built.
int RunGtkDialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler);

// The Windows backend of the dialog engine: each template becomes an
// in-memory dialog template run by the system's dialog manager, with the
// standard controls and the common controls' progress bar. The program calls
// these; handlers never do. No system header is needed here.
#pragma once

#include <span>

#include "platform/dialogs/dialog.h"

// Registers the common controls' classes that templates name (the progress
// bar); false when the system refuses.
bool InitWin32Dialogs();

// Where a picture control's image comes from: the bytes of an icon resource
// (a 32-bit DIB with its mask, which the build makes from the PNG pictures,
// cmake/dib_icon.py) built into the program, for a resource id; empty for
// none. Pictures show nothing until this is set.
void SetDialogPictures(std::span<const unsigned char> (*pictureBytes)(int resourceId));

// Runs a dialog without an owner until its handler ends it; its result, or
// -1 when it could not be built.
int RunWin32Dialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler);

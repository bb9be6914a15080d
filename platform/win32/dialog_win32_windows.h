// The windows behind a dialog of the Windows backend, for the backend's own
// tests: they inspect and drive the real controls.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/dialogs/dialog.h"

HWND GetDialogWindow(const Dialog* dialog);
// The control made from the template's control at that index (controls
// without an id have no other handle); null past the end.
HWND GetTemplateControlWindow(const Dialog* dialog, size_t templateIndex);

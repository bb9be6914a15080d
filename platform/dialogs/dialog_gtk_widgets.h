// The widgets behind a dialog of the GTK backend, for the backend's own
// tests and benchmarks: they inspect and drive the real widgets.
#pragma once

#include <gtk/gtk.h>

#include "platform/dialogs/dialog.h"

GtkWidget* GetDialogWindow(const Dialog* dialog);
// The control's widget; for a list with an edit field, its outer box, whose
// two parts are GetListEditEntry and GetListTreeView.
GtkWidget* GetControlWidget(const Dialog* dialog, int controlId);
GtkWidget* GetTemplateControlWidget(const Dialog* dialog, size_t templateIndex);
GtkWidget* GetListEditEntry(const Dialog* dialog, int controlId);
GtkWidget* GetListTreeView(const Dialog* dialog, int controlId);

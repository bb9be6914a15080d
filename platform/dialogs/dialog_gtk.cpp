#include "platform/dialogs/dialog_gtk.h"

#include <gtk/gtk.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_gtk_widgets.h"
#include "platform/dialogs/dialog_internal.h"

namespace {

struct ControlWidgets {
  GtkWidget* outer = nullptr;  // what sits on the layout
  GtkWidget* entry = nullptr;  // edit fields and the edit part of a list
  GtkWidget* tree = nullptr;   // the list part of a list with an edit field
  GtkListStore* rows = nullptr;
};

struct PendingCommand {
  int controlId;
  DialogNotification notification;
};

struct DesktopDialog {
  Dialog dialog;
  GtkWidget* window = nullptr;
  GtkWidget* layout = nullptr;
  GtkWidget* canvas = nullptr;  // under the controls, where the handler paints
  GMainLoop* loop = nullptr;
  GtkCssProvider* css = nullptr;
  double unitWidth = 1.5;
  double unitHeight = 1.625;
  std::string fontFamily;
  std::vector<ControlWidgets> widgets;  // in template order, as dialog.controls
  std::deque<PendingCommand> pending;
  guint deliverySource = 0;
  guint threadCallSource = 0;  // guarded by the dialog's thread-call mutex
  std::map<int, guint> timers;
  bool mirroring = false;  // our own widget updates: their signals are not the user's
};

struct SignalTarget {
  DesktopDialog* owner;
  size_t index;
};

std::span<const unsigned char> (*g_pictureBytes)(int resourceId) = nullptr;

DesktopDialog* Backend(const Dialog* dialog) { return static_cast<DesktopDialog*>(dialog->backendData); }

size_t IndexOf(const Dialog* dialog, const ControlState* control) {
  return static_cast<size_t>(control - dialog->controls.data());
}

// ---------------------------------------------------------------- commands

// Commands reach the handler from the main loop, after the toolkit's signal
// (or accessibility request) has returned: a handler may then open message
// boxes, whose nested loop must never run inside such a request.
gboolean DeliverPending(gpointer data) {
  DesktopDialog* gtk = static_cast<DesktopDialog*>(data);
  gtk->deliverySource = 0;
  while (!gtk->pending.empty() && !gtk->dialog.ended) {
    const PendingCommand command = gtk->pending.front();
    gtk->pending.pop_front();
    DeliverCommand(&gtk->dialog, command.controlId, command.notification);
  }
  return G_SOURCE_REMOVE;
}

void QueueCommand(DesktopDialog* gtk, int controlId, DialogNotification notification) {
  gtk->pending.push_back({controlId, notification});
  if (gtk->deliverySource == 0) gtk->deliverySource = g_idle_add(DeliverPending, gtk);
}

ControlState* SignalControl(gpointer data) {
  SignalTarget* target = static_cast<SignalTarget*>(data);
  if (target->owner->mirroring) return nullptr;
  return &target->owner->dialog.controls[target->index];
}

void OnButtonClicked(GtkButton*, gpointer data) {
  ControlState* control = SignalControl(data);
  if (control == nullptr) return;
  DesktopDialog* gtk = static_cast<SignalTarget*>(data)->owner;
  if (control->source->kind == ControlKind::CheckBox) {
    control->checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(gtk->widgets[IndexOf(&gtk->dialog, control)].outer));
  }
  QueueCommand(gtk, control->source->id, DialogNotification::Clicked);
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
  ControlState* control = SignalControl(data);
  if (control == nullptr) return;
  DesktopDialog* gtk = static_cast<SignalTarget*>(data)->owner;
  const char* typed = gtk_entry_get_text(GTK_ENTRY(editable));
  std::string text = typed;
  const bool storable =
      (control->source->style & kStyleFileSystemText) != 0 || Utf8ToDialogText(&gtk->dialog, typed, &text);
  UserTypedText(&gtk->dialog, control, text, storable);
  QueueCommand(gtk, control->source->id, DialogNotification::EditChanged);
}

void OnTreeSelectionChanged(GtkTreeSelection* selection, gpointer data) {
  ControlState* control = SignalControl(data);
  if (control == nullptr) return;
  DesktopDialog* gtk = static_cast<SignalTarget*>(data)->owner;
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  UserSelectedRow(&gtk->dialog, control, index);
  // The edit field shows the picked row, as the state now says.
  gtk->mirroring = true;
  const ControlWidgets& widgets = gtk->widgets[IndexOf(&gtk->dialog, control)];
  gtk_entry_set_text(GTK_ENTRY(widgets.entry), DialogTextToUtf8(&gtk->dialog, control->text).c_str());
  gtk->mirroring = false;
  QueueCommand(gtk, control->source->id, DialogNotification::SelectionChanged);
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  ControlState* control = SignalControl(data);
  if (control == nullptr) return;
  DesktopDialog* gtk = static_cast<SignalTarget*>(data)->owner;
  UserSelectedRow(&gtk->dialog, control, gtk_combo_box_get_active(combo));
  QueueCommand(gtk, control->source->id, DialogNotification::SelectionChanged);
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  QueueCommand(static_cast<DesktopDialog*>(data), kCommandCancel, DialogNotification::Clicked);
  return TRUE;  // the handler decides whether the dialog closes
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  QueueCommand(static_cast<DesktopDialog*>(data), kCommandCancel, DialogNotification::Clicked);
  return TRUE;
}

// ---------------------------------------------------------------- showing the state

// The selection as the state says. A tree view also moves its selection by
// itself, to a neighbour of a removed row, where the state has none.
void ShowListSelection(const ControlState& control, const ControlWidgets& widgets) {
  if (widgets.rows == nullptr) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(widgets.outer), control.selection);
    return;
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(widgets.tree));
  gtk_tree_selection_unselect_all(selection);
  if (control.selection < 0) return;
  GtkTreePath* path = gtk_tree_path_new_from_indices(control.selection, -1);
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(widgets.tree), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

// A path is shown as the file system spells it; GTK needs valid UTF-8, which
// a name in some other encoding gets for display only.
std::string ShownText(const DesktopDialog* gtk, const ControlState& control) {
  if (!(control.source->style & kStyleFileSystemText)) return DialogTextToUtf8(&gtk->dialog, control.text);
  gchar* shown = g_filename_display_name(control.text.c_str());
  std::string utf8 = shown;
  g_free(shown);
  return utf8;
}

void ShowControlState(DesktopDialog* gtk, const ControlState& control, const ControlWidgets& widgets) {
  const std::string utf8 = ShownText(gtk, control);
  switch (control.source->kind) {
    case ControlKind::Label: gtk_label_set_text(GTK_LABEL(widgets.outer), utf8.c_str()); break;
    case ControlKind::GroupBox: gtk_frame_set_label(GTK_FRAME(widgets.outer), utf8.c_str()); break;
    case ControlKind::PushButton: gtk_button_set_label(GTK_BUTTON(widgets.outer), utf8.c_str()); break;
    case ControlKind::CheckBox:
      gtk_button_set_label(GTK_BUTTON(widgets.outer), utf8.c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widgets.outer), control.checked);
      break;
    case ControlKind::EditField: gtk_entry_set_text(GTK_ENTRY(widgets.entry), utf8.c_str()); break;
    case ControlKind::ListWithEdit:
      ShowListSelection(control, widgets);
      gtk_entry_set_text(GTK_ENTRY(widgets.entry), utf8.c_str());
      break;
    case ControlKind::DropDownList: ShowListSelection(control, widgets); break;
    case ControlKind::ProgressBar: {
      const double span = control.progressMaximum - control.progressMinimum;
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widgets.outer),
                                    (control.progressPosition - control.progressMinimum) / span);
      break;
    }
    case ControlKind::Picture: break;
  }
  gtk_widget_set_sensitive(widgets.outer, control.enabled);
  gtk_widget_set_visible(widgets.outer, control.visible);
}

void GtkControlChanged(Dialog* dialog, ControlState* control) {
  DesktopDialog* gtk = Backend(dialog);
  gtk->mirroring = true;
  ShowControlState(gtk, *control, gtk->widgets[IndexOf(dialog, control)]);
  gtk->mirroring = false;
}

void GtkFocusRequested(Dialog* dialog, ControlState* control) {
  const ControlWidgets& widgets = Backend(dialog)->widgets[IndexOf(dialog, control)];
  // gtk_widget_grab_focus selects an entry's whole text, as Windows does.
  gtk_widget_grab_focus(widgets.entry != nullptr ? widgets.entry : widgets.outer);
}

// A list's rows change one at a time: a full list refilled for every row
// added would put in some 860 000 rows for the 1300 places of a city file.
// The selection moves with the rows in both the widgets and the state.
void GtkRowInserted(Dialog* dialog, ControlState* control, int index) {
  DesktopDialog* gtk = Backend(dialog);
  const ControlWidgets& widgets = gtk->widgets[IndexOf(dialog, control)];
  const std::string utf8 = DialogTextToUtf8(dialog, control->rows[index]);
  gtk->mirroring = true;
  if (widgets.rows != nullptr) {
    gtk_list_store_insert_with_values(widgets.rows, nullptr, index, 0, utf8.c_str(), -1);
  } else {
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(widgets.outer), index, utf8.c_str());
  }
  gtk->mirroring = false;
}

void GtkRowDeleted(Dialog* dialog, ControlState* control, int index) {
  DesktopDialog* gtk = Backend(dialog);
  const ControlWidgets& widgets = gtk->widgets[IndexOf(dialog, control)];
  gtk->mirroring = true;
  if (widgets.rows != nullptr) {
    GtkTreeIter row;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(widgets.rows), &row, nullptr, index)) {
      gtk_list_store_remove(widgets.rows, &row);
    }
  } else {
    gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(widgets.outer), index);
  }
  ShowListSelection(*control, widgets);
  gtk->mirroring = false;
}

void GtkRowsCleared(Dialog* dialog, ControlState* control) {
  DesktopDialog* gtk = Backend(dialog);
  const ControlWidgets& widgets = gtk->widgets[IndexOf(dialog, control)];
  gtk->mirroring = true;
  if (widgets.rows != nullptr) {
    gtk_list_store_clear(widgets.rows);
  } else {
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widgets.outer));
  }
  gtk->mirroring = false;
}

// ---------------------------------------------------------------- building

// The desktop's own font family stands in for the template's Windows face.
std::string DesktopFontFamily() {
  gchar* fontName = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &fontName, nullptr);
  PangoFontDescription* description = pango_font_description_from_string(fontName != nullptr ? fontName : "Sans");
  const char* family = pango_font_description_get_family(description);
  std::string result = family != nullptr ? family : "Sans";
  pango_font_description_free(description);
  g_free(fontName);
  return result;
}

// A dialog unit as Windows measures it: a quarter of the font's average
// character width (over the Latin letters) and an eighth of its height.
void MeasureDialogUnits(DesktopDialog* gtk) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, gtk->fontFamily.c_str());
  pango_font_description_set_size(font, gtk->dialog.source->fontPoints * PANGO_SCALE);
  PangoLayout* layout = gtk_widget_create_pango_layout(gtk->window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  pango_layout_set_font_description(layout, font);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(pango_layout_get_context(layout), font, pango_language_get_default());
  const int cellHeight =
      PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  pango_font_description_free(font);
  const int averageWidth = (width / 26 + 1) / 2;
  gtk->unitWidth = averageWidth / 4.0;
  gtk->unitHeight = (cellHeight > 0 ? cellHeight : height) / 8.0;
}

// Template layouts are tight: the theme's padding and minimum sizes would push
// controls past their rectangles, so this dialog's controls drop them.
void InstallDialogStyle(DesktopDialog* gtk) {
  const std::string name = "velmora-dialog-" + std::to_string(gtk->dialog.source->id);
  gtk_widget_set_name(gtk->window, name.c_str());
  const std::string scope = "#" + name + " ";
  const std::string css =
      scope + "* { font-family: \"" + gtk->fontFamily + "\"; font-size: " +
      std::to_string(gtk->dialog.source->fontPoints) + "pt; }\n" + scope +
      "button, " + scope + "entry, " + scope + "combobox button, " + scope + "checkbutton { min-height: 0; "
      "padding-top: 0; padding-bottom: 0; padding-left: 2px; padding-right: 2px; margin: 0; }\n" +
      scope + "entry { min-width: 0; }\n" + scope + "check { min-width: 10px; min-height: 10px; margin: 0 3px 0 0; }\n" +
      scope + "treeview { padding: 0; }\n" + scope + "progressbar trough, " + scope +
      "progressbar progress { min-height: 0; }\n";
  gtk->css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(gtk->css, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(gtk->css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void EllipsizeLabelOf(GtkWidget* button) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
  if (GTK_IS_LABEL(child)) gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
}

SignalTarget* NewSignalTarget(DesktopDialog* gtk, size_t index) {
  SignalTarget* target = g_new(SignalTarget, 1);
  *target = {gtk, index};
  return target;
}

void Connect(gpointer instance, const char* signal, GCallback callback, SignalTarget* target) {
  g_signal_connect_data(instance, signal, callback, target, nullptr, GConnectFlags(0));
}

// An image that cannot be read shows as an empty picture, as a missing one does.
GtkWidget* PictureWidget(int resourceId) {
  const std::span<const unsigned char> bytes =
      g_pictureBytes != nullptr ? g_pictureBytes(resourceId) : std::span<const unsigned char>();
  if (bytes.empty()) return gtk_image_new();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GtkWidget* image = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    image = gtk_image_new_from_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return image != nullptr ? image : gtk_image_new();
}

ControlWidgets BuildControl(DesktopDialog* gtk, size_t index, SignalTarget* target) {
  const ControlTemplate& source = *gtk->dialog.controls[index].source;
  ControlWidgets widgets;
  switch (source.kind) {
    case ControlKind::Label: {
      widgets.outer = gtk_label_new(nullptr);
      const float xalign = (source.style & kStyleAlignRight) ? 1.0f : (source.style & kStyleAlignCentre) ? 0.5f : 0.0f;
      gtk_label_set_xalign(GTK_LABEL(widgets.outer), xalign);
      gtk_label_set_yalign(GTK_LABEL(widgets.outer), 0.0f);
      gtk_label_set_ellipsize(GTK_LABEL(widgets.outer), PANGO_ELLIPSIZE_END);
      break;
    }
    case ControlKind::GroupBox: widgets.outer = gtk_frame_new(nullptr); break;
    case ControlKind::PushButton:
      widgets.outer = gtk_button_new_with_label("");
      EllipsizeLabelOf(widgets.outer);
      Connect(widgets.outer, "clicked", G_CALLBACK(OnButtonClicked), target);
      if (source.style & kStyleDefaultButton) {
        gtk_widget_set_can_default(widgets.outer, TRUE);
        gtk_window_set_default(GTK_WINDOW(gtk->window), widgets.outer);
      }
      break;
    case ControlKind::CheckBox:
      widgets.outer = gtk_check_button_new_with_label("");
      EllipsizeLabelOf(widgets.outer);
      Connect(widgets.outer, "toggled", G_CALLBACK(OnButtonClicked), target);
      break;
    case ControlKind::EditField:
      widgets.outer = widgets.entry = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(widgets.entry), 1);
      gtk_entry_set_activates_default(GTK_ENTRY(widgets.entry), TRUE);
      Connect(widgets.entry, "changed", G_CALLBACK(OnEntryChanged), target);
      break;
    case ControlKind::ListWithEdit: {
      widgets.outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      widgets.entry = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(widgets.entry), 1);
      widgets.rows = gtk_list_store_new(1, G_TYPE_STRING);
      widgets.tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(widgets.rows));
      g_object_unref(widgets.rows);
      gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(widgets.tree), FALSE);
      GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
      g_object_set(renderer, "ypad", 0, nullptr);
      gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(widgets.tree), -1, "", renderer, "text", 0, nullptr);
      GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                     (source.style & kStyleVerticalScroll) ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
      gtk_container_add(GTK_CONTAINER(scrolled), widgets.tree);
      gtk_box_pack_start(GTK_BOX(widgets.outer), widgets.entry, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(widgets.outer), scrolled, TRUE, TRUE, 0);
      Connect(widgets.entry, "changed", G_CALLBACK(OnEntryChanged), target);
      Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(widgets.tree)), "changed",
              G_CALLBACK(OnTreeSelectionChanged), target);
      break;
    }
    case ControlKind::DropDownList: {
      widgets.outer = gtk_combo_box_text_new();
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widgets.outer));
      for (GList* cell = cells; cell != nullptr; cell = cell->next) {
        g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
      }
      g_list_free(cells);
      Connect(widgets.outer, "changed", G_CALLBACK(OnComboChanged), target);
      break;
    }
    case ControlKind::ProgressBar: widgets.outer = gtk_progress_bar_new(); break;
    case ControlKind::Picture: widgets.outer = PictureWidget(source.resourceId); break;
  }
  return widgets;
}

// Where the control's pixel rectangle puts it; a drop-down list's template
// height includes its open list, so only its closed height is given.
void PlaceControl(DesktopDialog* gtk, size_t index, const ControlWidgets& widgets) {
  PixelRect rect;
  GetTemplateControlPixelRect(&gtk->dialog, index, &rect);
  const bool dropDown = gtk->dialog.controls[index].source->kind == ControlKind::DropDownList;
  gtk_widget_set_size_request(widgets.outer, rect.width, dropDown ? -1 : rect.height);
  gtk_fixed_put(GTK_FIXED(gtk->layout), widgets.outer, rect.x, rect.y);
}

AtkObject* Accessible(GtkWidget* widget) { return gtk_widget_get_accessible(widget); }

void SetAccessibleIds(const ControlTemplate& source, const ControlWidgets& widgets) {
  if (source.id == kUnnamedControl) return;
  const std::string id = std::to_string(source.id);
  atk_object_set_accessible_id(Accessible(widgets.outer), id.c_str());
  if (widgets.tree != nullptr) {
    atk_object_set_accessible_id(Accessible(widgets.entry), (id + ":edit").c_str());
    atk_object_set_accessible_id(Accessible(widgets.tree), (id + ":list").c_str());
  }
}

bool Accepts(ControlKind kind) {
  return kind == ControlKind::EditField || kind == ControlKind::ListWithEdit || kind == ControlKind::DropDownList ||
         kind == ControlKind::PushButton;
}

// The control a label names, as its template places it: a right-aligned label
// names the control that starts just right of it on its line; any other label
// the control starting just below it.
const ControlWidgets* NamedBy(const DesktopDialog* gtk, const DialogUnitRect& label, unsigned style) {
  const int labelMiddle = label.y + label.height / 2;
  for (size_t i = 0; i < gtk->dialog.controls.size(); ++i) {
    const ControlTemplate& other = *gtk->dialog.controls[i].source;
    if (!Accepts(other.kind)) continue;
    const DialogUnitRect& r = other.rect;
    const bool rightOf = (style & kStyleAlignRight) && r.x >= label.x + label.width &&
                         r.x - (label.x + label.width) <= 10 && labelMiddle >= r.y && labelMiddle <= r.y + r.height;
    const bool below = !(style & kStyleAlignRight) && r.y >= label.y + label.height &&
                       r.y - (label.y + label.height) <= 6 && r.x < label.x + label.width && label.x < r.x + r.width;
    if (rightOf || below) return &gtk->widgets[i];
  }
  return nullptr;
}

void TieLabels(DesktopDialog* gtk) {
  for (size_t i = 0; i < gtk->dialog.controls.size(); ++i) {
    const ControlTemplate& source = *gtk->dialog.controls[i].source;
    if (source.kind != ControlKind::Label) continue;
    const ControlWidgets* named = NamedBy(gtk, source.rect, source.style);
    if (named == nullptr) continue;
    GtkWidget* target = named->tree != nullptr ? named->entry : named->outer;
    AtkObject* label = Accessible(gtk->widgets[i].outer);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, Accessible(target));
    atk_object_add_relationship(Accessible(target), ATK_RELATION_LABELLED_BY, label);
  }
}

gboolean OnCanvasDraw(GtkWidget*, cairo_t* cairo, gpointer data) {
  DesktopDialog* gtk = static_cast<DesktopDialog*>(data);
  if (gtk->dialog.handler.paint == nullptr) return FALSE;
  DialogPaint paint{&gtk->dialog, cairo};
  gtk->dialog.handler.paint(&gtk->dialog, gtk->dialog.handler.context, &paint);
  return FALSE;
}

// ---------------------------------------------------------------- backend entries

void GtkTitleChanged(Dialog* dialog) {
  gtk_window_set_title(GTK_WINDOW(Backend(dialog)->window), DialogTextToUtf8(dialog, dialog->title).c_str());
}

void GtkVisibilityChanged(Dialog* dialog, bool visible) { gtk_widget_set_visible(Backend(dialog)->window, visible); }

void StopAllTimers(DesktopDialog* gtk) {
  for (const auto& [id, source] : gtk->timers) g_source_remove(source);
  gtk->timers.clear();
}

void GtkEnded(Dialog* dialog) {
  DesktopDialog* gtk = Backend(dialog);
  StopAllTimers(gtk);
  if (gtk->loop != nullptr) g_main_loop_quit(gtk->loop);
}

struct TimerTarget {
  DesktopDialog* owner;
  int timerId;
};

gboolean OnTimer(gpointer data) {
  TimerTarget* target = static_cast<TimerTarget*>(data);
  DeliverTimer(&target->owner->dialog, target->timerId);
  return G_SOURCE_CONTINUE;
}

void GtkTimerStopped(Dialog* dialog, int timerId) {
  DesktopDialog* gtk = Backend(dialog);
  const auto timer = gtk->timers.find(timerId);
  if (timer == gtk->timers.end()) return;
  g_source_remove(timer->second);
  gtk->timers.erase(timer);
}

void GtkTimerStarted(Dialog* dialog, int timerId, int periodMilliseconds) {
  GtkTimerStopped(dialog, timerId);
  TimerTarget* target = g_new(TimerTarget, 1);
  *target = {Backend(dialog), timerId};
  Backend(dialog)->timers[timerId] =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(periodMilliseconds), OnTimer, target, g_free);
}

void GtkInvalidated(Dialog* dialog) { gtk_widget_queue_draw(Backend(dialog)->canvas); }

gboolean RunThreadCalls(gpointer data) {
  DesktopDialog* gtk = static_cast<DesktopDialog*>(data);
  {
    std::lock_guard lock(gtk->dialog.threadCalls->mutex);
    gtk->threadCallSource = 0;
  }
  RunQueuedDialogCalls(&gtk->dialog);
  return G_SOURCE_REMOVE;
}

// Called on a worker thread; the default main context may be woken from any.
void GtkCallQueued(Dialog* dialog) {
  DesktopDialog* gtk = Backend(dialog);
  if (gtk->threadCallSource == 0) gtk->threadCallSource = g_idle_add(RunThreadCalls, gtk);
}

int RunGtkDialogOwned(GtkWindow* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler);

int GtkRunChild(Dialog* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  return RunGtkDialogOwned(GTK_WINDOW(Backend(owner)->window), dialogTemplate, handler);
}

// GTK 3 no longer draws an icon for the message's kind; the box shows the
// theme's one beside its text, as the user expects of a warning.
void ShowMessageIcon(GtkMessageDialog* box, MessageIcon icon) {
  static const char* const kIconNames[] = {nullptr, "dialog-information-symbolic", "dialog-warning-symbolic",
                                           "dialog-error-symbolic", "dialog-question-symbolic"};
  const char* name = kIconNames[static_cast<int>(icon)];
  if (name == nullptr) return;
  GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(box));
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), image, 0);
  gtk_widget_show(image);
}

MessageAnswer GtkMessageBox(Dialog* owner, const MessageBoxRequest& request) {
  static const GtkMessageType kTypes[] = {GTK_MESSAGE_OTHER, GTK_MESSAGE_INFO, GTK_MESSAGE_WARNING, GTK_MESSAGE_ERROR,
                                          GTK_MESSAGE_QUESTION};
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(Backend(owner)->window), GTK_DIALOG_MODAL,
                                          kTypes[static_cast<int>(request.icon)], GTK_BUTTONS_NONE, "%s",
                                          DialogTextToUtf8(owner, request.text).c_str());
  const std::string caption = DialogTextToUtf8(owner, request.caption);
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  // A message dialog names itself after its kind ("Information"); a screen
  // reader should announce the caption the box shows.
  atk_object_set_name(Accessible(box), caption.c_str());
  ShowMessageIcon(GTK_MESSAGE_DIALOG(box), request.icon);
  std::vector<std::pair<const char*, MessageAnswer>> buttons;
  switch (request.buttons) {
    case MessageButtons::Ok: buttons = {{"_OK", MessageAnswer::Ok}}; break;
    case MessageButtons::OkCancel: buttons = {{"_OK", MessageAnswer::Ok}, {"_Cancel", MessageAnswer::Cancel}}; break;
    case MessageButtons::YesNo: buttons = {{"_Yes", MessageAnswer::Yes}, {"_No", MessageAnswer::No}}; break;
  }
  for (const auto& [label, answer] : buttons) {
    // GTK's own translation, in the language the program switched to.
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", label), static_cast<int>(answer));
    atk_object_set_accessible_id(Accessible(button), std::to_string(static_cast<int>(answer)).c_str());
  }
  const size_t defaultIndex = static_cast<size_t>(request.defaultButton) < buttons.size() ? request.defaultButton : 0;
  gtk_dialog_set_default_response(GTK_DIALOG(box), static_cast<int>(buttons[defaultIndex].second));
  gtk_window_set_keep_above(GTK_WINDOW(box), request.topmost);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  for (const auto& [label, answer] : buttons) {
    if (response == static_cast<int>(answer)) return answer;
  }
  return AnswerForClosedBox(request.buttons);
}

// The folder itself when it exists, else the nearest one above it that does;
// empty when none does (a relative name, say).
std::string NearestExistingFolder(std::string folder) {
  while (!folder.empty() && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return {};
    folder.erase(slash == 0 ? 1 : slash);
    if (folder == "/") break;
  }
  return folder;
}

bool GtkPickFolder(Dialog* owner, std::string_view title, std::string* folder) {
  // The buttons in GTK's own translation, as the message boxes have them.
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      DialogTextToUtf8(owner, title).c_str(), GTK_WINDOW(Backend(owner)->window), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_OK"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  const std::string start = NearestExistingFolder(*folder);
  if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.c_str());
  bool picked = false;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path != nullptr) {
      std::string text = path;
      if (text.size() > 1 && text.back() == '/') text.pop_back();
      *folder = text;
      picked = true;
    }
    g_free(path);
  }
  gtk_widget_destroy(chooser);
  return picked;
}

void GtkDialogUnitSize(const Dialog* dialog, double* unitWidth, double* unitHeight) {
  *unitWidth = Backend(dialog)->unitWidth;
  *unitHeight = Backend(dialog)->unitHeight;
}

bool GtkPaintText(DialogPaint* paint, std::string_view text, const PixelRect& rect, const PaintFont& font,
                  TextAlign align) {
  cairo_t* cairo = static_cast<cairo_t*>(paint->backendData);
  PangoLayout* layout = pango_cairo_create_layout(cairo);
  PangoFontDescription* description = pango_font_description_new();
  // "Sans Serif" and the like are Windows names; fontconfig resolves "Sans".
  pango_font_description_set_family(description, font.face == "Sans Serif" ? "Sans" : font.face.c_str());
  pango_font_description_set_absolute_size(description, font.pixelHeight * PANGO_SCALE);
  pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight));
  pango_layout_set_font_description(layout, description);
  pango_layout_set_width(layout, rect.width * PANGO_SCALE);
  static const PangoAlignment kAlignments[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT};
  pango_layout_set_alignment(layout, kAlignments[static_cast<int>(align)]);
  const std::string utf8 = DialogTextToUtf8(paint->dialog, text);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  cairo_save(cairo);
  cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cairo);
  GdkRGBA colour;
  GtkStyleContext* style = gtk_widget_get_style_context(Backend(paint->dialog)->canvas);
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
  gdk_cairo_set_source_rgba(cairo, &colour);
  cairo_move_to(cairo, rect.x, rect.y);
  pango_cairo_show_layout(cairo, layout);
  cairo_restore(cairo);
  pango_font_description_free(description);
  g_object_unref(layout);
  return true;
}

const DialogBackend kGtkBackend = {
    .controlChanged = GtkControlChanged,
    .rowInserted = GtkRowInserted,
    .rowDeleted = GtkRowDeleted,
    .rowsCleared = GtkRowsCleared,
    .focusRequested = GtkFocusRequested,
    .titleChanged = GtkTitleChanged,
    .visibilityChanged = GtkVisibilityChanged,
    .ended = GtkEnded,
    .timerStarted = GtkTimerStarted,
    .timerStopped = GtkTimerStopped,
    .invalidated = GtkInvalidated,
    .runChild = GtkRunChild,
    .messageBox = GtkMessageBox,
    .pickFolder = GtkPickFolder,
    .dialogUnitSize = GtkDialogUnitSize,
    .paintText = GtkPaintText,
    .callQueued = GtkCallQueued,
};

void BuildDialog(DesktopDialog* gtk, GtkWindow* owner) {
  const DialogTemplate& source = *gtk->dialog.source;
  gtk->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(gtk->window);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_modal(window, owner != nullptr);
  if (owner != nullptr) gtk_window_set_transient_for(window, owner);
  gtk_window_set_skip_taskbar_hint(window, !(source.style & kDialogOnTaskbar));
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(window, owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk->fontFamily = DesktopFontFamily();
  InstallDialogStyle(gtk);
  MeasureDialogUnits(gtk);

  gtk->layout = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(gtk->window), gtk->layout);
  int width = 0;
  int height = 0;
  GetDialogClientSize(&gtk->dialog, &width, &height);
  gtk->canvas = gtk_drawing_area_new();
  gtk_widget_set_size_request(gtk->canvas, width, height);
  gtk_fixed_put(GTK_FIXED(gtk->layout), gtk->canvas, 0, 0);
  g_signal_connect(gtk->canvas, "draw", G_CALLBACK(OnCanvasDraw), gtk);

  for (size_t i = 0; i < gtk->dialog.controls.size(); ++i) {
    SignalTarget* target = NewSignalTarget(gtk, i);
    gtk->widgets.push_back(BuildControl(gtk, i, target));
    g_object_set_data_full(G_OBJECT(gtk->widgets[i].outer), "velmora-signal-target", target, g_free);
    PlaceControl(gtk, i, gtk->widgets[i]);
    SetAccessibleIds(*gtk->dialog.controls[i].source, gtk->widgets[i]);
    GtkControlChanged(&gtk->dialog, &gtk->dialog.controls[i]);
  }
  TieLabels(gtk);
  GtkTitleChanged(&gtk->dialog);
  g_signal_connect(gtk->window, "delete-event", G_CALLBACK(OnDeleteEvent), gtk);
  g_signal_connect(gtk->window, "key-press-event", G_CALLBACK(OnKeyPress), gtk);
}

int RunGtkDialogOwned(GtkWindow* owner, const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  DesktopDialog* gtk = new DesktopDialog;
  InitDialogRecord(&gtk->dialog, dialogTemplate, handler, &kGtkBackend);
  gtk->dialog.backendData = gtk;
  BuildDialog(gtk, owner);
  // Built but not yet shown, as a dialog is when it is initialised.
  if (handler.init != nullptr) handler.init(&gtk->dialog, handler.context);
  if (!gtk->dialog.ended) {
    gtk_widget_show_all(gtk->layout);
    for (size_t i = 0; i < gtk->widgets.size(); ++i) {
      gtk_widget_set_visible(gtk->widgets[i].outer, gtk->dialog.controls[i].visible);
    }
    if (gtk->dialog.visible) gtk_widget_show(gtk->window);
    gtk->loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(gtk->loop);
    g_main_loop_unref(gtk->loop);
  }
  const int result = gtk->dialog.result;
  StopAllTimers(gtk);
  if (gtk->deliverySource != 0) g_source_remove(gtk->deliverySource);
  CloseDialogThreadCalls(&gtk->dialog);
  {
    std::lock_guard lock(gtk->dialog.threadCalls->mutex);
    if (gtk->threadCallSource != 0) g_source_remove(gtk->threadCallSource);
  }
  gtk_widget_destroy(gtk->window);
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(gtk->css));
  g_object_unref(gtk->css);
  delete gtk;
  return result;
}

}  // namespace

bool InitGtkDialogs(int* argc, char*** argv) { return gtk_init_check(argc, argv); }

void SetDialogPictures(std::span<const unsigned char> (*pictureBytes)(int resourceId)) {
  g_pictureBytes = pictureBytes;
}

int RunGtkDialog(const DialogTemplate& dialogTemplate, const DialogHandler& handler) {
  return RunGtkDialogOwned(nullptr, dialogTemplate, handler);
}

GtkWidget* GetDialogWindow(const Dialog* dialog) { return Backend(dialog)->window; }

GtkWidget* GetTemplateControlWidget(const Dialog* dialog, size_t templateIndex) {
  const DesktopDialog* gtk = Backend(dialog);
  return templateIndex < gtk->widgets.size() ? gtk->widgets[templateIndex].outer : nullptr;
}

GtkWidget* GetControlWidget(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr ? GetTemplateControlWidget(dialog, IndexOf(dialog, control)) : nullptr;
}

GtkWidget* GetListEditEntry(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr ? Backend(dialog)->widgets[IndexOf(dialog, control)].entry : nullptr;
}

GtkWidget* GetListTreeView(const Dialog* dialog, int controlId) {
  const ControlState* control = FindControl(dialog, controlId);
  return control != nullptr ? Backend(dialog)->widgets[IndexOf(dialog, control)].tree : nullptr;
}

// The GTK backend on a real X server (Xvfb) with a private session bus, so
// the accessibility bridge is live as on a desktop: the configuration
// dialog's layout in pixels, its accessible ids, the idle path of commands,
// and message boxes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/dialog_gtk.h"
#include "platform/dialogs/dialog_gtk_widgets.h"
#include "screensaver/resources/dialog_templates.h"

extern char** environ;

namespace {

constexpr int kDeadlineMilliseconds = 30000;

// Starts `args` and returns the first line it writes to the descriptor it is
// told of through `{fd}` in its arguments.
std::string SpawnAndReadLine(std::vector<std::string> args, pid_t* pid) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  fcntl(channel[0], F_SETFD, FD_CLOEXEC);
  for (std::string& arg : args) {
    const size_t at = arg.find("{fd}");
    if (at != std::string::npos) arg.replace(at, 4, std::to_string(channel[1]));
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) *pid = -1;
  close(channel[1]);
  std::string line;
  pollfd readable{channel[0], POLLIN, 0};
  char c;
  while (*pid > 0 && poll(&readable, 1, kDeadlineMilliseconds) > 0 && read(channel[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(channel[0]);
  return line;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Polls `check` from the main loop until it returns true or the deadline
// passes; then calls `done` with whether it held. The dialog's own loop runs
// meanwhile.
struct Waiter {
  std::function<bool()> check;
  std::function<void(bool)> done;
  std::chrono::steady_clock::time_point deadline;
};

void WaitInLoop(std::function<bool()> check, std::function<void(bool)> done) {
  Waiter* waiter = new Waiter{std::move(check), std::move(done),
                              std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMilliseconds)};
  g_timeout_add(20, [](gpointer data) -> gboolean {
    Waiter* waiter = static_cast<Waiter*>(data);
    const bool held = waiter->check();
    if (!held && std::chrono::steady_clock::now() < waiter->deadline) return G_SOURCE_CONTINUE;
    waiter->done(held);
    delete waiter;
    return G_SOURCE_REMOVE;
  }, waiter);
}

class GtkDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("NO_AT_BRIDGE");
    const std::string display = SpawnAndReadLine(
        {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, &xvfb_);
    ASSERT_FALSE(display.empty()) << "Xvfb did not say which display it took";
    setenv("DISPLAY", (":" + display).c_str(), 1);
    const std::string bus =
        SpawnAndReadLine({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"}, &dbus_);
    ASSERT_FALSE(bus.empty()) << "no session bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    ASSERT_TRUE(InitGtkDialogs(nullptr, nullptr));
  }

  static void TearDownTestSuite() {
    // The file chooser takes the session bus, whose connection ends the
    // process when the bus goes away; here the bus goes first.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus != nullptr) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_object_unref(bus);
    }
    Stop(dbus_);
    Stop(xvfb_);
  }

  inline static pid_t xvfb_ = -1;
  inline static pid_t dbus_ = -1;
};

// What the test's handler saw and was told to do.
struct Session {
  Dialog* dialog = nullptr;
  std::function<void(Dialog*)> onShown;  // once the window is mapped and drawn
  std::vector<int> commands;
  bool insideSignal = false;  // set by the test around a signal it emits
  bool commandInsideSignal = false;
  bool shown = false;
  MessageAnswer answer = MessageAnswer::Ok;
  int pickFolderOn = 0;  // the command that opens the folder picker, if any
  std::string folder;    // where the folder picker opens, then what it gave
  bool folderPicked = false;
};

DialogHandler SessionHandler(Session* session) {
  DialogHandler handler;
  handler.context = session;
  handler.init = [](Dialog* dialog, void* context) {
    Session* session = static_cast<Session*>(context);
    session->dialog = dialog;
    SetDialogTitle(dialog, " Velmora");
    for (const char* city : {"Moscow", "Berlin", "Zurich", "Athens", "Novosibirsk"}) AddListItem(dialog, 1002, city);
    SelectListItem(dialog, 1002, FindListItemExact(dialog, 1002, "moscow"));
    AddListItem(dialog, 1021, "English");
    AddListItem(dialog, 1021, "Russian");
    SelectListItem(dialog, 1021, 0);
    const char* fields[] = {"55", "45", "0", "37", "37", "0"};
    for (int id = 1003; id <= 1008; ++id) SetItemText(dialog, id, fields[id - 1003]);
    SetCheck(dialog, 1014, true);
    SetCheck(dialog, 1020, true);
    WaitInLoop(
        [dialog] {
          GdkWindow* window = gtk_widget_get_window(GetDialogWindow(dialog));
          return window != nullptr && gdk_window_is_viewable(window) &&
                 gtk_widget_get_allocated_width(GetControlWidget(dialog, kCommandOk)) > 1;
        },
        [session](bool shown) {
          session->shown = shown;
          if (!shown) {
            EndDialog(session->dialog, -2);
            return;
          }
          // One more pass of the loop so that everything mapped is drawn.
          WaitInLoop([] { return !gtk_events_pending(); },
                     [session](bool) { session->onShown(session->dialog); });
        });
  };
  handler.command = [](Dialog* dialog, void* context, int id, DialogNotification) {
    Session* session = static_cast<Session*>(context);
    session->commands.push_back(id);
    session->commandInsideSignal |= session->insideSignal;
    if (id == 1017) {
      session->answer = ShowMessageBox(dialog, {"Are you sure, that you want to delete the location - Berlin",
                                                "Deleting from the list", MessageIcon::Warning,
                                                MessageButtons::YesNo, 1, false});
      EndDialog(dialog, 1);
    }
    if (id == session->pickFolderOn) {
      session->folderPicked = PickFolder(dialog, "Folder", &session->folder);
      EndDialog(dialog, 1);
    }
  };
  return handler;
}

GtkAllocation AllocationIn(GtkWidget* widget, GtkWidget* layout) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(widget, layout, 0, 0, &x, &y);
  allocation.x = x;
  allocation.y = y;
  return allocation;
}

// A dialog unit measured afresh, as Windows defines it, for the desktop font
// that stands in for "MS Shell Dlg" 8 pt.
void MeasureUnit(GtkWidget* widget, double* unitWidth, double* unitHeight) {
  gchar* fontName = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &fontName, nullptr);
  PangoFontDescription* font = pango_font_description_from_string(fontName);
  g_free(fontName);
  pango_font_description_set_size(font, 8 * PANGO_SCALE);
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  pango_layout_set_font_description(layout, font);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout), font, nullptr);
  *unitWidth = ((width / 26 + 1) / 2) / 4.0;
  *unitHeight = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / 8.0;
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  pango_font_description_free(font);
}

TEST_F(GtkDialogTest, ConfigurationDialogIsLaidOutInDialogUnitsAndNamedForAccessibility) {
  Session session;
  struct Seen {
    int id;
    ControlKind kind;
    DialogUnitRect units;
    GtkAllocation pixels;
    std::string accessibleId;
    bool labelled;
  };
  std::vector<Seen> seen;
  double unitWidth = 0;
  double unitHeight = 0;
  bool screenshotSaved = false;
  const std::string screenshot = std::string(VELMORA_BIN_DIR) + "/dialog_2003.png";
  session.onShown = [&](Dialog* dialog) {
    GtkWidget* window = GetDialogWindow(dialog);
    GtkWidget* layout = gtk_bin_get_child(GTK_BIN(window));
    MeasureUnit(window, &unitWidth, &unitHeight);
    const DialogTemplate& source = GetDialogTemplate(dialog);
    for (size_t i = 0; i < source.controls.size(); ++i) {
      GtkWidget* widget = GetTemplateControlWidget(dialog, i);
      AtkObject* accessible = gtk_widget_get_accessible(widget);
      const char* id = atk_object_get_accessible_id(accessible);
      GtkWidget* named = source.controls[i].kind == ControlKind::ListWithEdit
                             ? GetListEditEntry(dialog, source.controls[i].id)
                             : widget;
      AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(named));
      const bool labelled = atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY);
      g_object_unref(relations);
      seen.push_back({source.controls[i].id, source.controls[i].kind, source.controls[i].rect,
                      AllocationIn(widget, layout), id != nullptr ? id : "", labelled});
    }
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                   gdk_window_get_height(gdkWindow));
    if (pixbuf != nullptr) {
      screenshotSaved = gdk_pixbuf_save(pixbuf, screenshot.c_str(), "png", nullptr, nullptr);
      g_object_unref(pixbuf);
    }
    EndDialog(dialog, 1);
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
  ASSERT_TRUE(session.shown) << "the dialog never showed";
  EXPECT_TRUE(screenshotSaved) << screenshot;

  // A plausible unit for an 8-point font at 96 dpi.
  EXPECT_GT(unitWidth, 1.0);
  EXPECT_LT(unitWidth, 2.5);
  EXPECT_GT(unitHeight, 1.2);
  EXPECT_LT(unitHeight, 2.5);
  ASSERT_EQ(seen.size(), ConfigDialogTemplate().controls.size());
  for (const Seen& control : seen) {
    const int left = static_cast<int>(std::lround(control.units.x * unitWidth));
    const int top = static_cast<int>(std::lround(control.units.y * unitHeight));
    const int right = static_cast<int>(std::lround((control.units.x + control.units.width) * unitWidth));
    const int bottom = static_cast<int>(std::lround((control.units.y + control.units.height) * unitHeight));
    EXPECT_EQ(control.pixels.x, left) << control.id;
    EXPECT_EQ(control.pixels.y, top) << control.id;
    EXPECT_EQ(control.pixels.width, right - left) << control.id;
    // A drop-down list's template height includes its open list.
    if (control.kind != ControlKind::DropDownList) {
      EXPECT_EQ(control.pixels.height, bottom - top) << control.id;
    }
    if (control.id != kUnnamedControl) {
      EXPECT_EQ(control.accessibleId, std::to_string(control.id));
    }
  }
  // Labels tied by their place: "Latitude" to 1003, "Longitude" to 1006,
  // "Language" to 1021, "List of the Cities" to the city list's edit field.
  for (const Seen& control : seen) {
    const bool named = control.id == 1003 || control.id == 1006 || control.id == 1021 || control.id == 1002;
    EXPECT_EQ(control.labelled, named) << control.id;
  }
}

TEST_F(GtkDialogTest, CommandsReachTheHandlerFromTheMainLoopNotFromTheSignal) {
  Session session;
  session.onShown = [&](Dialog* dialog) {
    session.insideSignal = true;
    gtk_button_clicked(GTK_BUTTON(GetControlWidget(dialog, 1016)));
    gtk_button_clicked(GTK_BUTTON(GetControlWidget(dialog, 1014)));  // a check box: toggles
    gtk_entry_set_text(GTK_ENTRY(GetControlWidget(dialog, 1004)), "12");  // as typing does
    session.insideSignal = false;
    WaitInLoop([&] { return session.commands.size() >= 3; }, [dialog](bool) { EndDialog(dialog, 2); });
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 2);
  ASSERT_TRUE(session.shown);
  EXPECT_EQ(session.commands, (std::vector<int>{1016, 1014, 1004}));
  EXPECT_FALSE(session.commandInsideSignal);
}

// What a list shows, or what its state holds: the rows in UTF-8 (the tests'
// rows are ASCII, alike in both) and the selected row, -1 for none.
struct ListRows {
  std::vector<std::string> rows;
  int selection = -1;
};

ListRows StateRows(const Dialog* dialog, int id) {
  ListRows state;
  state.rows.resize(static_cast<size_t>(GetListItemCount(dialog, id)));
  for (size_t i = 0; i < state.rows.size(); ++i) GetListItemText(dialog, id, static_cast<int>(i), &state.rows[i]);
  state.selection = GetListSelection(dialog, id);
  return state;
}

// A list with an edit field shows its rows in a tree view, a drop-down list in
// a combo box; both keep their text in the model's first column.
GtkTreeModel* ListModel(const Dialog* dialog, int id) {
  GtkWidget* tree = GetListTreeView(dialog, id);
  return tree != nullptr ? gtk_tree_view_get_model(GTK_TREE_VIEW(tree))
                         : gtk_combo_box_get_model(GTK_COMBO_BOX(GetControlWidget(dialog, id)));
}

ListRows ShownRows(const Dialog* dialog, int id) {
  ListRows shown;
  GtkTreeModel* model = ListModel(dialog, id);
  GtkTreeIter row;
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &row, 0, &text, -1);
    shown.rows.push_back(text);
    g_free(text);
  }
  GtkWidget* tree = GetListTreeView(dialog, id);
  if (tree == nullptr) {
    shown.selection = gtk_combo_box_get_active(GTK_COMBO_BOX(GetControlWidget(dialog, id)));
  } else if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), nullptr, &row)) {
    GtkTreePath* path = gtk_tree_model_get_path(model, &row);
    shown.selection = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
  }
  return shown;
}

// As a click does: on a tree view it also puts the cursor on the row, which
// the tree view moves to a neighbour, selecting it, when that row goes.
void UserPicks(Dialog* dialog, int id, int index) {
  GtkWidget* tree = GetListTreeView(dialog, id);
  if (tree == nullptr) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(GetControlWidget(dialog, id)), index);
    return;
  }
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(tree), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

// The widgets change a row at a time; after every call the handler may make
// on a list they must still show the state's rows and selection. The city
// list sorts, the language list does not.
TEST_F(GtkDialogTest, ListsShowTheRowsAndSelectionOfTheStateAfterEveryChange) {
  struct Step {
    const char* label;
    void (*change)(Dialog* dialog, int id);
  };
  static const Step steps[] = {
      {"emptied", [](Dialog* d, int id) { ResetList(d, id); }},
      {"filled",
       [](Dialog* d, int id) {
         for (const char* name : {"Moscow", "berlin", "Zurich", "athens", "Berlin", "Lima"}) AddListItem(d, id, name);
       }},
      {"a row picked by the user", [](Dialog* d, int id) { UserPicks(d, id, 2); }},
      {"a row added before the picked one", [](Dialog* d, int id) { AddListItem(d, id, "Aachen"); }},
      {"the picked row deleted", [](Dialog* d, int id) { DeleteListItem(d, id, GetListSelection(d, id)); }},
      {"a row selected", [](Dialog* d, int id) { SelectListItem(d, id, 3); }},
      {"a row before the selection deleted", [](Dialog* d, int id) { DeleteListItem(d, id, 0); }},
      {"a row after the selection deleted",
       [](Dialog* d, int id) { DeleteListItem(d, id, GetListItemCount(d, id) - 1); }},
      {"the selection cleared", [](Dialog* d, int id) { SelectListItem(d, id, -1); }},
      {"emptied and filled again",
       [](Dialog* d, int id) {
         ResetList(d, id);
         AddListItem(d, id, "Kyiv");
         AddListItem(d, id, "Accra");
       }},
  };
  Session session;
  std::vector<std::string> differences;
  session.onShown = [&](Dialog* dialog) {
    for (int id : {1002, 1021}) {
      for (const Step& step : steps) {
        step.change(dialog, id);
        const ListRows state = StateRows(dialog, id);
        const ListRows shown = ShownRows(dialog, id);
        if (shown.rows != state.rows || shown.selection != state.selection) {
          differences.push_back(std::to_string(id) + ", " + step.label + ": shows " +
                                std::to_string(shown.rows.size()) + " rows, selection " +
                                std::to_string(shown.selection) + "; state " + std::to_string(state.rows.size()) +
                                " rows, selection " + std::to_string(state.selection));
        }
      }
    }
    EndDialog(dialog, 1);
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
  ASSERT_TRUE(session.shown);
  EXPECT_EQ(differences, std::vector<std::string>{});
}

// The focus goes where the handler sends it: into an edit field with its text
// selected, so that typing replaces it, and into a list's edit field.
TEST_F(GtkDialogTest, FocusGoesToTheControlAskedForWithItsTextSelected) {
  Session session;
  std::vector<std::string> problems;
  session.onShown = [&](Dialog* dialog) {
    GtkWindow* window = GTK_WINDOW(GetDialogWindow(dialog));
    for (int id : {1004, 1002, 1007}) {
      FocusControl(dialog, id);
      GtkWidget* focus = gtk_window_get_focus(window);
      const std::string label = std::to_string(id);
      if (focus == nullptr || !GTK_IS_ENTRY(focus)) {
        problems.push_back(label + ": no entry has the focus");
        continue;
      }
      GtkWidget* control = GetControlWidget(dialog, id);
      if (focus != control && !gtk_widget_is_ancestor(focus, control)) problems.push_back(label + ": another has it");
      int start = 0;
      int end = 0;
      gtk_editable_get_selection_bounds(GTK_EDITABLE(focus), &start, &end);
      if (start != 0 || end != gtk_entry_get_text_length(GTK_ENTRY(focus))) {
        problems.push_back(label + ": the text is not selected");
      }
    }
    EndDialog(dialog, 1);
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
  ASSERT_TRUE(session.shown);
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// The city list of a city file (some 1300 places) once took a refill of the
// whole list for every place added.
TEST_F(GtkDialogTest, FillingAListPutsEachRowInOnce) {
  Session session;
  int inserted = 0;
  session.onShown = [&](Dialog* dialog) {
    GtkTreeModel* model = ListModel(dialog, 1002);
    const gulong handler = g_signal_connect_swapped(
        model, "row-inserted", G_CALLBACK(+[](int* inserted) { ++*inserted; }), &inserted);
    ResetList(dialog, 1002);
    for (int i = 0; i < 300; ++i) AddListItem(dialog, 1002, "Place " + std::to_string(i * 7919 % 300));
    g_signal_handler_disconnect(model, handler);
    EndDialog(dialog, 1);
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
  ASSERT_TRUE(session.shown);
  EXPECT_EQ(inserted, 300);
}

// A worker thread hands its last step to the dialog's thread and waits for it.
TEST_F(GtkDialogTest, WorkerCallsRunInTheMainLoop) {
  Session session;
  std::thread worker;
  std::thread::id ranOn;
  bool ran = false;
  session.onShown = [&](Dialog* dialog) {
    worker = std::thread([&, dialog] {
      ran = CallOnDialogThread(
          dialog,
          [](Dialog* dialog, void* context) {
            *static_cast<std::thread::id*>(context) = std::this_thread::get_id();
            ShowDialog(dialog, false);
            EndDialog(dialog, 7);
          },
          &ranOn);
    });
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 7);
  ASSERT_TRUE(session.shown);
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(GtkDialogTest, MessageBoxShowsItsRequestAndReturnsThePressedButton) {
  Session session;
  std::string title;
  int defaultResponse = 0;
  session.onShown = [&](Dialog* dialog) {
    WaitInLoop(
        [&] {
          GList* windows = gtk_window_list_toplevels();
          GtkWidget* box = nullptr;
          for (GList* item = windows; item != nullptr; item = item->next) {
            if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
              box = GTK_WIDGET(item->data);
            }
          }
          g_list_free(windows);
          if (box == nullptr) return false;
          title = gtk_window_get_title(GTK_WINDOW(box));
          GtkWidget* focused = gtk_window_get_default_widget(GTK_WINDOW(box));
          defaultResponse = focused != nullptr ? gtk_dialog_get_response_for_widget(GTK_DIALOG(box), focused) : 0;
          gtk_dialog_response(GTK_DIALOG(box), static_cast<int>(MessageAnswer::Yes));
          return true;
        },
        [](bool) {});
    gtk_button_clicked(GTK_BUTTON(GetControlWidget(dialog, 1017)));
  };
  EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
  ASSERT_TRUE(session.shown);
  EXPECT_EQ(title, "Deleting from the list");
  EXPECT_EQ(defaultResponse, static_cast<int>(MessageAnswer::No));
  EXPECT_EQ(session.answer, MessageAnswer::Yes);
}

// The folder picker opens at the nearest folder that exists of the one it is
// given, with that folder ready to be taken (OK at once gives it), and its
// buttons in the program's language.
TEST_F(GtkDialogTest, FolderPickerOpensWhereTheFieldPointsInTheProgramsLanguage) {
  char pattern[] = "/tmp/velmora-picker-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string existing = pattern;
  unsetenv("LANGUAGE");
  for (const char* locale : {"en_US.UTF-8", "ru_RU.UTF-8"}) {
    ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale;
    Session session;
    session.pickFolderOn = 1016;
    session.folder = existing + "/Velmora 3D/not yet";
    std::string cancelLabel, okLabel;
    session.onShown = [&](Dialog* dialog) {
      WaitInLoop(
          [&] {
            GList* windows = gtk_window_list_toplevels();
            GtkWidget* picker = nullptr;
            for (GList* item = windows; item != nullptr; item = item->next) {
              if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
                picker = GTK_WIDGET(item->data);
              }
            }
            g_list_free(windows);
            if (picker == nullptr) return false;
            const auto label = [picker](int response) {
              GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(picker), response);
              return std::string(button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "");
            };
            cancelLabel = label(GTK_RESPONSE_CANCEL);
            okLabel = label(GTK_RESPONSE_ACCEPT);
            gtk_dialog_response(GTK_DIALOG(picker), GTK_RESPONSE_ACCEPT);
            // A picker with nothing to take stays open on OK: it is then cancelled.
            WaitInLoop([picker] { return !gtk_widget_get_mapped(picker); },
                       [picker](bool closed) {
                         if (!closed) gtk_dialog_response(GTK_DIALOG(picker), GTK_RESPONSE_CANCEL);
                       });
            return true;
          },
          [](bool) {});
      gtk_button_clicked(GTK_BUTTON(GetControlWidget(dialog, 1016)));
    };
    EXPECT_EQ(RunGtkDialog(ConfigDialogTemplate(), SessionHandler(&session)), 1);
    ASSERT_TRUE(session.shown);
    EXPECT_TRUE(session.folderPicked) << locale;
    EXPECT_EQ(session.folder, existing) << locale;
    // GTK's own words for them, which are not the English ones in Russian.
    EXPECT_EQ(cancelLabel, g_dgettext("gtk30", "_Cancel")) << locale;
    EXPECT_EQ(okLabel, g_dgettext("gtk30", "_OK")) << locale;
    EXPECT_EQ(cancelLabel == "_Cancel", std::string(locale).starts_with("en")) << locale << ": " << cancelLabel;
  }
  setlocale(LC_ALL, "C");
  rmdir(existing.c_str());
}

}  // namespace

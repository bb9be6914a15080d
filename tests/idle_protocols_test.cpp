// velmora-idle against a compositor of the test's own (libwayland-server)
// that offers a seat and the idle protocols each case names, and says the
// user is idle once the time asked for has passed: the newer
// ext-idle-notify-v1 is taken where both are offered, KDE's where it alone
// is, and the time asked for is --after's. The headless sway of the other
// tests offers only KDE's.
#include <gtest/gtest.h>
#include <wayland-server.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config_home_fixture.h"
#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"
#include "run_program.h"
#include "wayland_session_fixture.h"

namespace {

// The requests the compositor was sent, as "ext 2000" or "kde 2000" (the
// protocol and the timeout asked for); written on its thread, read on the
// test's.
struct RequestLog {
  std::mutex lock;
  std::vector<std::string> requests;
  void Add(const std::string& request) {
    const std::lock_guard<std::mutex> held(lock);
    requests.push_back(request);
  }
  std::vector<std::string> Read() {
    const std::lock_guard<std::mutex> held(lock);
    return requests;
  }
};

// Sends the notification's "idle" event once its timeout has passed.
struct PendingIdle {
  wl_resource* notification;
  bool kde;
  wl_event_source* timer;
};

int SendIdle(void* data) {
  auto* pending = static_cast<PendingIdle*>(data);
  if (pending->kde) {
    org_kde_kwin_idle_timeout_send_idle(pending->notification);
  } else {
    ext_idle_notification_v1_send_idled(pending->notification);
  }
  return 0;
}

void ForgetPendingIdle(wl_resource* notification) {
  auto* pending = static_cast<PendingIdle*>(wl_resource_get_user_data(notification));
  wl_event_source_remove(pending->timer);
  delete pending;
}

void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct ext_idle_notification_v1_interface EXT_NOTIFICATION = {.destroy = DestroyResource};
const struct org_kde_kwin_idle_timeout_interface KDE_TIMEOUT = {.release = DestroyResource,
                                                                .simulate_user_activity = nullptr};

// A notification of `interface` that says "idle" once, `timeout` milliseconds on.
void MakeNotification(wl_client* client, uint32_t id, const wl_interface* interface, const void* implementation,
                      bool kde, uint32_t timeout) {
  wl_resource* notification = wl_resource_create(client, interface, 1, id);
  wl_event_loop* loop = wl_display_get_event_loop(wl_client_get_display(client));
  auto* pending = new PendingIdle{notification, kde, nullptr};
  pending->timer = wl_event_loop_add_timer(loop, SendIdle, pending);
  wl_event_source_timer_update(pending->timer, static_cast<int>(timeout));
  wl_resource_set_implementation(notification, implementation, pending, ForgetPendingIdle);
}

void GetExtNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*) {
  static_cast<RequestLog*>(wl_resource_get_user_data(notifier))->Add("ext " + std::to_string(timeout));
  MakeNotification(client, id, &ext_idle_notification_v1_interface, &EXT_NOTIFICATION, false, timeout);
}

void GetKdeTimeout(wl_client* client, wl_resource* idle, uint32_t id, wl_resource*, uint32_t timeout) {
  static_cast<RequestLog*>(wl_resource_get_user_data(idle))->Add("kde " + std::to_string(timeout));
  MakeNotification(client, id, &org_kde_kwin_idle_timeout_interface, &KDE_TIMEOUT, true, timeout);
}

const struct ext_idle_notifier_v1_interface EXT_NOTIFIER = {.destroy = DestroyResource,
                                                            .get_idle_notification = GetExtNotification};
const struct org_kde_kwin_idle_interface KDE_IDLE = {.get_idle_timeout = GetKdeTimeout};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
}

void BindExt(wl_client* client, void* log, uint32_t, uint32_t id) {
  wl_resource* notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
  wl_resource_set_implementation(notifier, &EXT_NOTIFIER, log, nullptr);
}

void BindKde(wl_client* client, void* log, uint32_t, uint32_t id) {
  wl_resource* idle = wl_resource_create(client, &org_kde_kwin_idle_interface, 1, id);
  wl_resource_set_implementation(idle, &KDE_IDLE, log, nullptr);
}

// The compositor, run on a thread of its own until the test ends.
class StandInCompositor {
 public:
  StandInCompositor(const std::string& runtimeFolder, bool ext, bool kde) {
    setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    display_ = wl_display_create();
    socket_ = wl_display_add_socket_auto(display_);
    wl_global_create(display_, &wl_seat_interface, 1, nullptr, BindSeat);
    if (ext) wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, &log_, BindExt);
    if (kde) wl_global_create(display_, &org_kde_kwin_idle_interface, 1, &log_, BindKde);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        wl_event_loop_dispatch(loop, 50);
        wl_display_flush_clients(display_);
      }
    });
  }
  ~StandInCompositor() {
    stop_ = true;
    thread_.join();
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }
  std::string Socket() const { return socket_ != nullptr ? socket_ : ""; }
  std::vector<std::string> Requests() { return log_.Read(); }

 private:
  wl_display* display_ = nullptr;
  const char* socket_ = nullptr;
  RequestLog log_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ProtocolCase {
  const char* name;
  bool ext, kde;
  std::string request;  // what velmora-idle asks for; empty when it cannot run
  std::string said;     // on its standard error
};

void PrintTo(const ProtocolCase& protocols, std::ostream* out) { *out << protocols.name; }

class IdleProtocolsTest : public ConfigHomeTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(IdleProtocolsTest, TakesTheNewestProtocolOfferedAndRunsTheCommandWhenIdle) {
  const ProtocolCase& protocols = GetParam();
  StandInCompositor compositor(configHome_, protocols.ext, protocols.kde);
  ASSERT_FALSE(compositor.Socket().empty());
  const std::string marker = configHome_ + "/ran", err = configHome_ + "/idle.err";
  const pid_t idle = StartProgram("velmora-idle", {"--after", "2s", "--command", "echo ran >> " + marker},
                                  {"WAYLAND_DISPLAY=" + compositor.Socket(),
                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"},
                                  err);
  ASSERT_GT(idle, 0);
  if (protocols.request.empty()) {
    EXPECT_EQ(WaitForExit(idle), std::optional<int>(1));
  } else {
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(marker).has_value(); })) << ReadWholeFile(err).value_or("");
    kill(idle, SIGTERM);
    EXPECT_EQ(WaitForExit(idle), std::optional<int>(0));
    EXPECT_EQ(compositor.Requests(), std::vector<std::string>{protocols.request});
  }
  EXPECT_NE(ReadWholeFile(err).value_or("").find(protocols.said), std::string::npos)
      << ReadWholeFile(err).value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Offers, IdleProtocolsTest,
    ::testing::Values(ProtocolCase{"Both", true, true, "ext 2000", "heard through ext-idle-notify-v1"},
                      ProtocolCase{"KdeAlone", false, true, "kde 2000", "heard through org_kde_kwin_idle"},
                      ProtocolCase{"Neither", false, false, "",
                                   "the Wayland compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

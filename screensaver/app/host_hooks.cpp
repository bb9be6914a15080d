#include "screensaver/app/host_hooks.h"

#include "platform/host/host.h"
#include "screensaver/app/scene.h"

HostConfig ProvideHostConfig() {
  SetStartupCallback(StartScene);
  SetFrameCallback(DrawSceneFrame);
  return HostConfig{};
}

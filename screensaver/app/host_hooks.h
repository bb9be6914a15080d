// The screen saver's side of the host: its configuration and the two scene
// callbacks it registers.
#pragma once

struct HostConfig {
  bool doubleBuffered = true;
  // 1: a depth buffer of at least 16 bits; 2 would ask for 32.
  int depthClass = 1;
  // No floating sub-window, no display-mode change, no off-screen bitmap.
};

// Called once by the host before it makes its window (every mode but the
// configuration dialog). Registers StartScene and DrawSceneFrame.
HostConfig ProvideHostConfig();

// Runs the configuration dialog on the desktop (the host's configuration
// mode) until the user closes it. False, with nothing shown, when there is no
// display to show it on.
bool RunConfigurationDialog(int* argc, char*** argv);

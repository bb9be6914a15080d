// Anti-aliasing: the multisample chooser judged against what the X server's
// GLX really offers, both in process and in the screen saver's own windows.
#include "platform/host/multisample.h"

#include <gtest/gtest.h>

#include <GL/glx.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/window_configs.h"
#include "x11_server_fixture.h"

namespace {

// Whether `config` meets the chooser's request with at least `samples`
// samples: a window configuration with a visual, 8-bit RGBA, a depth buffer
// of 16 bits or more, double buffering, sample buffers, not marked slow.
bool MeetsRequest(Display* display, GLXFBConfig config, int samples) {
  auto get = [&](int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
  };
  return (get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) && (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
         get(GLX_X_RENDERABLE) && get(GLX_VISUAL_ID) != 0 && get(GLX_RED_SIZE) >= 8 && get(GLX_GREEN_SIZE) >= 8 &&
         get(GLX_BLUE_SIZE) >= 8 && get(GLX_ALPHA_SIZE) >= 8 && get(GLX_DEPTH_SIZE) >= 16 && get(GLX_DOUBLEBUFFER) &&
         get(GLX_SAMPLE_BUFFERS) >= 1 && get(GLX_SAMPLES) >= samples && get(GLX_CONFIG_CAVEAT) != GLX_SLOW_CONFIG;
}

// Everything the screen offers, as glXGetFBConfigs lists it.
std::vector<GLXFBConfig> AllConfigs(Display* display) {
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  std::vector<GLXFBConfig> all(configs, configs + count);
  if (configs != nullptr) XFree(configs);
  return all;
}

bool AnyMeetsRequest(Display* display, int samples) {
  for (GLXFBConfig config : AllConfigs(display)) {
    if (MeetsRequest(display, config, samples)) return true;
  }
  return false;
}

// Whether the current context renders in software, by the names Mesa gives
// its software rasterisers.
bool SoftwareRenderer() {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = renderer != nullptr ? renderer : "";
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("swrast") != std::string::npos;
}

// A GL context current on an unmapped window, as the host's throw-away one.
class CurrentContextTest : public XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_X_RENDERABLE, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
    ASSERT_GT(count, 0) << "the X server offers no GL window configuration";
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
    ASSERT_NE(visual, nullptr);
    const Window root = DefaultRootWindow(display_);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display_, root, visual->visual, AllocNone);
    window_ = XCreateWindow(display_, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual, CWColormap,
                            &windowAttributes);
    XFree(visual);
    context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display_, window_, context_));
  }

  void TearDown() override {
    glXMakeCurrent(display_, None, nullptr);
    if (context_ != nullptr) glXDestroyContext(display_, context_);
    if (window_ != None) XDestroyWindow(display_, window_);
    XServerTest::TearDown();
  }

  Window window_ = None;
  GLXContext context_ = nullptr;
};

TEST_F(CurrentContextTest, ExtensionSearchReadsTheCurrentScreensList) {
  const std::string list = glXQueryExtensionsString(display_, DefaultScreen(display_));
  std::istringstream names(list);
  std::vector<std::string> listed;
  for (std::string name; names >> name;) listed.push_back(name);
  ASSERT_FALSE(listed.empty());
  for (const std::string& name : listed) {
    EXPECT_TRUE(HasWindowSystemExtension(name.c_str())) << name;
    // The name less its last letter counts only where the list has it whole.
    const std::string head = name.substr(0, name.size() - 1);
    EXPECT_EQ(HasWindowSystemExtension(head.c_str()), std::find(listed.begin(), listed.end(), head) != listed.end()) << head;
  }

  glXMakeCurrent(display_, None, nullptr);
  EXPECT_FALSE(HasWindowSystemExtension(listed.front().c_str())) << "no current context, no list";
}

TEST_F(CurrentContextTest, ChooserFindsMultisamplingExactlyWhereTheServerOffersIt) {
  // Only with full acceleration: a software rasteriser gets no multisampling.
  const bool offered = AnyMeetsRequest(display_, 2) && !SoftwareRenderer();
  const bool offeredWithFour = offered && AnyMeetsRequest(display_, 4);
  RecordProperty("multisampleOffered", offered ? (offeredWithFour ? "4 samples" : "2 samples") : "none");

  MultisampleFormat format;
  const bool found = ChooseMultisampleFormat(&format);
  EXPECT_EQ(found, offered);
  EXPECT_EQ(format.multisampleFound, found);
  if (!found) return;

  int chosenSamples = -1;
  bool chosenMeetsRequest = false;
  for (GLXFBConfig config : AllConfigs(display_)) {
    int id = 0;
    glXGetFBConfigAttrib(display_, config, GLX_FBCONFIG_ID, &id);
    if (id != format.multisampleFormat) continue;
    glXGetFBConfigAttrib(display_, config, GLX_SAMPLES, &chosenSamples);
    chosenMeetsRequest = MeetsRequest(display_, config, 2);
  }
  EXPECT_TRUE(chosenMeetsRequest) << "configuration 0x" << std::hex << format.multisampleFormat;
  EXPECT_EQ(format.samples, chosenSamples);
  if (offeredWithFour) {
    EXPECT_GE(format.samples, 4);
  }
}

// Windows of the program's own take only configurations of opaque visuals:
// Xvfb, like a desktop with a compositor, offers 32-bit ARGB visuals too.
TEST_F(CurrentContextTest, OpaqueVisualsAreThoseWithoutAnAlphaChannel) {
  int opaque = 0, withAlpha = 0;
  for (GLXFBConfig config : AllConfigs(display_)) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
    if (visual == nullptr) {
      EXPECT_FALSE(HasOpaqueVisual(display_, config)) << "a configuration without a visual draws no window";
      continue;
    }
    const bool alpha = visual->depth == 32;
    XFree(visual);
    EXPECT_EQ(HasOpaqueVisual(display_, config), !alpha);
    ++(alpha ? withAlpha : opaque);
  }
  EXPECT_GT(opaque, 0);
  EXPECT_GT(withAlpha, 0) << "the server offers no ARGB visual to refuse";

  MultisampleFormat format;
  if (!ChooseMultisampleFormat(&format)) return;
  for (GLXFBConfig config : AllConfigs(display_)) {
    int id = 0;
    glXGetFBConfigAttrib(display_, config, GLX_FBCONFIG_ID, &id);
    if (id == format.multisampleFormat) {
      EXPECT_TRUE(HasOpaqueVisual(display_, config));
    }
  }
}

// The screen saver's own windows are built on the chooser's answer. The
// test's own context tells whether the renderer is a software one.
class OwnWindowMultisampleTest : public CurrentContextTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OwnWindowMultisampleTest, WindowIsMultisampledWhenTheServerOffersIt) {
  const std::vector<Window> before = TopLevelWindows();
  const ChildProcess child = StartScreenSaver({GetParam()});
  const Window window = WaitForNewMappedTopLevel(before);
  ASSERT_NE(window, static_cast<Window>(None)) << ReadWholeFile(child.errPath).value_or("");

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  const VisualID visual = XVisualIDFromVisual(attributes.visual);
  bool visualHasSampleBuffers = false;
  for (GLXFBConfig config : AllConfigs(display_)) {
    int configVisual = 0, sampleBuffers = 0;
    glXGetFBConfigAttrib(display_, config, GLX_VISUAL_ID, &configVisual);
    glXGetFBConfigAttrib(display_, config, GLX_SAMPLE_BUFFERS, &sampleBuffers);
    if (static_cast<VisualID>(configVisual) == visual && sampleBuffers > 0) visualHasSampleBuffers = true;
  }
  EXPECT_EQ(visualHasSampleBuffers, AnyMeetsRequest(display_, 2) && !SoftwareRenderer())
      << "visual 0x" << std::hex << visual;
}

INSTANTIATE_TEST_SUITE_P(Modes, OwnWindowMultisampleTest, ::testing::Values("--window", "--fullscreen"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(2);
                         });

}  // namespace

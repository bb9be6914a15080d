// The whole-word search of the graphics libraries' extension lists.
#include "base/extension_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ListCase {
  const char* list;
  const char* name;
  bool found;
};

TEST(ExtensionListHasName, CountsOnlyWholeNames) {
  const char* const name = "GLX_ARB_multisample";
  const std::vector<ListCase> cases = {
      // The head of a longer name first, the whole name later.
      {"GLX_ARB_multisample_extra GLX_EXT_visual_info GLX_ARB_multisample", name, true},
      {"GLX_ARB_multisample2 GLX_ARB_multisample GLX_EXT_b", name, true},
      // Only with a letter directly before it, or after it.
      {"XGLX_ARB_multisample", name, false},
      {"GLX_EXT_a XGLX_ARB_multisample GLX_EXT_b", name, false},
      {"GLX_ARB_multisamples GLX_ARB_multisample_extra", name, false},
      {"GLX_ARB_multisample GLX_EXT_b", name, true},
      {"GLX_EXT_b GLX_ARB_multisample", name, true},
      // Drivers end their lists with a blank.
      {"GLX_EXT_b GLX_ARB_multisample ", name, true},
      {"GLX_ARB_multisample", name, true},
      {"", name, false},
      {nullptr, name, false},
      {"GLX_EXT_b GLX_ARB_multisample", "", false},
      {"GLX_EXT_b GLX_ARB_multisample", nullptr, false},
      {"GLX_EXT_b  GLX_EXT_c", "", false},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(ExtensionListHasName(c.list, c.name), c.found)
        << "list \"" << (c.list ? c.list : "(null)") << "\", name \"" << (c.name ? c.name : "(null)") << "\"";
  }
}

}  // namespace

// The sanitizer build keeps every module a program opens loaded to the end
// (keep_modules_loaded.cpp), so that memory a closed library still holds in
// its globals is no leak, as a GL driver's is once the display is closed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(SanitizerModulesTest, MemoryHeldByAClosedModuleIsNoLeak) {
#if defined(__SANITIZE_ADDRESS__)
  void* module = dlopen(VELMORA_MEMORY_HOLDING_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto hold = reinterpret_cast<void (*)()>(dlsym(module, "HoldMemory"));
  ASSERT_NE(hold, nullptr) << dlerror();
  hold();
  ASSERT_EQ(dlclose(module), 0);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the closed module's memory was reported as leaked (above)";
#else
  GTEST_SKIP() << "leaks are looked for in the sanitizer build only";
#endif
}

}  // namespace

/* A stand-in for glXSwapBuffers and eglSwapBuffers, loaded with LD_PRELOAD
 * into a program that draws with GLX or EGL, so that the whole-process scripts learn when its first frame
 * reached the screen and how many it has shown since, without anything in the
 * program itself. After every swap it rewrites SWAP_COUNTER_FILE with one line:
 *
 *   FRAMES FIRST_SWAP_NS LAST_SWAP_NS
 *
 * the times in nanoseconds of the real-time clock (comparable with bash's
 * EPOCHREALTIME taken before the program was started). The line has a fixed
 * width, so a reader never sees the end of a longer earlier line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*GlxSwapBuffers)(void* display, unsigned long drawable);
typedef unsigned (*EglSwapBuffers)(void* display, void* surface);

static GlxSwapBuffers realGlxSwapBuffers;
static EglSwapBuffers realEglSwapBuffers;
static int countFile = -2; /* -2: not opened yet, -1: no file wanted or none could be made */
static unsigned long long frames;
static long long firstSwap;

static long long RealTimeNanoseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void NoteSwap(void) {
  const long long now = RealTimeNanoseconds();
  if (++frames == 1) firstSwap = now;
  if (countFile == -2) {
    const char* path = getenv("SWAP_COUNTER_FILE");
    countFile = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (countFile < 0) return;
  char line[64];
  const int length = snprintf(line, sizeof line, "%012llu %019lld %019lld\n", frames, firstSwap, now);
  if (length > 0 && pwrite(countFile, line, (size_t)length, 0) != length) {
    close(countFile);
    countFile = -1;
  }
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  if (realGlxSwapBuffers == NULL) realGlxSwapBuffers = (GlxSwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (realGlxSwapBuffers != NULL) realGlxSwapBuffers(display, drawable);
  NoteSwap();
}

unsigned eglSwapBuffers(void* display, void* surface) {
  if (realEglSwapBuffers == NULL) realEglSwapBuffers = (EglSwapBuffers)dlsym(RTLD_NEXT, "eglSwapBuffers");
  const unsigned swapped = realEglSwapBuffers != NULL ? realEglSwapBuffers(display, surface) : 0;
  if (swapped) NoteSwap();
  return swapped;
}

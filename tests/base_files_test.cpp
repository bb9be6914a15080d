// The file routines every writer and reader of the program goes through.
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/config_home_fixture.h"
#include "tests/kill_trials.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

unsigned ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool IsLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A folder of the test's own, and a umask of its choosing for the length of
// the test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    savedMask_ = umask(027);
  }

  void TearDown() override {
    umask(savedMask_);
    std::filesystem::remove_all(folder_);
  }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Every name below the folder, folders and links included.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      names.insert(entry.path().lexically_relative(folder_).string());
    }
    return names;
  }

  std::string folder_;

 private:
  mode_t savedMask_ = 022;
};

TEST_F(FilesTest, ReplacingGivesTheFileTheLinkNamesAndTheRightMode) {
  struct Case {
    const char* label;
    std::function<void()> setUp;
    const char* written;             // the path handed to ReplaceWholeFile
    const char* replaced;            // the file that gets the content
    std::vector<const char*> links;  // names that must still be links
    ReplacedFileMode rule;
    mode_t mode;
    unsigned expectedMode;
  };
  const Case cases[] = {
      {"a new file gets the mode less the umask", [] {}, "file", "file", {}, ReplacedFileMode::KeepExisting, 0666,
       0640},
      {"a file that is there keeps its mode",
       [&] {
         WriteFile(PathOf("file"), "old");
         chmod(PathOf("file").c_str(), 0604);
       },
       "file", "file", {}, ReplacedFileMode::KeepExisting, 0666, 0604},
      {"a set mode wins over the old one and the umask",
       [&] {
         WriteFile(PathOf("file"), "old");
         chmod(PathOf("file").c_str(), 0600);
       },
       "file", "file", {}, ReplacedFileMode::Set, 0755, 0755},
      {"a link stays and the file it names is replaced",
       [&] {
         std::filesystem::create_directory(PathOf("dotfiles"));
         WriteFile(PathOf("dotfiles/file"), "old");
         chmod(PathOf("dotfiles/file").c_str(), 0600);
         std::filesystem::create_symlink(PathOf("dotfiles/file"), PathOf("link"));
       },
       "link", "dotfiles/file", {"link"}, ReplacedFileMode::KeepExisting, 0666, 0600},
      {"a chain of relative links, each read from its own folder",
       [&] {
         std::filesystem::create_directories(PathOf("dotfiles/deep"));
         std::filesystem::create_directory(PathOf("links"));
         WriteFile(PathOf("dotfiles/deep/file"), "old");
         chmod(PathOf("dotfiles/deep/file").c_str(), 0640);
         std::filesystem::create_symlink("../dotfiles/deep/file", PathOf("links/second"));
         std::filesystem::create_symlink("links/second", PathOf("first"));
       },
       "first", "dotfiles/deep/file", {"first", "links/second"}, ReplacedFileMode::KeepExisting, 0666, 0640},
      {"a dangling link gets the file it names",
       [&] {
         std::filesystem::create_directory(PathOf("dotfiles"));
         std::filesystem::create_symlink("dotfiles/new", PathOf("link"));
       },
       "link", "dotfiles/new", {"link"}, ReplacedFileMode::KeepExisting, 0666, 0640},
  };
  const std::string large(300000, 'p');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    c.setUp();
    std::set<std::string> expectedNames = Listing();
    expectedNames.insert(c.replaced);

    ASSERT_EQ(ReplaceWholeFile(PathOf(c.written), {"new ", large, "content"}, c.mode, c.rule),
              FileReplaceResult::Replaced);
    EXPECT_EQ(ReadWholeFile(PathOf(c.replaced)), "new " + large + "content");
    EXPECT_EQ(ModeOf(PathOf(c.replaced)), c.expectedMode);
    for (const char* link : c.links) EXPECT_TRUE(IsLink(PathOf(link))) << link;
    EXPECT_EQ(Listing(), expectedNames) << "no temporary is left";
  }
}

struct Outcome {
  FileReplaceResult result;
  int error;
};

// ReplaceWholeFile in a child of its own, so that a file size limit set for it
// ends with it.
Outcome ReplaceInChild(const std::string& path, const std::string& content, rlim_t fileSizeLimit) {
  int channel[2];
  if (pipe(channel) != 0) return {FileReplaceResult::Replaced, errno};
  const pid_t child = fork();
  if (child == 0) {
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    Outcome outcome;
    outcome.result = ReplaceWholeFile(path, {content}, 0644, ReplacedFileMode::KeepExisting);
    outcome.error = errno;
    _exit(write(channel[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 1);
  }
  close(channel[1]);
  Outcome outcome{FileReplaceResult::Replaced, 0};
  const bool told = read(channel[0], &outcome, sizeof outcome) == sizeof outcome;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(told);
  return outcome;
}

TEST_F(FilesTest, FailuresLeaveTheOldFileAndNoTemporary) {
  struct Case {
    const char* label;
    std::function<void()> setUp;
    const char* written;
    rlim_t fileSizeLimit;  // 0: none
    FileReplaceResult result;
    int error;
  };
  const Case cases[] = {
      {"the disk fills up half way", [&] { WriteFile(PathOf("file"), "old"); }, "file", 50000,
       FileReplaceResult::NotWritten, EFBIG},
      {"the folder is missing", [] {}, "missing/file", 0, FileReplaceResult::NotCreated, ENOENT},
      {"a folder has the name", [&] { std::filesystem::create_directory(PathOf("file")); }, "file", 0,
       FileReplaceResult::NotCreated, EISDIR},
      {"links that name each other",
       [&] {
         std::filesystem::create_symlink("second", PathOf("first"));
         std::filesystem::create_symlink("first", PathOf("second"));
       },
       "first", 0, FileReplaceResult::NotCreated, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    c.setUp();
    const std::set<std::string> before = Listing();
    const std::optional<std::string> old = ReadWholeFile(PathOf(c.written));

    const Outcome outcome = ReplaceInChild(PathOf(c.written), std::string(200000, 'n'), c.fileSizeLimit);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
    EXPECT_EQ(ReadWholeFile(PathOf(c.written)), old);
    EXPECT_EQ(Listing(), before);
  }
}

// A device or a pipe is never turned into a file, whether it has the name or
// a link there names it: a unit masked by a link to /dev/null would otherwise
// take the place of the system's /dev/null when written as root.
TEST_F(FilesTest, OnlyRegularFilesAreReplaced) {
  struct Case {
    const char* label;
    std::function<void()> setUp;
    std::string special;  // what must stay as it is
    mode_t type;
  };
  const Case cases[] = {
      {"a link to /dev/null", [&] { std::filesystem::create_symlink("/dev/null", PathOf("file")); }, "/dev/null",
       S_IFCHR},
      {"a link to a pipe",
       [&] {
         ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink("pipe", PathOf("file"));
       },
       PathOf("pipe"), S_IFIFO},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(PathOf("file").c_str(), 0600), 0); }, PathOf("file"), S_IFIFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    c.setUp();
    const std::set<std::string> before = Listing();
    const Outcome outcome = ReplaceInChild(PathOf("file"), "new", 0);
    EXPECT_EQ(outcome.result, FileReplaceResult::NotCreated);
    EXPECT_EQ(outcome.error, ENOTSUP) << std::strerror(outcome.error);
    struct stat facts;
    ASSERT_EQ(lstat(c.special.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & S_IFMT, c.type);
    EXPECT_EQ(Listing(), before);
  }
}

// A writer replacing the file over and over, killed at random moments: the
// file is always the old content or the new, whole. A killed writer may leave
// its temporary, but only under a dot-name.
TEST_F(FilesTest, KilledWriterLeavesTheOldOrTheNewFileWhole) {
  const std::string first(200000, 'a');
  const std::string secondHead(150000, 'b');
  const std::string secondTail(170000, 'c');
  const std::string path = PathOf("file");
  WriteFile(path, first);
  std::mt19937 random(20261216);
  std::uniform_int_distribution<useconds_t> delay(0, 20000);
  const int trials = KillTrials(25);
  for (int trial = 1; trial <= trials; ++trial) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        ReplaceWholeFile(path, {secondHead, secondTail}, 0644, ReplacedFileMode::KeepExisting);
        ReplaceWholeFile(path, {first}, 0644, ReplacedFileMode::KeepExisting);
      }
    }
    usleep(delay(random));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    const std::optional<std::string> content = ReadWholeFile(path);
    ASSERT_TRUE(content) << "trial " << trial;
    ASSERT_TRUE(*content == first || *content == secondHead + secondTail)
        << "trial " << trial << ": " << content->size() << " bytes";
    for (const std::string& name : Listing()) {
      if (name != "file") {
        EXPECT_TRUE(name.starts_with(".file.")) << name;
      }
    }
  }
}

TEST_F(FilesTest, ReadingTellsMissingUnreadableAndTooLargeApart) {
  constexpr size_t LIMIT = 100000;
  const std::string atLimit(LIMIT, 'x');
  WriteFile(PathOf("empty"), "");
  WriteFile(PathOf("at limit"), atLimit);
  WriteFile(PathOf("beyond"), atLimit + "y");
  std::filesystem::create_directory(PathOf("folder"));
  struct Case {
    std::string path;
    FileReadResult result;
    std::string content;
  };
  const Case cases[] = {
      {PathOf("missing"), FileReadResult::Missing, ""},
      {PathOf("empty"), FileReadResult::Read, ""},
      {PathOf("at limit"), FileReadResult::Read, atLimit},
      {PathOf("beyond"), FileReadResult::TooLarge, ""},
      {PathOf("folder"), FileReadResult::Unreadable, ""},
      // Endless: only a reading that stops past the limit ever returns.
      {"/dev/zero", FileReadResult::TooLarge, ""},
  };
  for (const Case& c : cases) {
    std::string content = "stale";
    EXPECT_EQ(ReadFileUpTo(c.path, LIMIT, &content), c.result) << c.path;
    EXPECT_EQ(content, c.content) << c.path;
  }
}

// A stream to read, whose descriptor no program this one starts inherits.
TEST_F(FilesTest, OpenedToReadAndNotInherited) {
  WriteFile(PathOf("texture.bmp"), "BM pixels");
  std::FILE* file = OpenFileToRead(PathOf("texture.bmp"));
  ASSERT_NE(file, nullptr);
  EXPECT_NE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, 0);
  char bytes[16] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 9u);
  EXPECT_STREQ(bytes, "BM pixels");
  std::fclose(file);

  errno = 0;
  EXPECT_EQ(OpenFileToRead(PathOf("missing.bmp")), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, FolderChainIsMadeOutermostFirstAndOnlyAFolderCounts) {
  umask(0);
  std::filesystem::create_directory(PathOf("kept"));
  chmod(PathOf("kept").c_str(), 0755);
  ASSERT_TRUE(MakeFolderChain(PathOf("kept/a/b c/d/"), 0710));
  for (const char* made : {"kept/a", "kept/a/b c", "kept/a/b c/d"}) {
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(made))) << made;
    EXPECT_EQ(ModeOf(PathOf(made)), 0710u) << made;
  }
  EXPECT_EQ(ModeOf(PathOf("kept")), 0755u) << "a folder that is there is left as it is";
  EXPECT_TRUE(MakeFolderChain(PathOf("kept/a"), 0700)) << "one that is there already";

  WriteFile(PathOf("kept/file"), "");
  EXPECT_FALSE(MakeFolderChain(PathOf("kept/file"), 0700));
  EXPECT_FALSE(MakeFolderChain(PathOf("kept/file/below"), 0700));
  EXPECT_FALSE(MakeFolderChain("", 0700));
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "(no link)" : std::string(target, static_cast<size_t>(length));
}

// Whatever has the name, the link takes it, and only the name: a file or a
// link there is replaced itself, never the file a link named. A folder keeps
// its name.
TEST_F(FilesTest, SymbolicLinkReplacesWhatHasItsNameButNotAFolder) {
  WriteFile(PathOf("named"), "kept");
  struct Case {
    const char* before;  // what has the name first
    const char* target;
  };
  const Case cases[] = {{"nothing", "named"}, {"a link", "../elsewhere/named"}, {"a file", "/absolute/named"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string path = PathOf("link");
    if (std::string(c.before) == "a link") {
      ASSERT_EQ(symlink("named", path.c_str()), 0);
    } else if (std::string(c.before) == "a file") {
      WriteFile(path, "a file");
    }
    ASSERT_TRUE(ReplaceSymbolicLink(path, c.target));
    EXPECT_TRUE(IsLink(path));
    EXPECT_EQ(LinkTarget(path), c.target);
    EXPECT_EQ(ReadWholeFile(PathOf("named")), "kept");
    EXPECT_EQ(Listing(), (std::set<std::string>{"link", "named"}));
    std::filesystem::remove(path);
  }

  std::filesystem::create_directories(PathOf("folder/inside"));
  EXPECT_FALSE(ReplaceSymbolicLink(PathOf("folder"), "named"));
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder/inside")));
  EXPECT_FALSE(ReplaceSymbolicLink(PathOf("missing/link"), "named"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"folder", "folder/inside", "named"})) << "no link left behind";
}

void Interrupt(int) {}

// A pipe takes a little at a time while a timer keeps interrupting the
// writer, so that writes come back short or not at all: every byte still
// arrives, once and in order.
TEST(WriteAllTest, ShortAndInterruptedWritesLoseNothing) {
  std::string bytes(8 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 65536);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);

  // The reader never sees the timer's signal: it is held while the reader is
  // made, which keeps it held there.
  sigset_t alarm, saved;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &saved);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t count;
    while ((count = read(channel[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<size_t>(count));
  });
  struct sigaction interrupt {}, savedAction{};
  interrupt.sa_handler = Interrupt;  // no SA_RESTART: the write returns early
  sigaction(SIGALRM, &interrupt, &savedAction);
  const itimerval often{{0, 200}, {0, 200}};
  setitimer(ITIMER_REAL, &often, nullptr);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);

  const bool written = WriteAll(channel[1], bytes);
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &savedAction, nullptr);
  close(channel[1]);
  reader.join();
  close(channel[0]);

  EXPECT_TRUE(written);
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes arrived";
}

}  // namespace

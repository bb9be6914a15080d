// The file routines on Windows (under Wine in the tests): whole-file replace
// that keeps the old file when the new one cannot take its name, reads with a
// ceiling, folder chains, and UTF-8 names that reach the disk as Unicode.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/files.h"
#include "platform/win32/wide_text.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  WideFromUtf8(utf8, &wide);
  return wide;
}

// The names in a folder, to see that no temporary is left behind.
int EntryCount(const std::string& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  do {
    if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) ++count;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return count;
}

class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
    folder = Utf8FromSystemText(temporary) + "velmora-files-" + std::to_string(GetCurrentProcessId()) +
             "-\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";  // "папка"
    ASSERT_TRUE(MakeFolderChain(folder, 0755));
  }
  void TearDown() override {
    std::wstring tree = Wide(folder);
    tree.push_back(L'\0');  // the shell's list of paths ends in an empty one
    SHFILEOPSTRUCTW remove{};
    remove.wFunc = FO_DELETE;
    remove.pFrom = tree.c_str();
    remove.fFlags = FOF_NO_UI;
    SHFileOperationW(&remove);
  }
  std::string folder;
};

TEST_F(Win32Files, ReplaceMakesAndReplacesWholeFiles) {
  const std::string path = folder + "/town_ru";
  ASSERT_EQ(ReplaceWholeFile(path, {"first ", "version"}, 0644, ReplacedFileMode::KeepExisting),
            FileReplaceResult::Replaced);
  std::string content;
  ASSERT_EQ(ReadFileUpTo(path, 100, &content), FileReadResult::Read);
  EXPECT_EQ(content, "first version");
  ASSERT_EQ(ReplaceWholeFile(path, {"second"}, 0644, ReplacedFileMode::Set), FileReplaceResult::Replaced);
  ASSERT_EQ(ReadFileUpTo(path, 100, &content), FileReadResult::Read);
  EXPECT_EQ(content, "second");
  EXPECT_EQ(EntryCount(folder), 1);
  // The Cyrillic folder is one on the disk, not a name of some code page.
  EXPECT_NE(GetFileAttributesW(Wide(folder + "\\town_ru").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A texture under a folder named in Cyrillic opens in a process whose code
// page is not UTF-8 (this test has no manifest to ask for it), where the C
// run-time's narrow call finds nothing.
TEST_F(Win32Files, OpenedToReadWhateverTheCodePage) {
  const std::string path = folder + "/earth.bmp";
  ASSERT_EQ(ReplaceWholeFile(path, {"BM pixels"}, 0644, ReplacedFileMode::Set), FileReplaceResult::Replaced);
  ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8));
  std::FILE* narrow = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(narrow, nullptr);
  if (narrow != nullptr) std::fclose(narrow);

  std::FILE* file = OpenFileToRead(path);
  ASSERT_NE(file, nullptr);
  char bytes[16] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 9u);
  EXPECT_STREQ(bytes, "BM pixels");
  std::fclose(file);

  errno = 0;
  EXPECT_EQ(OpenFileToRead(folder + "/missing.bmp"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// Removing by a UTF-8 name under the Cyrillic folder: a file, then the folder
// only once it is empty, with the C library's codes for what stays.
TEST_F(Win32Files, RemovedByTheirUnicodeNames) {
  const std::string inner = folder + "/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B";  // "карты"
  ASSERT_TRUE(MakeFolderChain(inner, 0755));
  ASSERT_EQ(ReplaceWholeFile(inner + "/earth.bmp", {"BM"}, 0644, ReplacedFileMode::Set), FileReplaceResult::Replaced);
  errno = 0;
  EXPECT_FALSE(RemoveEmptyFolder(inner));
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_TRUE(RemoveFile(inner + "/earth.bmp"));
  EXPECT_FALSE(RemoveFile(inner + "/earth.bmp"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(RemoveEmptyFolder(inner));
  EXPECT_EQ(GetFileAttributesW(Wide(inner).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A reader that shares nothing (an editor, a virus scanner) keeps the name.
TEST_F(Win32Files, ReplaceKeepsTheOldFileWhenTheNewCannotTakeItsName) {
  const std::string path = folder + "\\earth.bmp";
  ASSERT_EQ(ReplaceWholeFile(path, {"old"}, 0644, ReplacedFileMode::KeepExisting), FileReplaceResult::Replaced);
  const HANDLE holder = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReplaceWholeFile(path, {"new"}, 0644, ReplacedFileMode::KeepExisting), FileReplaceResult::NotCreated);
  CloseHandle(holder);
  std::string content;
  ASSERT_EQ(ReadFileUpTo(path, 100, &content), FileReadResult::Read);
  EXPECT_EQ(content, "old");
  EXPECT_EQ(EntryCount(folder), 1) << "the temporary was left behind";
}

TEST_F(Win32Files, ReplaceRefusesWhatHasNoPlace) {
  EXPECT_EQ(ReplaceWholeFile(folder + "\\missing\\file", {"x"}, 0644, ReplacedFileMode::KeepExisting),
            FileReplaceResult::NotCreated);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ReplaceWholeFile(folder + "\\bad\xFF", {"x"}, 0644, ReplacedFileMode::KeepExisting),
            FileReplaceResult::NotCreated);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(EntryCount(folder), 0);
}

TEST_F(Win32Files, ReadsUpToTheLimit) {
  const std::string path = folder + "\\clouds.bmp";
  const std::string bytes(70000, 'c');  // more than one chunk of the reader
  ASSERT_EQ(ReplaceWholeFile(path, {bytes}, 0644, ReplacedFileMode::KeepExisting), FileReplaceResult::Replaced);
  struct Case {
    std::string path;
    size_t limit;
    FileReadResult result;
  };
  const Case cases[] = {
      {path, bytes.size(), FileReadResult::Read},
      {path, bytes.size() - 1, FileReadResult::TooLarge},
      {path, 0, FileReadResult::TooLarge},
      {folder + "\\absent", 10, FileReadResult::Missing},
      {folder + "\\absent\\deeper", 10, FileReadResult::Missing},
      {folder, 10, FileReadResult::Unreadable},
  };
  for (const Case& c : cases) {
    std::string content = "stale";
    EXPECT_EQ(ReadFileUpTo(c.path, c.limit, &content), c.result) << c.path << " limit " << c.limit;
    EXPECT_EQ(content, c.result == FileReadResult::Read ? bytes : "");
  }
}

TEST_F(Win32Files, FolderChainsWithEitherSeparator) {
  const std::string nested = folder + "/a\\b/c";
  EXPECT_TRUE(MakeFolderChain(nested, 0755));
  EXPECT_TRUE(MakeFolderChain(nested, 0755)) << "a folder that is there counts";
  ASSERT_EQ(ReplaceWholeFile(folder + "\\file", {"x"}, 0644, ReplacedFileMode::KeepExisting), FileReplaceResult::Replaced);
  EXPECT_FALSE(MakeFolderChain(folder + "\\file\\below", 0755));
  EXPECT_FALSE(MakeFolderChain(folder + "\\file", 0755));
}

TEST_F(Win32Files, WriteAllToARunTimeDescriptor) {
  const std::string path = folder + "\\written";
  const int fd = _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteAll(fd, std::string("line\n", 5)));
  _close(fd);
  std::string content;
  ASSERT_EQ(ReadFileUpTo(path, 100, &content), FileReadResult::Read);
  EXPECT_EQ(content, "line\n") << "binary mode writes no CR";
}

TEST(Win32FilesLinks, SymbolicLinksAreRefusedPlainly) {
  errno = 0;
  EXPECT_FALSE(ReplaceSymbolicLink("C:\\link", "target"));
  EXPECT_EQ(errno, ENOSYS);
}

}  // namespace

// velmora-snapshot as a script meets it: its options, its exit status and
// the PNG file it leaves behind, checked chunk by chunk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "config_home_fixture.h"
#include "common/settings_store.h"
#include "run_program.h"
#include "screensaver/astro/sky_report.h"

namespace {

// Runs velmora-snapshot as a separate program, case after case, and judges each run by its exit
// status, its two output streams and what lies in the output folder afterwards. The fixture gives
// each test a new, empty folder and a path for the picture; Snapshot starts the program, and
// ReadPngFacts takes the resulting file apart. No picture is held against a stored reference:
// where content matters, whole files from two runs are compared byte for byte. Since an unreadable
// file is turned into an empty string, the tests check for emptiness or a PNG problem before
// trusting a comparison.
constexpr char PROGRAM[] = "velmora-snapshot";
// No EGL vendor at all: the host cannot start.
constexpr char NO_EGL[] = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/none.json";
constexpr char OLD_CONTENT[] = "an older picture";

// PNG stores its numbers most significant byte first: the bytes 00 00 05 00 give 1280. The cast
// keeps a byte of 0x80 or more from being sign-extended over the bytes already gathered. The
// caller makes sure that four bytes are there.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The CRC-32 that PNG uses, one bit at a time and without a table. In PNG it covers a chunk's type
// and data but not its length field, so the caller starts four bytes into the chunk.
uint32_t Crc32(const std::string& bytes, size_t at, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = at; i < at + size; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

struct PngFacts {
  std::string problem;  // empty for a whole, well-formed file
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
};

// Walks a PNG file: the signature, IHDR first, every chunk whole with a right
// CRC, image data, and IEND last with nothing after it.
PngFacts ReadPngFacts(const std::string& bytes) {
  PngFacts facts;
  // An empty string, which stands for a file that could not be read, also ends here.
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    facts.problem = "no PNG signature";
    return facts;
  }
  bool sawImageData = false;
  // At the top of each turn, at is the start of a chunk: four bytes of length, four of type, the
  // data, then four of CRC. A chunk thus takes 12 bytes more than its length says.
  for (size_t at = 8; facts.problem.empty();) {
    // This check also keeps the subtraction below from wrapping round: at least 12 bytes remain
    // from here on.
    if (at + 12 > bytes.size()) {
      facts.problem = "cut short before IEND";
      break;
    }
    const uint32_t length = BigEndian32(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) {
      // The length has to be checked before the CRC, which reads that many bytes of data and the
      // four after them.
      facts.problem = "chunk " + type + " runs past the end";
    } else if (Crc32(bytes, at + 4, 4 + length) != BigEndian32(bytes, at + 8 + length)) {
      facts.problem = "bad CRC in " + type;
    } else if ((at == 8) != (type == "IHDR")) {
      // The two sides differ in two cases: the first chunk is something else, or a second IHDR
      // turns up later.
      facts.problem = "IHDR is not the first chunk";
    } else if (type == "IHDR") {
      // The chunk's data starts 8 bytes in: width, height, then one byte each for bit depth and
      // colour type.
      facts.width = BigEndian32(bytes, at + 8);
      facts.height = BigEndian32(bytes, at + 12);
      facts.bitDepth = static_cast<unsigned char>(bytes[at + 16]);
      facts.colourType = static_cast<unsigned char>(bytes[at + 17]);
    }
    sawImageData = sawImageData || type == "IDAT";
    at += 12 + length;
    if (facts.problem.empty() && type == "IEND") {
      if (!sawImageData) facts.problem = "no image data";
      // IEND ends the walk even when bytes follow; if image data is missing as well, this message
      // replaces that one.
      if (at != bytes.size()) facts.problem = "bytes after IEND";
      break;
    }
  }
  return facts;
}

class VelmoraSnapshotTest : public ConfigHomeTest {
 protected:
  void SetUp() override {
    ConfigHomeTest::SetUp();
    outFolder_ = configHome_ + "/out";
    // create_directory returns false for a folder that already exists, so each test is sure to
    // start with an empty one.
    ASSERT_TRUE(std::filesystem::create_directory(outFolder_));
    outPath_ = outFolder_ + "/snap.png";
  }

  // The names in the output folder, sorted.
  std::vector<std::string> OutFolderNames() const {
    std::vector<std::string> names;
    // The iterator gives names in no fixed order and includes dot-names, so a temporary file left
    // behind shows up in the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(outFolder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The unnamed stream is closed at the end of the statement, so the content is on disk before the
  // program runs.
  void PutOldFile() const { std::ofstream(outPath_, std::ios::binary) << OLD_CONTENT; }

  static ProcessResult Snapshot(const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {}) {
    std::vector<std::string> withZone = environment;
    // Keeps the time zone of the machine running the tests out of the result.
    withZone.push_back("TZ=UTC");
    return RunProgram(PROGRAM, args, withZone);
  }

  std::string outFolder_, outPath_;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// One line on stderr in the program's name, the last. A scene that ran
// before the failure may have noted what it could not load (these tests
// install no textures) on lines of its own.
void ExpectOneLineError(const ProcessResult& run, const std::string& context) {
  EXPECT_EQ(run.out, "") << context;
  // Guards the size() - 2 below from wrapping. A failed ASSERT leaves only this helper; the
  // calling test goes on.
  ASSERT_GE(run.err.size(), 2u) << context;
  // The search starts before the final newline so as to find the one ending the previous line. For
  // "note\nvelmora-snapshot: x\n" that is at 4, and start is 5.
  const size_t start = run.err.rfind('\n', run.err.size() - 2) + 1;  // 0 when it is the only line
  EXPECT_EQ(run.err.compare(start, 18, "velmora-snapshot: "), 0) << context << run.err;
  // The first occurrence must be the one on the last line, so the program has not reported a
  // second error earlier.
  EXPECT_EQ(run.err.find("velmora-snapshot: "), start) << context << run.err;
  EXPECT_EQ(run.err.back(), '\n') << context;
}

TEST_F(VelmoraSnapshotTest, MalformedOptionsExitWith2AndWriteNothing) {
  // The first two rows lack --out, which is required. Near misses matter most: a height of 16 and
  // samples of 0 and 2 are accepted in the next test, while 15, 1 and 3 are refused here. Latitude
  // and longitude must come together, and a decimal comma is refused.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--size", "640x480"},
      {"--out", outPath_, "--bogus"},
      {"--out"},
      {"--out", ""},
      {"--out", outPath_, "--size"},
      {"--out", outPath_, "--size", "640"},
      {"--out", outPath_, "--size", "640x"},
      {"--out", outPath_, "--size", "640x480x2"},
      {"--out", outPath_, "--size", "15x480"},
      {"--out", outPath_, "--size", "640x8193"},
      {"--out", outPath_, "--size", "-640x480"},
      {"--out", outPath_, "--size", "640 x480"},
      {"--out", outPath_, "--at", "2026-13-01T00:00:00Z"},
      {"--out", outPath_, "--at", "tomorrow"},
      {"--out", outPath_, "--frames", "0"},
      {"--out", outPath_, "--frames", "-2"},
      {"--out", outPath_, "--frames", "2.5"},
      {"--out", outPath_, "--samples", "3"},
      {"--out", outPath_, "--samples", "1"},
      {"--out", outPath_, "--scale", "0.5"},
      {"--out", outPath_, "--scale", "5"},
      {"--out", outPath_, "--scale", "1,5"},
      {"--out", outPath_, "--scale", "nan"},
      {"--out", outPath_, "--lat", "48.85"},
      {"--out", outPath_, "--lon", "2.35"},
      {"--out", outPath_, "--lat", "90.5", "--lon", "2.35"},
      {"--out", outPath_, "--lat", "48.85", "--lon", "-180.01"},
      {"--out", outPath_, "--lat", "48,85", "--lon", "2.35"},
      {"--out", outPath_, "--language", "de"},
  };
  for (const auto& args : cases) {
    const ProcessResult run = Snapshot(args);
    EXPECT_EQ(run.status, 2) << Joined(args);
    ExpectOneLineError(run, Joined(args));
    EXPECT_TRUE(OutFolderNames().empty()) << Joined(args);
  }
}

TEST_F(VelmoraSnapshotTest, WritesAnRgbPngOfTheRequestedSizeOverTheOldFile) {
  struct Case {
    std::vector<std::string> options;
    uint32_t width, height;
  };
  // The first row pins the default size. The second is odd both ways, its rows being 483 bytes of
  // RGB, not a multiple of four. The last shows that --scale leaves the picture's size in pixels
  // as asked.
  const Case cases[] = {
      {{}, 1280, 720},
      {{"--size", "161x97", "--samples", "0"}, 161, 97},
      {{"--size", "64x48", "--preview", "--frames", "3"}, 64, 48},
      {{"--size", "200x16", "--samples", "2", "--frames", "2", "--at", "2026-12-15T10:00:00Z"}, 200, 16},
      {{"--size", "320x180", "--scale", "1.5"}, 320, 180},
  };
  for (const Case& c : cases) {
    // Put back for each case, so that every run has an older file to replace.
    PutOldFile();
    std::vector<std::string> args = {"--out", outPath_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = Snapshot(args);
    ASSERT_EQ(run.status, 0) << Joined(args) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(OutFolderNames(), std::vector<std::string>{"snap.png"}) << Joined(args);
    const PngFacts png = ReadPngFacts(ReadWholeFile(outPath_).value_or(""));
    EXPECT_EQ(png.problem, "") << Joined(args);
    EXPECT_EQ(png.width, c.width) << Joined(args);
    EXPECT_EQ(png.height, c.height) << Joined(args);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 2);  // RGB
  }
}

TEST_F(VelmoraSnapshotTest, FailuresExitWith1AndLeaveTheOldFileAlone) {
  PutOldFile();
  const ProcessResult noEgl = Snapshot({"--out", outPath_, "--size", "64x48"}, {NO_EGL});
  EXPECT_EQ(noEgl.status, 1);
  ExpectOneLineError(noEgl, "without EGL");
  EXPECT_EQ(OutFolderNames(), std::vector<std::string>{"snap.png"});
  EXPECT_EQ(ReadWholeFile(outPath_), OLD_CONTENT);

  // A write cut short half way: the file size limit, inherited by the
  // program, stops it with EFBIG once its temporary file reaches 2 KiB.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered; with the hard limit kept, the process may raise it again
  // afterwards.
  const rlimit small{2048, saved.rlim_max};
  // SIGXFSZ would by default kill the writer. An ignored signal stays ignored across exec, so the
  // program sees a failed write instead and can report it.
  const sighandler_t savedHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProcessResult cutShort = Snapshot({"--out", outPath_, "--size", "640x360"});
  // The limit binds the test process too, so it is lifted before any result is checked.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(cutShort.status, 1);
  ExpectOneLineError(cutShort, "cut short");
  EXPECT_EQ(OutFolderNames(), std::vector<std::string>{"snap.png"});
  EXPECT_EQ(ReadWholeFile(outPath_), OLD_CONTENT);

  const ProcessResult noFolder = Snapshot({"--out", outFolder_ + "/missing/snap.png", "--size", "64x48"});
  EXPECT_EQ(noFolder.status, 1);
  ExpectOneLineError(noFolder, "into a missing folder");
  EXPECT_FALSE(std::filesystem::exists(outFolder_ + "/missing"));
}

// The clock is fixed before the scene starts: the stars' random seed, the
// Sun's light and the panel all come from the one moment given.
TEST_F(VelmoraSnapshotTest, TheMomentGivenDecidesThePicture) {
  auto render = [&](const char* moment, const char* name) {
    const std::string path = outFolder_ + "/" + name;
    const ProcessResult run = Snapshot({"--out", path, "--size", "160x90", "--at", moment});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadWholeFile(path).value_or("");
  };
  const std::string morning = render("2026-06-21T06:00:00Z", "a.png");
  const std::string again = render("2026-06-21T06:00:00Z", "b.png");
  const std::string evening = render("2026-06-21T18:00:00Z", "c.png");
  // Without this, two runs that both failed would compare as equal pictures.
  ASSERT_FALSE(morning.empty());
  EXPECT_TRUE(morning == again);
  EXPECT_FALSE(morning == evening);
}

// --at reads what velmora-sky's does, through the same reader: every
// spelling of one moment draws the same picture, and a moment refused is
// refused in the same words.
TEST_F(VelmoraSnapshotTest, AtTakesWhatVelmoraSkyTakes) {
  auto render = [&](const std::string& moment) {
    const std::string path = outFolder_ + "/at.png";
    const ProcessResult run = Snapshot({"--out", path, "--size", "160x90", "--at", moment});
    EXPECT_EQ(run.status, 0) << moment << run.err;
    const std::string picture = ReadWholeFile(path).value_or("");
    // Keeps a later run from being judged by an earlier picture, and leaves the folder empty for
    // the check on refused moments.
    std::filesystem::remove(path);
    return picture;
  };
  const std::string utc = render("2026-12-15T10:00:00Z");
  ASSERT_FALSE(utc.empty());
  // All four are 10:00 UTC on 15 December: 13:00 less 3 hours, 04:30 plus 5:30, and midnight on
  // the 16th less 14 hours. The second also leaves out the seconds and the colon in the offset.
  for (const char* spelling : {"2026-12-15T13:00:00+03:00", "2026-12-15T13:00+0300", "2026-12-15T04:30:00-05:30",
                               "2026-12-16T00:00:00+14:00"}) {
    EXPECT_TRUE(render(spelling) == utc) << spelling;
  }
  // The first and last seconds accepted; the refused list below holds the seconds just outside
  // them.
  for (const char* bound : {"1901-01-01T00:00:00Z", "2099-12-31T23:59:59Z"}) EXPECT_FALSE(render(bound).empty());

  for (const char* refused : {"2026-12-15T10:00:00", "2026-12-15T13:00:00+3:00", "0001-01-01T00:00:00Z",
                              "1900-12-31T23:59:59Z", "2100-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
    const ProcessResult run = Snapshot({"--out", outPath_, "--at", refused});
    EXPECT_EQ(run.status, 2) << refused;
    const ProcessResult sky = RunProgram("velmora-sky", {"--at", refused}, {"TZ=UTC"});
    // The first line with its newline. If there is no newline, npos + 1 is 0 and the empty result
    // fails the next check.
    const std::string skyProblem = sky.err.substr(0, sky.err.find('\n') + 1);
    ASSERT_EQ(skyProblem.rfind("velmora-sky: --at wants ", 0), 0u) << refused << sky.err;
    // The whole error output is compared, so velmora-snapshot must print this line and nothing
    // else.
    EXPECT_EQ(run.err, PROGRAM + skyProblem.substr(std::strlen("velmora-sky"))) << refused;
    EXPECT_TRUE(OutFolderNames().empty()) << refused;
  }
}

// The place and the language given draw what the same place and language
// stored in the settings draw, and leave the settings as they were; given
// over stored ones, they win.
TEST_F(VelmoraSnapshotTest, ThePlaceAndTheLanguageGivenStandForTheSettings) {
  auto render = [&](std::vector<std::string> options, const char* name) {
    const std::string path = outFolder_ + "/" + name;
    std::vector<std::string> args = {"--out", path, "--size", "640x360", "--at", "2026-06-21T08:30:00Z"};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult run = Snapshot(args);
    EXPECT_EQ(run.status, 0) << Joined(args) << run.err;
    return ReadWholeFile(path).value_or("");
  };
  const std::vector<std::string> parisInRussian = {"--lat", "48.853", "--lon", "2.349", "--language", "ru"};
  const std::string settingsBefore = SettingsSnapshot();
  // Rendered before anything is stored below, so the place and language can only have come from
  // the options.
  const std::string given = render(parisInRussian, "given.png");
  ASSERT_FALSE(given.empty());
  EXPECT_EQ(SettingsSnapshot(), settingsBefore);

  ASSERT_TRUE(EnsureSettingsKey());
  const double latitude = 48.853, longitude = 2.349;
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Latitude", &latitude, sizeof latitude));
  ASSERT_TRUE(WriteSettingBytes(SETTINGS_SUBKEY, "Longitude", &longitude, sizeof longitude));
  ASSERT_TRUE(WriteSettingInt32(SETTINGS_SUBKEY, "Language", 1));
  // Equal only if the stored doubles and the parsed options lead to the same picture, and Language
  // 1 to the same one as "ru".
  EXPECT_TRUE(render({}, "stored.png") == given);
  // Paris in Russian is still stored here, so a picture equal to the first would mean the options
  // were ignored.
  EXPECT_FALSE(render({"--lat", "-33.87", "--lon", "151.21", "--language", "en"}, "sydney.png") == given);
}

TEST_F(VelmoraSnapshotTest, HelpAndVersion) {
  const ProcessResult version = Snapshot({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.err, "");
  // regex_match has to cover the whole output: one line, with a version of at least two numbers
  // joined by dots.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("velmora-snapshot [0-9]+(\\.[0-9]+)+\n"))) << version.out;

  const ProcessResult help = Snapshot({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  // Built from the constants of the sky report, so the help text has to follow when the range of
  // years changes.
  const std::string years =
      "years " + std::to_string(FIRST_REPORTED_YEAR) + " to " + std::to_string(LAST_REPORTED_YEAR) + " in UTC";
  for (const char* said : {"--version", "+03:00", years.c_str()}) {
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
  }
}

}  // namespace

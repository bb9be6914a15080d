// sway's background: the command `output * bg FILE fill` sent through its
// IPC socket, where sway hands every output's background to swaybg. The
// socket speaks i3's IPC: each message is "i3-ipc", the payload's length and
// the message's type as 32-bit numbers in the machine's byte order, then the
// payload; a command's answer is a JSON array with one {"success": ...} for
// each command run.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/desktop_internal.h"
#include "platform/host/host.h"
#include "platform/wayland/outputs.h"

namespace {

constexpr char MAGIC[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t RUN_COMMAND = 0;
// sway answers at once; one that does not is as good as gone.
constexpr time_t ANSWER_SECONDS = 5;
// A far larger answer than one command's is no answer of sway's.
constexpr uint32_t LARGEST_ANSWER = 1 << 20;

// The path as one word of a sway command. sway splits a command into words,
// keeps a backslash-escaped character within its word, and then expands the
// file name as a shell would (variables, quotes, even commands): a backslash
// before every ASCII character but letters, digits and "/._-" keeps each one
// for what it is through both. Bytes of other scripts pass as they are. No
// command holds a line break.
bool CommandWord(const std::string& path, std::string* word) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') return false;
    const bool plain = byte >= 0x80 || std::isalnum(byte) || c == '/' || c == '.' || c == '_' || c == '-';
    if (!plain) *word += '\\';
    *word += c;
  }
  return true;
}

bool SendAll(int socket, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t sent = send(socket, at, size, MSG_NOSIGNAL);
    if (sent <= 0) {
      if (sent < 0 && errno == EINTR) continue;
      return false;
    }
    at += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int socket, void* bytes, size_t size) {
  char* at = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t received = recv(socket, at, size, 0);
    if (received <= 0) {
      if (received < 0 && errno == EINTR) continue;
      return false;
    }
    at += received;
    size -= static_cast<size_t>(received);
  }
  return true;
}

// Runs `command` through the socket SWAYSOCK names and gives sway's answer.
bool RunSwayCommand(const std::string& command, std::string* answer, std::string* error) {
  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path == nullptr || path[0] == '\0' || std::strlen(path) >= sizeof address.sun_path) {
    *error = "sway's IPC socket is not known: SWAYSOCK is not set";
    return false;
  }
  std::strcpy(address.sun_path, path);
  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval patience = {ANSWER_SECONDS, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  if (connection < 0 || connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    *error = std::string("cannot reach sway through SWAYSOCK=") + path + ": " + std::strerror(errno);
    if (connection >= 0) close(connection);
    return false;
  }
  std::vector<char> message(MAGIC, MAGIC + sizeof MAGIC);
  const uint32_t header[2] = {static_cast<uint32_t>(command.size()), RUN_COMMAND};
  message.insert(message.end(), reinterpret_cast<const char*>(header), reinterpret_cast<const char*>(header + 2));
  message.insert(message.end(), command.begin(), command.end());
  char replyMagic[sizeof MAGIC];
  uint32_t replyHeader[2] = {0, 0};
  bool answered = SendAll(connection, message.data(), message.size()) &&
                  ReceiveAll(connection, replyMagic, sizeof replyMagic) &&
                  ReceiveAll(connection, replyHeader, sizeof replyHeader) &&
                  std::memcmp(replyMagic, MAGIC, sizeof MAGIC) == 0 && replyHeader[1] == RUN_COMMAND &&
                  replyHeader[0] <= LARGEST_ANSWER;
  if (answered) {
    answer->resize(replyHeader[0]);
    answered = ReceiveAll(connection, answer->data(), answer->size());
  }
  close(connection);
  if (!answered) *error = std::string("sway did not answer through SWAYSOCK=") + path;
  return answered;
}

// The string after `"key": "` in a JSON answer, its escapes left as they
// are (it only goes into a message).
std::string JsonString(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return "";
  const size_t open = json.find('"', json.find(':', at) + 1);
  if (open == std::string::npos) return "";
  size_t end = open + 1;
  while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
  return json.substr(open + 1, end - open - 1);
}

}  // namespace

bool SetSwayPicture(const std::string& path, std::string* error) {
  std::string word;
  if (!CommandWord(path, &word)) {
    *error = "sway cannot take a picture whose path holds a line break: " + path;
    return false;
  }
  std::string answer;
  if (!RunSwayCommand("output * bg " + word + " fill", &answer, error)) return false;
  // One command, one result: compact or spaced JSON alike.
  std::string compact;
  std::copy_if(answer.begin(), answer.end(), std::back_inserter(compact), [](char c) { return !std::isspace(c); });
  if (compact.find("\"success\":true") != std::string::npos) return true;
  const std::string why = JsonString(answer, "error");
  *error = "sway refused the background" + (why.empty() ? ": " + answer : ": " + why);
  return false;
}

bool WaylandPictureSize(int* width, int* height, double* scale, std::string* error) {
  std::vector<WaylandOutput> outputs;
  if (!ReadWaylandOutputs(&outputs, error)) return false;
  const auto largest = std::max_element(outputs.begin(), outputs.end(), [](const auto& a, const auto& b) {
    return static_cast<long>(a.width) * a.height < static_cast<long>(b.width) * b.height;
  });
  if (largest == outputs.end() || largest->width <= 0 || largest->height <= 0) {
    *error = "the Wayland compositor has no output to show a background on";
    return false;
  }
  *width = largest->width;
  *height = largest->height;
  *scale = std::min<double>(largest->scale, MAX_DRAWING_AREA_SCALE);
  return true;
}

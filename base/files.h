// The program's file routines: every file it writes is replaced as a whole,
// every file it reads is read with a ceiling on its size, and folders are made
// as a chain. Failures keep errno as the failing call left it, so that callers
// can say why.
#pragma once

#include <limits.h>
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// Writes all of `bytes`, again after a short write or an interrupted one.
// False when the descriptor takes no more (a full disk, a file size limit).
bool WriteAll(int fd, std::string_view bytes);

enum class FileReplaceResult {
  Replaced,
  // No file could be made beside the target, or none can take its name; or
  // the name (or what its links end in) is no regular file: a folder (errno
  // EISDIR), a device, a pipe or a socket (ENOTSUP), which are never replaced
  // by a file.
  NotCreated,
  NotWritten,  // the content could not be written whole (the disk is full)
};

// The temporary file of a replacement in progress, for a signal handler that
// ends the process: ReplaceWholeFile records the temporary's name here, with the
// signals held while it makes the file, and clears it once the file has its
// final name or is gone.
struct UnfinishedFile {
  char path[PATH_MAX];
  volatile sig_atomic_t present;
};

// Removes the temporary `file` records, if any. Only async-signal-safe calls.
void RemoveUnfinishedFile(UnfinishedFile* file);

// What the permission bits of a replaced file become.
enum class ReplacedFileMode {
  // A file that is there keeps its bits; a new one gets `mode` less the
  // umask (and what a folder's default ACL says), as any file made with it.
  KeepExisting,
  // The file gets `mode` exactly, whatever it had: files the installer owns.
  Set,
};

// Replacing a file as a whole: the pieces, one after another, are written to
// a file of its own beside the target (a dot-name, so that one left by a
// killed writer stays out of listings), flushed to the disk, and then take the
// target's name in one step, after which the folder is flushed too. A reader,
// or a crash at any moment, sees the old file or the new one, never half of
// one; a program running from the old file keeps running.
//
// A symbolic link at `path` is followed, through a chain of them, relative
// ones from the folder of the link: the file it ends in is replaced (made,
// when the last link dangles) and the links stay, as a dotfile manager keeps
// them. Whatever the result, nothing is left behind but the file as it was or
// as it is now; `unfinished`, when given, names the temporary meanwhile.
FileReplaceResult ReplaceWholeFile(const std::string& path, std::initializer_list<std::string_view> pieces, mode_t mode,
                              ReplacedFileMode rule, UnfinishedFile* unfinished = nullptr);

// What the symbolic link at `path` holds, as it holds it. False, with errno
// set, when `path` is no link (EINVAL) or cannot be read.
bool ReadSymbolicLink(const std::string& path, std::string* target);

// Makes `path` a symbolic link holding `target` as given (a relative one is
// read from the link's folder), in one step: a link made beside it takes its
// name, so a reader finds the old entry or the new link, never none. Whatever
// had the name, a link or a file, is replaced itself, not what a link there
// names. False, with errno set and nothing left behind, when no link can be
// made in the folder or none can take the name (a folder has it).
bool ReplaceSymbolicLink(const std::string& path, const std::string& target);

// Whether `path` names a regular file that can be opened for reading.
bool IsReadableFile(const std::string& path);

enum class FileReadResult {
  Read,
  Missing,     // no file of that name
  Unreadable,  // there, but it cannot be opened or read (a folder, no permission)
  TooLarge,    // more than the limit
};

// Opens the file at `path` to be read as a C stream of bytes, for a reader
// that seeks in it or hands it to a library; the caller closes it. On Windows
// the UTF-8 name reaches the system as Unicode, whatever code page the
// process has. Null, with errno set, when it cannot be opened.
std::FILE* OpenFileToRead(const std::string& path);

// Removes the file at `path`, or the folder at `path` when it is empty. False,
// with errno set (ENOENT when there is none), when it stays.
bool RemoveFile(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);

// The whole content of the file at `path` into *content (empty unless Read).
// Of a file beyond `limit` bytes no more is read than shows that it is.
FileReadResult ReadFileUpTo(const std::string& path, size_t limit, std::string* content);

// Makes the folder and each of its missing parents, from the outermost in,
// with `mode` less the umask. A parent that cannot be made is passed over:
// only whether `folder` is a folder afterwards decides the result. When it is
// not, errno tells why: the failure of the outermost folder that could not be
// made (a parent that fails usually makes every folder below it fail only for
// lacking it), ENOTDIR when a file has the folder's name.
bool MakeFolderChain(const std::string& folder, mode_t mode);

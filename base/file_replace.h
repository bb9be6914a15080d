// Replacing a file as a whole: the new content is written to a file of its
// own in the same folder, flushed to the disk, and then takes the old file's
// name in one step. A reader, or a crash at any moment, sees the old file or
// the new one, never half of one; and a program that is running from the old
// file keeps running, where writing into it would fail or corrupt it.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

enum class FileReplaceResult {
  Replaced,
  NotCreated,  // no file could be made beside `path`, or none can take its name
  NotWritten,  // the content could not be written whole (the disk is full)
};

// Gives the file at `path` the bytes and the permission bits `mode`. Whatever
// the result, nothing is left behind but the file as it was or as it is now.
FileReplaceResult ReplaceFile(const std::string& path, std::span<const unsigned char> bytes, mode_t mode);

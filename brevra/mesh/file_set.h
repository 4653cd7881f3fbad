// Brevra mesh files: a set of files written all or nothing, each to the file the caller named.
//
// Every file is first written to a temporary beside its target; only when all are complete are
// they moved into place, and when a move fails the ones already moved are put back as they
// were, so readers see the old set or the new one. A regular file is replaced keeping its mode
// (and its owner, where the process may set it); a new file gets the mode the umask leaves of
// 0666; a symbolic link is followed and its final target replaced the same way (the link
// stays); a path that names anything but a regular file (a folder, a named pipe, a device, a
// socket) is refused before anything is written. Folders are not made.
//
// Limits: one process at a time per target (a file changed by another process between the
// check and the move is replaced all the same); a crash between two moves may leave a mixed
// set, never a partial file. Internal to the library.
//
// On Windows (file_set_win32.cpp) a file's mode is its attributes (read-only, hidden...), kept the
// same way; devices (NUL, CON...) and named pipes are refused like folders; the backup is a hard
// link, or a copy where the file system has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevra::detail {

class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();  // removes the temporaries of a set that was not committed

  // Writes `size` bytes for `path` to a temporary beside it. False (see error()) when the path
  // cannot be written; the set is then dead and Commit fails too.
  bool Add(const std::string& path, const void* data, std::size_t size);
  bool Add(const std::string& path, const std::string& text) {
    return Add(path, text.data(), text.size());
  }
  // Moves every file into place, in the order added; all or nothing.
  bool Commit();
  // "cannot write <path>: <reason>" of the first failure.
  const std::string& error() const { return error_; }

 private:
  struct Staged {
    std::string path;    // as the caller named it
    std::string target;  // what is replaced: the path, or the final target of its links
    std::string temp;
    std::string backup;  // a link to the file being replaced, for putting it back
    bool existed = false;
    std::uint32_t attributes = 0;  // Windows: the replaced file's attributes (read-only...)
  };
  bool Fail(const std::string& path, const std::string& why);
  void Discard();

  std::vector<Staged> staged_;
  std::string error_;
  bool dead_ = false;
};

}  // namespace brevra::detail

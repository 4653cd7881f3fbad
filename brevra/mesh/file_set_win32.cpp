// Brevra mesh files: files written all or nothing (see file_set.h), the Windows side.
//
// What the POSIX side does with modes, links and renames, said in the system's terms:
//   - a file's "mode" is its attributes (read-only, hidden, system, archive...): a replaced file's
//     are kept, a new file gets none beyond what the system gives (its folder's security);
//   - links (symbolic links, junctions) are followed to the file they end at, which is replaced
//     and the link kept; a link whose end does not exist is refused (the system says where it
//     points only to a reader of reparse data, which this writer does not parse);
//   - devices (NUL, CON, COM1..., however the name is dressed: "out\nul.glb") and named pipes
//     (\\.\pipe\...) are refused like folders, before anything is written;
//   - a file is moved into place with MoveFileEx (replacing, written through); the backup that
//     lets a failed commit put the old file back is a hard link, or a copy where the file system
//     has no hard links.
// Paths are the program's narrow strings, read in the system's ANSI code page as the C library's
// fopen reads them (the same files the other writers and readers open).
#ifdef _WIN32

#include "brevra/mesh/file_set.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>  // Required for: CreateFileA, MoveFileExA, CreateHardLinkA, attributes

#include <cctype>
#include <cstdio>
#include <string_view>

namespace brevra::detail {
namespace {

// The system's reason for `code`, as one line without the closing full stop.
std::string Reason(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n > 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!why.empty() &&
         (why.back() == '\r' || why.back() == '\n' || why.back() == ' ' || why.back() == '.')) {
    why.pop_back();
  }
  return why.empty() ? "system error " + std::to_string(code) : why;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The absolute form of `path` as the system resolves it ("" when it cannot).
std::string FullPath(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::string();
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n + 1);
  }
  return std::string();
}

// What a path names when the system reads it as a device or a named pipe, else nullptr.
// GetFullPathName turns the reserved names into "\\.\NAME" wherever they stand.
const char* DeviceKind(const std::string& full) {
  std::string_view rest;
  if (StartsWithNoCase(full, "\\\\.\\") || StartsWithNoCase(full, "\\\\?\\")) {
    rest = std::string_view(full).substr(4);
  } else {
    return nullptr;
  }
  if (StartsWithNoCase(rest, "pipe\\")) return "a named pipe";
  // "\\.\C:\dir\file", "\\?\UNC\server\share\file", "\\?\Volume{...}\file" name files.
  if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
      (rest[2] == '\\' || rest[2] == '/')) {
    return nullptr;
  }
  if (StartsWithNoCase(rest, "UNC\\") || StartsWithNoCase(rest, "Volume{")) return nullptr;
  if (full[2] == '?') return nullptr;  // other \\?\ names are the caller's literal paths
  return "a device";
}

// The file a link ends at, from an open handle to it ("" when the system does not say).
std::string FinalPathOf(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string final(MAX_PATH, '\0');
  DWORD n = GetFinalPathNameByHandleA(h, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleA(h, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return std::string();
  final.resize(n);
  // "\\?\C:\dir\file" -> "C:\dir\file"; "\\?\UNC\server\share" -> "\\server\share".
  if (StartsWithNoCase(final, "\\\\?\\UNC\\")) {
    final.erase(0, 6);
    final[0] = '\\';
    return final;
  }
  if (StartsWithNoCase(final, "\\\\?\\")) return final.substr(4);
  return final;
}

// Removes a file whatever its attributes (a read-only one too).
void RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

// Moves `from` over `to`. A file being replaced, linked or copied by another thread or process
// (the workers of a batch all write its pictures) is held for that moment, and the system
// refuses the move meanwhile (sharing violation, or access denied): the move is tried again,
// for about a second at most. A folder in the way is refused at once.
bool MoveIntoPlace(const std::string& from, const std::string& to, DWORD& err) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    err = GetLastError();
    const DWORD there = GetFileAttributesA(to.c_str());
    const bool held = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
                      (err == ERROR_ACCESS_DENIED &&
                       (there == INVALID_FILE_ATTRIBUTES || !(there & FILE_ATTRIBUTE_DIRECTORY)));
    if (!held || attempt >= 100) return false;
    Sleep(attempt < 10 ? 1 : 10);
  }
}

// The attributes a replacing file takes over from the replaced one.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

FileSet::~FileSet() { Discard(); }

bool FileSet::Fail(const std::string& path, const std::string& why) {
  if (error_.empty()) error_ = "cannot write " + path + ": " + why;
  dead_ = true;
  Discard();
  return false;
}

void FileSet::Discard() {
  for (const Staged& s : staged_) {
    if (!s.temp.empty()) RemoveFile(s.temp);
    if (!s.backup.empty()) RemoveFile(s.backup);
  }
  staged_.clear();
}

bool FileSet::Add(const std::string& path, const void* data, std::size_t size) {
  if (dead_) return false;
  Staged s;
  s.path = path;
  const std::string full = FullPath(path);
  if (full.empty()) return Fail(path, Reason(GetLastError()));
  if (const char* kind = DeviceKind(full)) {
    return Fail(path, std::string(kind) + ", not a regular file; nothing was written");
  }
  s.target = full;
  DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A link: what is replaced is the file it ends at.
    s.target = FinalPathOf(full);
    if (s.target.empty()) {
      return Fail(path, "a link to a file that does not exist (" + Reason(GetLastError()) +
                            "); nothing was written");
    }
    attributes = GetFileAttributesA(s.target.c_str());
  }
  for (const Staged& other : staged_) {
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, other.target.c_str(), -1,
                       s.target.c_str(), -1) == CSTR_EQUAL) {
      return Fail(path, "named twice in one set of files");
    }
  }
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return Fail(path, Reason(err));
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Fail(path, "a folder, not a regular file; nothing was written");
  }

  // The temporary: ".<name>.<6 hex digits>" beside the target, made new (never reused).
  const std::string::size_type slash = s.target.find_last_of("\\/");
  const std::string dir =
      slash == std::string::npos ? std::string() : s.target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? s.target : s.target.substr(slash + 1);
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD err = ERROR_FILE_EXISTS;
  static unsigned counter = 0;
  for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE && err == ERROR_FILE_EXISTS;
       ++tries) {
    char suffix[16];
    const unsigned salt = (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() + ++counter);
    std::snprintf(suffix, sizeof suffix, ".%06x", salt & 0xFFFFFFu);
    s.temp = dir + "." + name + suffix;
    h = CreateFileA(s.temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) err = GetLastError();
  }
  if (h == INVALID_HANDLE_VALUE) {
    s.temp.clear();
    return Fail(path, Reason(err));
  }
  s.existed = exists;
  s.attributes = exists ? attributes : 0;
  staged_.push_back(s);
  Staged& added = staged_.back();
  const auto* p = static_cast<const std::uint8_t*>(data);
  bool ok = true;
  while (ok && size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    ok = WriteFile(h, p, chunk, &written, nullptr) && written > 0;
    if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_DISK_FULL);
    p += written;
    size -= written;
  }
  if (ok) ok = FlushFileBuffers(h) != 0;
  err = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    err = GetLastError();
  }
  if (!ok) return Fail(path, Reason(err));
  // The replaced file's attributes; read-only last of all, so the writing above was allowed.
  if (exists && (attributes & kKeptAttributes) != 0 &&
      !SetFileAttributesA(added.temp.c_str(), attributes & kKeptAttributes)) {
    return Fail(path, Reason(GetLastError()));
  }
  return true;
}

bool FileSet::Commit() {
  if (dead_) return false;
  std::size_t moved = 0;
  DWORD err = ERROR_SUCCESS;
  for (; moved < staged_.size(); ++moved) {
    Staged& s = staged_[moved];
    if (s.existed) {
      // The backup: a second name for the old file, or where the file system has none, a copy.
      s.backup = s.temp + ".old";
      if (!CreateHardLinkA(s.backup.c_str(), s.target.c_str(), nullptr) &&
          !CopyFileA(s.target.c_str(), s.backup.c_str(), TRUE)) {
        s.backup.clear();
      }
      // A read-only file cannot be replaced: it stops being one (its backup shares that when
      // it is a link, and gets it back when it is put back).
      if (s.attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesA(s.target.c_str(), s.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
      }
    }
    if (!MoveIntoPlace(s.temp, s.target, err)) {
      // The old file stays: its backup goes (before its attributes come back, which a backup
      // that is a second name for it shares), and it is read-only again if it was.
      if (!s.backup.empty() && !DeleteFileA(s.backup.c_str())) RemoveFile(s.backup);
      s.backup.clear();
      if (s.existed) SetFileAttributesA(s.target.c_str(), s.attributes);
      break;
    }
    s.temp.clear();
  }
  if (moved == staged_.size()) {
    Discard();  // only the backups are left
    return true;
  }
  const std::string failed = staged_[moved].path;
  // Put back what was moved: the old file where there was one, nothing where there was none.
  for (std::size_t i = 0; i < moved; ++i) {
    Staged& s = staged_[i];
    if (!s.backup.empty()) {
      SetFileAttributesA(s.target.c_str(), FILE_ATTRIBUTE_NORMAL);  // the new file, read-only too
      DWORD ignored = 0;
      if (MoveIntoPlace(s.backup, s.target, ignored)) {
        s.backup.clear();
        SetFileAttributesA(s.target.c_str(), s.attributes);
      }
    } else if (!s.existed) {
      RemoveFile(s.target);
    }  // (an old file no backup could keep stays replaced: better than none)
  }
  return Fail(failed, Reason(err));
}

}  // namespace brevra::detail

#endif  // _WIN32

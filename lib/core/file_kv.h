// Shared pieces of the key=value readers and writers: whole-line reading,
// the trimming rule, line formats and the temporary-file rewrite.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

namespace vlibc::kv {

// Reads lines of any length, the line end kept; retries reads interrupted
// by a signal.
class LineReader {
 public:
  explicit LineReader(FILE* fp) : fp_(fp) {}
  ~LineReader() { std::free(buf_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // 1 with a line in data()/size(), 0 at the end, -1 on a read error.
  int Next();
  // NUL-terminated; valid until the next call.
  char* data() const { return buf_; }
  size_t size() const { return len_; }
  std::string_view view() const { return {buf_, len_}; }
  // The line without its "\n".
  std::string_view body() const {
    return len_ && buf_[len_ - 1] == '\n' ? std::string_view(buf_, len_ - 1) : view();
  }

 private:
  FILE* fp_;
  char* buf_ = nullptr;
  size_t cap_ = 0;
  size_t len_ = 0;
};

// Opens a file that a reader needs, never waiting on it; nullptr with
// 0x0900, also for what is not a regular file.
vxm::UniqueFile OpenForRead(const char* path);

// Records the code for a failed read (errno as the read left it): a
// directory read as a file is 0x0900, anything else 0x0A00.
void SetReadError();

// Reads a file line by line. visit(LineReader&) returns 1 to go on, 0 to
// stop, -1 to fail. 0 when the file was read or visit stopped; -1 when it
// cannot be opened (0x0900), a read fails or visit failed.
template <typename Visit>
int ForEachLine(const char* path, Visit&& visit) {
  vxm::UniqueFile fp = OpenForRead(path);
  if (!fp) return -1;
  LineReader lines(fp.get());
  int rc;
  while ((rc = lines.Next()) > 0) {
    int go = visit(lines);
    if (go <= 0) return go;
  }
  if (rc < 0) {
    SetReadError();
    return -1;
  }
  return 0;
}

inline bool IsComment(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';');
}

// Splits key=value lines (the pair splitter) into a hash.
class PairStore {
 public:
  // 1 stored, 0 the line does not split, -1 no memory.
  int Store(const char* line, VLIBSzHash** pHash);

 private:
  SzList pair_;
};

// Blanks off both ends, then one pair of enclosing double quotes.
std::string Trim(std::string_view text);

// A line end in a key or value would add lines, and so keys, to the file.
bool HasLineEnd(const char* text);
bool HasLineEnd(const VLIBSzHash* hash);  // in any key or value

// The line that a format (already checked; NULL for "%s=%s\n") gives for a
// key and a value. Only "%s" and "%%" occur in a checked format.
std::string FormatLine(const char* format, std::string_view key, std::string_view value);

inline const char* FormatOrDefault(const char* format) { return format ? format : "%s=%s\n"; }

// Replaces a file through "<path>.XXXXXX": the new content is written,
// given owner and mode, synced and renamed over the path, and the folder
// synced. Until Commit succeeds the temporary file is removed when the
// object goes.
class Rewrite {
 public:
  explicit Rewrite(const char* path) : path_(path) {}
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;

  // Opens the current file for reading, never waiting on it. 1: it is a
  // regular file (old() is open and its owner and mode are kept), 0: there
  // is none, or an entry that is neither file nor folder, which the rename
  // replaces, -1: it cannot be read or is a folder (0x0900), so it is left
  // alone.
  int OpenOld();
  FILE* old() const { return old_.get(); }

  // Owner and mode of a file that does not exist yet.
  void NewFileMode(mode_t mode) { mode_ = mode; }
  void NewFileOwner(uid_t uid, gid_t gid);

  // Makes the temporary file; false with 0x0900.
  bool Create();
  // false with 0x0B00.
  bool Write(std::string_view text);
  FILE* out() const { return out_; }
  // Nothing written yet, or the last byte written ends a line.
  bool atLineStart() const { return lastByte_ == '\n'; }

  // Flush, owner and mode, fsync, close, rename, folder sync. false with 0x0B00, or
  // with 0x2800 when the rename fails (renameErrno() tells why).
  bool Commit();
  int renameErrno() const { return renameErrno_; }

 private:
  std::string path_;
  vxm::UniqueFile old_;
  std::optional<vxm::io::ReplaceFile> file_;
  FILE* out_ = nullptr;  // file_'s stream
  bool chown_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  mode_t mode_ = 0;
  int renameErrno_ = 0;
  char lastByte_ = '\n';
};

// Permission bits that fopen(path, "w") would give a new file.
mode_t DefaultCreateMode();

}  // namespace vlibc::kv

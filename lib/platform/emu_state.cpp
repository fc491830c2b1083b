#include "platform/emu_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/emu.h"
#include "platform/root.h"

namespace vxm::emu {
namespace {

bool ParseNumber(const std::string& v, uint64_t* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(v.c_str(), &end, 0);
  if (errno || *end) return false;
  *out = n;
  return true;
}

}  // namespace

KeyValues::KeyValues(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || line[0] == '#') continue;
    lines_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
}

bool KeyValues::Has(const std::string& key) const {
  for (const auto& kv : lines_)
    if (kv.first == key) return true;
  return false;
}

std::string KeyValues::Get(const std::string& key) const {
  for (const auto& kv : lines_)
    if (kv.first == key) return kv.second;
  return {};
}

uint64_t KeyValues::Num(const std::string& key, uint64_t dflt) const {
  uint64_t n;
  return ParseNumber(Get(key), &n) ? n : dflt;
}

std::vector<uint64_t> KeyValues::List(const std::string& key) const {
  std::vector<uint64_t> out;
  std::string v = Get(key);
  for (size_t pos = 0; pos < v.size();) {
    size_t end = v.find(',', pos);
    if (end == std::string::npos) end = v.size();
    uint64_t n;
    if (ParseNumber(v.substr(pos, end - pos), &n)) out.push_back(n);
    pos = end + 1;
  }
  return out;
}

bool KeyValues::Set(const std::string& key, const std::string& value) {
  for (auto& kv : lines_)
    if (kv.first == key) {
      if (kv.second == value) return false;
      kv.second = value;
      return true;
    }
  lines_.emplace_back(key, value);
  return true;
}

std::string KeyValues::Text() const {
  std::string text;
  for (const auto& [k, v] : lines_) text += k + "=" + v + "\n";
  return text;
}

bool ReadAll(int fd, std::string* out) {
  out->clear();
  char buf[4096];
  ssize_t n;
  while ((n = io::ReadFull(fd, buf, sizeof buf)) > 0) {
    out->append(buf, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  return n >= 0;
}

namespace {

// The file's lines, read under the lock that the request holds.
KeyValues ReadLocked(int fd) {
  if (fd < 0) return {};
  ::flock(fd, LOCK_EX);
  std::string text;
  ReadAll(fd, &text);
  return KeyValues(text);
}

}  // namespace

StateFile::StateFile(const std::string& platformPath)
    : fd_(::open(HostPath(platformPath).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW)) {
  static_cast<KeyValues&>(*this) = ReadLocked(fd_.get());
}

int StateFile::Save() {
  if (!fd_) return errno = ENOENT, -1;
  const std::string text = Text();
  if (::ftruncate(fd_.get(), 0) != 0) return -1;
  if (::pwrite(fd_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return errno = EIO, -1;
  return 0;
}

int AppendRecord(const std::string& platformPath, const std::string& line) {
  ::mkdir(HostPath(kEmuDir).c_str(), 0755);
  UniqueFd fd(::open(HostPath(platformPath).c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return -1;
  std::string text = line + "\n";
  return ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : -1;
}

std::string HexBytes(const void* data, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 0xF];
  }
  return out;
}

}  // namespace vxm::emu

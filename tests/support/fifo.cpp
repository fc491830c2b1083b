#include "support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/io.h"

namespace fs = std::filesystem;

namespace vxm::test {

PlantedEntry::PlantedEntry(const TestRoot& root, std::string platformPath, Planted what)
    : root_(root), path_(std::move(platformPath)), what_(what) {
  const std::string host = root_.Host(path_);
  aside_ = root_.Host("/.emu/planted-aside" + path_);
  struct stat st;
  hadEntry_ = ::lstat(host.c_str(), &st) == 0;
  if (hadEntry_) {
    fs::create_directories(fs::path(aside_).parent_path());
    if (std::rename(host.c_str(), aside_.c_str()) != 0) return;
  }
  planted_ =
      (what_ == Planted::kFifo ? ::mkfifo(host.c_str(), 0644) : ::mkdir(host.c_str(), 0755)) == 0;
}

PlantedEntry::~PlantedEntry() { PutBack(); }

void PlantedEntry::PutBack() {
  if (!planted_) return;
  planted_ = false;
  const std::string host = root_.Host(path_);
  if (what_ == Planted::kFolder) {
    if (::rmdir(host.c_str()) != 0 && errno != ENOENT) return;
  } else {
    // Both ends at once never wait. With the FIFO gone no one opens it
    // anew; the close then ends the read of everyone who had it open.
    vxm::UniqueFd ends(::open(host.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ::unlink(host.c_str());
    ends.reset();
  }
  if (hadEntry_) std::rename(aside_.c_str(), host.c_str());
}

}  // namespace vxm::test

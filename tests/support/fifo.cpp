#include "support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/io.h"

namespace fs = std::filesystem;

namespace vxm::test {

PlantedFifo::PlantedFifo(const TestRoot& root, std::string platformPath)
    : root_(root), path_(std::move(platformPath)) {
  const std::string host = root_.Host(path_);
  aside_ = root_.Host("/.emu/fifo-aside" + path_);
  struct stat st;
  hadEntry_ = ::lstat(host.c_str(), &st) == 0;
  if (hadEntry_) {
    fs::create_directories(fs::path(aside_).parent_path());
    if (std::rename(host.c_str(), aside_.c_str()) != 0) return;
  }
  planted_ = ::mkfifo(host.c_str(), 0644) == 0;
}

PlantedFifo::~PlantedFifo() { PutBack(); }

void PlantedFifo::PutBack() {
  if (!planted_) return;
  planted_ = false;
  const std::string host = root_.Host(path_);
  // Both ends at once never wait. With the FIFO gone no one opens it anew;
  // the close then ends the read of everyone who had it open.
  vxm::UniqueFd ends(::open(host.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ::unlink(host.c_str());
  ends.reset();
  if (hadEntry_) std::rename(aside_.c_str(), host.c_str());
}

}  // namespace vxm::test

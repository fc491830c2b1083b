// A FIFO or a folder planted in place of an entry of a root, as anyone who
// may write the folder can plant one, and the entry put back afterwards.
#pragma once

#include <string>

#include "support/root.h"

namespace vxm::test {

// What takes the entry's place.
enum class Planted { kFifo, kFolder };

class PlantedEntry {
 public:
  // Moves what stands at the platform path aside (when anything does) and
  // makes `what` there.
  PlantedEntry(const TestRoot& root, std::string platformPath, Planted what);
  // Puts the entry back, unless PutBack() did so already.
  ~PlantedEntry();
  PlantedEntry(const PlantedEntry&) = delete;
  PlantedEntry& operator=(const PlantedEntry&) = delete;

  bool planted() const { return planted_; }
  // Lets go whatever still waits on a FIFO (a child that a killed run left
  // blocked in its open sees the end at once), removes what was planted and
  // moves the entry back. A folder that is no longer empty stays, and the
  // entry aside: the root shows what was put in it.
  void PutBack();

 private:
  const TestRoot& root_;
  std::string path_, aside_;
  Planted what_;
  bool planted_ = false, hadEntry_ = false;
};

class PlantedFifo : public PlantedEntry {
 public:
  PlantedFifo(const TestRoot& root, std::string platformPath)
      : PlantedEntry(root, std::move(platformPath), Planted::kFifo) {}
};

}  // namespace vxm::test

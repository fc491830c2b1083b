// A FIFO planted in place of an entry of a root, as anyone who may write
// the folder can plant one, and the entry put back afterwards.
#pragma once

#include <string>

#include "support/root.h"

namespace vxm::test {

class PlantedFifo {
 public:
  // Moves what stands at the platform path aside (when anything does) and
  // makes a FIFO there.
  PlantedFifo(const TestRoot& root, std::string platformPath);
  // Puts the entry back, unless PutBack() did so already.
  ~PlantedFifo();
  PlantedFifo(const PlantedFifo&) = delete;
  PlantedFifo& operator=(const PlantedFifo&) = delete;

  bool planted() const { return planted_; }
  // Lets go whatever still waits on the FIFO (a child that a killed run
  // left blocked in its open sees the end at once), removes it and moves
  // the entry back.
  void PutBack();

 private:
  const TestRoot& root_;
  std::string path_, aside_;
  bool planted_ = false, hadEntry_ = false;
};

}  // namespace vxm::test

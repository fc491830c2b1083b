// Checksum lists in a test root: a /usr/bin/cksum that answers "-o 3" as
// the platform's tool does, and a writer of a folder's checksum.vorn.
#pragma once

#include <string>
#include <vector>

#include "support/root.h"

namespace vxm::test {

// /usr/bin/cksum in the root: refuses anything but "-o" "3" <file>... and
// prints "CRC SIZE NAME" for each file with the host's cksum; then ends
// with exitCode when one is given (a tool that prints the right lines and
// still fails).
void StubCksum(const TestRoot& root, int exitCode = 0);

// Writes <dir>/checksum.vorn for the named entries of a folder (platform
// path) with the lines the updater writes: random sample positions, fixed
// values for devices and FIFOs, the link's own size for symbolic links.
// With trailer, the "#Vorncksum" line with the three sums ends the list.
void WriteChecksumList(const TestRoot& root, const std::string& dir,
                       const std::vector<std::string>& names, bool trailer = false);

}  // namespace vxm::test

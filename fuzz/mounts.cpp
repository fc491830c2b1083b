// The mount table (/proc/mounts under the root): the path enumerator with
// each kind of filter, and the file-system information of what it listed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_root.h"
#include "vlibc/szlist.h"
#include "volume/volume.h"

namespace {

// statfs answers for a few mount points; the rest fall under "/".
constexpr const char* kStatfs =
    "/ ext4 4096 1000 500 400\n"
    "/volume1 btrfs 4096 100000 5000 4000\n"
    "/volumeUSB1/usbshare vfat 512 100 10 10\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::fuzz::Root& root = vxm::fuzz::Root::Get();
  root.Reset();
  root.Write("/.emu/statfs", kStatfs);
  root.Write("/proc/mounts", vxm::fuzz::Bytes(data, size));

  vlibc::SzList all;
  VORNFSPathEnum(nullptr, all.addr());
  for (const VORNFSPathFilter& filter :
       {VORNFSPathFilter{"/volume", VORN_FS_PATH_RW}, VORNFSPathFilter{nullptr, VORN_FS_PATH_RO},
        VORNFSPathFilter{"/", 0}}) {
    vlibc::SzList some;
    VORNFSPathEnum(&filter, some.addr());
  }
  // Twice the same mount point takes two entries; a listed path is asked for.
  VLIBCSzListPush(all.addr(), "/volume1");
  VLIBCSzListPush(all.addr(), "/volume1");
  VORNFSInfo** infos = nullptr;
  if (FSInfoGetAll(all.get(), &infos) >= 0 && infos) {
    for (int i = 0; i < all.count(); ++i) VORNFSInfoFree(infos[i]);
    std::free(infos);
  }
  VORNFSInfo* one = nullptr;
  if (VORNFSInfoGet("/volume1", &one) >= 0) VORNFSInfoFree(one);
  for (int i = 0; i < all.count(); ++i) VORNFSGetFSAvailSize(all[i]);
  return 0;
}

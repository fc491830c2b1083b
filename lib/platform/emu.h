// The emulation behind the device seam, used only under a test root. Its
// state lives in files under the root (docs/emulation.md) so that child
// processes and later runs see the same machine.
#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vxm::emu {

// Platform folder of the emulation's own files.
inline constexpr const char* kEmuDir = "/.emu";

int Statfs(const char* path, struct statfs* st);
int Mount(const char* source, const char* target, const char* fstype, unsigned long flags,
          const char* data);
int Umount(const char* target, int flags);

// File-system type word ("ext4") -> statfs magic; 0 for an unknown word.
uint32_t FsMagic(std::string_view type);

// Platform path of the regular file open on fd when it lies under the
// test root, else "" (then the request goes to the kernel). st, when
// given, receives the file's status.
std::string EmulatedDevicePath(int fd, struct stat* st = nullptr);

// A /dev/mtdN under the root with a description in /.emu/mtdN: NOR flash.
bool IsFlashDevice(const std::string& platformDevice);
int FlashIoctl(int fd, const std::string& platformDevice, unsigned long request, void* arg);
// When the device is flash: writes at the descriptor's offset, a stored
// byte becoming old AND new, and gives the write's result. st: the file
// open on fd. False for a device that is not flash.
bool FlashWrite(int fd, const struct stat& st, const std::string& platformDevice, const void* buf,
                size_t n, ssize_t* result);

// /dev/vornbios under the root: the BIOS device, its state in /.emu/vornbios.
bool IsBiosDevice(const std::string& platformDevice);
int BiosIoctl(int fd, const std::string& platformDevice, unsigned long request, void* arg);

// /dev/mtd0 under the root with /.emu/msys: the MSys boot-flash driver.
bool IsMsysDevice(const std::string& platformDevice);
int MsysIoctl(int fd, const std::string& platformDevice, unsigned long request, void* arg);

// An expansion-unit chip's gpio attribute (.../hostN/vorn_pm_gpio) whose
// chip is described in /.emu/gpio/hostN.
bool IsGpioAttribute(const std::string& platformPath);
int GpioWrite(const std::string& platformPath, uint32_t word);

// A /dev/<name> under the root with a description folder /.emu/disks/<name>:
// a disk that answers ATA and SCSI pass-through.
bool IsPassThroughDisk(const std::string& platformDevice);
// HDIO_DRIVE_CMD, HDIO_GET_IDENTITY, SG_IO, SCSI_IOCTL_SEND_COMMAND.
bool IsPassThroughRequest(unsigned long request);
int DiskIoctl(const std::string& platformDevice, unsigned long request, void* arg);

// Appends or removes a line of the root's /proc/mounts.
int AddMountLine(const std::string& device, const std::string& mountPoint, const std::string& type,
                 const std::string& options);
int RemoveMountLine(const std::string& mountPoint);

// "a b\tc" -> "a\040b\011c", as the kernel writes mount table fields.
std::string EscapeMountField(std::string_view s);

}  // namespace vxm::emu

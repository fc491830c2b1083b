// The state of one update run, handed from phase to phase and finally to
// the outcome, which releases what the run holds.
#pragma once

#include <optional>
#include <vector>

#include "platform/io.h"
#include "updater/version.h"

// The update's failure codes: the program's return value and, negated, the
// percentage of the last progress record. Where two steps share a number
// the stage letter tells them apart (A: nothing was changed yet). The
// analysis also ends with the version records' codes (version.h).
inline constexpr int kUPDTOpenCurrentDir = 1;
inline constexpr int kUPDTReturnToSavedDir = 2;
inline constexpr int kUPDTEnterPatchDir = 3;
inline constexpr int kUPDTMountRootPartition = 5;  // /tmpRoot, installation environment
inline constexpr int kUPDTBootBackup = 15;         // the boot files or the flash partitions
inline constexpr int kUPDTNoRoom = 16;             // A: the system partition or the volumes
inline constexpr int kUPDTBootFilesInstall = 16;   // P
inline constexpr int kUPDTFisRead = 18;
inline constexpr int kUPDTBootLoaderScript = 19;  // its shell could not be started
inline constexpr int kUPDTPatchInfoInit = 19;     // a boot-file or patch-info table
inline constexpr int kUPDTFlashWrite = 20;        // P; A is UPDT_ERR_UPGRADE_PATH
inline constexpr int kUPDTBootPartition = 21;     // locking, mounting, releasing or verifying it
inline constexpr int kUPDTFisBuffer = 21;
inline constexpr int kUPDTDriverBuffer = 23;  // call 405, taken or released
inline constexpr int kUPDTStaging = 26;
inline constexpr int kUPDTRecoveryCopy = 61;  // dual-head machine

// Where a failed phase sends the run.
enum class UPDTPhaseEnd {
  kGoOn,      // the phase passed (the code may still be set, see the finish)
  kTail,      // release and report
  kRollback,  // undo what was staged or written, then release and report
};

struct UPDTRun {
  // Options of the update.
  bool smallUpdate = false;  // -r
  bool extract = false;      // -x
  bool shutdown = false;     // -s
  bool forceBackup = false;  // -i
  // Start-up answer: the machine has the dynamic-module boot device.
  bool usbBoot = false;
  // argv[0], the source of the patch directory.
  const char* programWord = nullptr;

  int code = 0;  // the failure code; 0 while the run succeeds
  char stage = 'A';
  // The directory the run started in, held from the start; the tail goes
  // back to it.
  std::optional<vxm::io::ScopedChdir> savedDir;
  bool flashSkipped = false;       // the patch carries "noflashupdate"
  bool driverBufferTaken = false;  // call 405(1) was made: the tail releases with 405(0)
  bool bootFilesRestored = false;  // the boot partition's files are back already
  // The FIS directory, once the flash steps have read it.
  std::vector<unsigned char> fis;
  int fisCount = 0;
  bool fisRead = false;
  // The flash update takes up the plan of an unfinished run of this update;
  // fis holds the directory from before it.
  bool flashResumed = false;
  UPDTPatchVersion patch{};

  // A later failure replaces an earlier one: a run that goes on after a
  // failure (the boot partition's release) reports how it ended.
  void Fail(int c, char s) {
    code = c;
    stage = s;
  }
  // The tail's own failures (the way back to the saved directory, the
  // driver buffer's release) never hide the failure that ended the run.
  void FailInTail(int c) {
    if (code == 0) code = c;
  }
};

// Opens "." to come back to later and enters the patch directory named by
// the program's path; sets gszPatchDir. Codes 1 and 3 on failure.
UPDTPhaseEnd UPDTEnterPatchDir(UPDTRun& run);

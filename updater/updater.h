// The program's entry: options, mode and the phases of an update.
#pragma once

#include <string>

int UpdaterMain(int argc, char** argv);

// What the command line asked for.
struct UPDTOptions {
  bool group = false;        // -g
  bool smallUpdate = false;  // -r
  bool onDisk = false;       // -d (the path is in gszVolumePath)
  bool recovery = false;     // -a
  bool extract = false;      // -x
  bool shutdown = false;     // -s
  bool forceBackup = false;  // -i
  bool preCheck = false;     // -p
  int hookKind = -1;         // -k: 1 pre, 0 post
  std::string recoveryRoot;
};

enum class UPDTMode { kRecoveryCheck, kOnDiskCheck, kPreUpdateCheck, kHooks, kUpdate, kRefused };

// Parsing outcome: go on with a mode, or end at once with the value.
enum { UPDT_OPTS_OK = 1 };
// UPDT_OPTS_OK, or the value to return (0 after -h, -1 for a bad line).
int UPDTParseOptions(int argc, char** argv, UPDTOptions* opt);
UPDTMode UPDTChooseMode(const UPDTOptions& opt, bool initrd);
// Puts the process-wide settings back to their start-up values.
void UPDTResetSettings();

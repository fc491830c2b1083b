#include <sys/stat.h>

#include "updater/updater.h"

int main(int argc, char** argv) {
  // Files and folders the updater leaves behind (staged lists, the recovery
  // copy, the log) must not be writable by others whatever the caller's umask.
  ::umask(022);
  return UpdaterMain(argc, argv);
}

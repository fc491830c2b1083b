#include "updater/updater.h"

#include <cstdio>

int UpdaterMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("VXM updater\n");
  std::printf("Usage: updater [-h] [[-g][-v vol][-x]] [-d vol] [-a] [-k type]\n");
  return 0;
}

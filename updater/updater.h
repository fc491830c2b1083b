#pragma once

// The program's entry: options, mode and the phases of an update.
int UpdaterMain(int argc, char** argv);

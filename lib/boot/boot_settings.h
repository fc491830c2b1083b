// Settings of the update that the boot-device code reads; the update
// driver sets them at start.
#pragma once

// -g: the update is part of a group update.
extern int gblGroupUpdate;
// The absolute patch directory, set when the update starts.
extern char gszPatchDir[256];

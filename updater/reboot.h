// The reboot tool turned into a cold restart: the patch's updater (the file
// "updater" of the working directory, the patch folder) stands in for
// /sbin/reboot (poweroff and halt become copies of the real reboot), and
// when it runs as reboot it sets the next power-on a minute or two ahead
// and powers the machine off. Offered to a shutdown path; the update flow
// does not call these.
#pragma once

// 0, -1, or the exit status of the copy that failed. A failed replacement
// puts every tool back as it was.
int UPDTReplaceRebootBinaries(void);
// 0, -1, or the exit status of the link that failed.
int UPDTRestoreRebootBinaries(void);
// -1 for no name, 1 when the name's last component is not "reboot" (the
// caller goes on as the updater), else 0 after acting.
int UPDTDoReboot(const char* name);
// Waits for the environment daemon to end and sets the next power-on; 0
// when it is set, else -1.
int UPDTWaitEnvmdAndSetPowerOn(void);

namespace updt::reboot {

struct ClockTime {
  int hour, minute;
};
// The power-on time: offset minutes after hour:minute:second, one more
// minute when the seconds are past the half.
ClockTime PowerOnAfter(int hour, int minute, int second, int offsetMinutes);

}  // namespace updt::reboot

// Clears the "vxm-upgrade" stop reason of the package services.
#pragma once

void UPDTServiceReasonReset(void);

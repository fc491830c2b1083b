// Stand-in until the real operation lands.
#include "updater/pending/not_built.h"
#include "updater/service_reason.h"

void UPDTServiceReasonReset(void) { UPDT_NOT_BUILT("UPDTServiceReasonReset"); }

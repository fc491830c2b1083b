#include <strings.h>

#include "vlibc/conf.h"
#include "vlibc/file.h"

// A value of five characters or more does not fit and counts as no.
int VLIBCConfKeyIsYes(const char* key) {
  if (!key) return 0;
  char value[5];
  if (VLIBCFileGetKeyValue(VLIBC_DEFAULTS_CONF, key, value, sizeof value, 0) <= 0) return 0;
  return ::strcasecmp(value, "yes") == 0 ? 1 : 0;
}

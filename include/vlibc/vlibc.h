// The core support library.
#pragma once

#include "vlibc/cksum.h"
#include "vlibc/conf.h"
#include "vlibc/cred.h"
#include "vlibc/errstate.h"
#include "vlibc/file.h"
#include "vlibc/lock.h"
#include "vlibc/proc.h"
#include "vlibc/str.h"
#include "vlibc/szhash.h"
#include "vlibc/szlist.h"

#!/bin/sh
# The cluster message handler as the package ships it: one case branch per
# message type (bytes 1-8 of the message file given as $1).
HA_PREFIX=${HA_PREFIX:-/var/packages/TwinGuard/target}
HA_BIN=${HA_BIN:-$HA_PREFIX/sbin/vornha}
vornha_log() { logger -t handle_ais "$*"; }
type=$(dd if="$1" bs=1 count=8 2>/dev/null)
case "$type" in
"P_CHKREQ")
	vornha_log notice "check patch"
	;;
"START   ")
	vornha_log notice "start"
	;;
"STRUCT  ")
	vornha_log notice "struct"
	;;
esac

// Error codes of the volume library that the core's table leaves to it.
#pragma once

enum {
  VORN_ERR_NOT_DIR_TARGET = 0x0800,  // the target exists and is no directory
  VORN_ERR_VOLUME_INFO = 0x8300,     // building the volume records failed
  VORN_ERR_NOT_DIR_PARENT = 0xA100,  // a parent is no directory
  VORN_ERR_MKDIR = 0x3C00,
};

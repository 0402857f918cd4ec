// Internals of the file commands shared by their modules. Not installed.
#pragma once

#include <string>

#include "veq/cfh.h"

// Sets the block's err and returns -1.
inline int cfhFail(CFH_CB *cb, int err) {
  cb->err = err;
  return -1;
}

// Puts text and its NUL into the block's buffer: an owned buffer grows as
// needed; a foreign one that is too small gives -2 (buffer unchanged). 0,
// or -1 with CFH_E_NOTDIR when memory fails.
int cfhPutText(CFH_CB *cb, const std::string &text);

// The path mapped to this machine (empty when it cannot be mapped).
std::string cfhMap(const char *path);

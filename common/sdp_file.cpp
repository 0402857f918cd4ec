// Packet files (sdp_bread, sdp_bwrite): a packet file holds the packet's
// bytes as they are, nothing before or behind them.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "sdp_int.h"
#include "veq/env.h"
#include "veq/osd.h"

namespace {

constexpr int kPathMax = 255;

// "dir\name" (or dir alone) cleaned into out; false when it does not fit.
bool buildPath(const char *dir, const char *name, char (&out)[kPathMax + 1]) {
  int n = name ? std::snprintf(out, sizeof out, "%s\\%s", dir, name)
               : std::snprintf(out, sizeof out, "%s", dir);
  if (n < 0 || n > kPathMax) return false;
  com_clpath(out);
  return true;
}

// Reads len bytes whole; false on a short read or an error.
bool readAll(int fd, uint8_t *p, uint64_t len) {
  while (len) {
    unsigned chunk = len > (1u << 30) ? (1u << 30) : unsigned(len);
    int got = osd_hfile_read(fd, p, chunk);
    if (got <= 0) return false;
    p += got;
    len -= unsigned(got);
  }
  return true;
}

bool writeAll(int fd, const uint8_t *p, uint64_t len) {
  while (len) {
    unsigned chunk = len > (1u << 30) ? (1u << 30) : unsigned(len);
    int put = osd_hfile_write(fd, p, chunk);
    if (put <= 0) return false;
    p += put;
    len -= unsigned(put);
  }
  return true;
}

}  // namespace

extern "C" {

SDP_ADM *sdp_bread(const char *dir, const char *name) {
  char path[kPathMax + 1];
  if (!dir || !buildPath(dir, name, path)) return nullptr;
  int fd = osd_hfile_openRead(path);
  if (fd < 0) return nullptr;
  struct stat st {};
  SDP_ADM *h = nullptr;
  if (osd_file_fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      uint64_t(st.st_size) <= UINT32_MAX - sdp::kSlack) {
    uint32_t size = uint32_t(st.st_size);
    h = sdp_open(nullptr, size);
    if (h && !readAll(fd, h->buf, size)) h = sdp_close(h);
    if (h) {
      h->level_end[0] = h->buf + size;
      h->cur[0] = size ? h->buf : nullptr;
    }
  }
  osd_hfile_close(fd);
  return h;
}

int sdp_bwrite(SDP_ADM *h, const char *dir, const char *name) {
  char path[kPathMax + 1];
  if (!h || !dir || !buildPath(dir, name, path)) return -1;
  // Only a whole first item inside what the buffer holds is written.
  uint32_t len = sdp::itemFits(h->buf, h->buf + h->capacity);
  if (!len) return -1;
  int fd = osd_hfile_openCreate(path);
  if (fd < 0) return -1;
  bool ok = writeAll(fd, h->buf, len);
  if (osd_hfile_close(fd) != 0) ok = false;
  return ok ? 0 : -1;
}

}  // extern "C"

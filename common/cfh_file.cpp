// File commands on one file: status, access test, whole-file read, write
// and append, removal, permissions.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfh_int.h"
#include "veq/osd.h"

namespace {

bool endsWithSep(const char *p) {
  size_t n = std::strlen(p);
  return n > 0 && (p[n - 1] == '\\' || p[n - 1] == '/');
}

void clearStatus(CFH_CB *cb) {
  cb->fsize = 0;
  cb->fmode = 0;
  cb->nlink = 0;
  cb->uid = 0;
  cb->mtime = 0;
}

// Writes size bytes of the buffer to fd; false (err set) on a short write.
bool writeAll(CFH_CB *cb, int fd) {
  const char *p = cb->data;
  for (int32_t left = cb->size; left > 0;) {
    int n = osd_hfile_write(fd, p, static_cast<unsigned>(left));
    if (n <= 0) {
      cb->err = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// Replaces a file without ever leaving it half written: the bytes go to a
// new file beside it, which is renamed over the old one only when complete.
// A failed write (disk full) leaves the old file as it was. The new file
// gets the permissions the mode bits allow (as a create under the umask
// made of them would).
int replaceFile(CFH_CB *cb) {
  char native[4096];
  if (!osd_path_map(cb->path, native, sizeof native)) return cfhFail(cb, ENAMETOOLONG);
  std::string tmp = std::string(native) + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return cfhFail(cb, errno);
  // An existing file keeps its permissions, as a rewrite in place would.
  struct stat old;
  mode_t perm = stat(native, &old) == 0 ? (old.st_mode & 07777) : static_cast<mode_t>(0666 & cb->mode);
  bool ok = fchmod(fd, perm) == 0;
  if (!ok) cb->err = errno;
  ok = ok && writeAll(cb, fd);
  if (ok && fsync(fd) != 0) {
    cb->err = errno;
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    cb->err = errno;
    ok = false;
  }
  if (ok && std::rename(tmp.c_str(), native) != 0) {
    cb->err = errno;
    ok = false;
  }
  if (!ok) unlink(tmp.c_str());
  return ok ? 0 : -1;
}

// Opens with the umask made of the mode bits, for the time of the open only
// (the umask is process-wide). append: create a missing file, write at end.
int putFile(CFH_CB *cb, bool append) {
  if (!cb) return -1;
  if (!cb->path || (cb->size > 0 && !cb->data)) return cfhFail(cb, EINVAL);
  if (!append) return replaceFile(cb);
  int old = osd_file_umask(~cb->mode & 0777);
  int fd = append ? osd_file_openCreate(cb->path, 2) : osd_hfile_openCreate(cb->path);
  int openErr = errno;
  osd_file_umask(old);
  if (fd < 0) return cfhFail(cb, openErr);
  bool ok = true;
  if (append && osd_file_lseek(fd, 0, 2) < 0) {
    cb->err = errno;
    ok = false;
  }
  ok = ok && writeAll(cb, fd);
  if (osd_hfile_close(fd) != 0 && ok) {
    cb->err = errno;
    ok = false;
  }
  return ok ? 0 : -1;
}

}  // namespace

extern "C" {

int cfh_stat(CFH_CB *cb) {
  if (!cb) return -1;
  if (!cb->path) {
    clearStatus(cb);
    return cfhFail(cb, EINVAL);
  }
  if (cb->path[0] == '.' || endsWithSep(cb->path)) {
    // Taken as an existing directory without looking at the disk.
    cb->fsize = 0;
    cb->fmode = 0x41FF;
    cb->nlink = 0;
    cb->uid = 0;
    cb->mtime = 0x12CF1680;  // 1980-01-01 08:00 UTC
    return 0;
  }
  struct stat st;
  if (osd_file_stat(cb->path, &st) != 0) {
    clearStatus(cb);
    return cfhFail(cb, errno ? errno : ENOENT);
  }
  cb->fsize = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  cb->fmode = static_cast<uint16_t>(st.st_mode);
  cb->nlink = static_cast<uint16_t>(st.st_nlink);
  cb->uid = static_cast<uint16_t>(st.st_uid);
  cb->mtime = static_cast<int32_t>(st.st_mtime);
  return 0;
}

int cfh_access(CFH_CB *cb) {
  if (!cb) return -1;
  unsigned need = static_cast<unsigned>(cb->fmode & 6) << 6;  // owner bits
  int rc = cfh_stat(cb);
  if (rc == 0 && cb->acheck && (cb->fmode & need) != need) return cfhFail(cb, CFH_E_ACCESS);
  return rc;
}

int32_t cfh_read(CFH_CB *cb) {
  if (!cb) return 0;
  cb->fmode = CFH_ACC_READ;
  if (cfh_access(cb) != 0) return 0;
  if ((cb->fmode & 0xF000) == 0x4000) {
    cb->err = EISDIR;
    return 0;
  }
  int32_t want = cb->fsize;
  if (!cb->data || cb->size < want) {
    if (!cb->owns) return 0;
    if (cfh_remem(cb, want) != 0) return 0;
  }
  int fd = osd_hfile_openRead(cb->path);
  if (fd < 0) {
    cb->err = errno;
    return 0;
  }
  int32_t got = 0;
  while (got < want) {
    int n = osd_hfile_read(fd, cb->data + got, static_cast<unsigned>(want - got));
    if (n <= 0) break;
    got += n;
  }
  osd_hfile_close(fd);
  if (got < want) {
    cb->err = CFH_E_SHORT;
    return 0;
  }
  cb->size = got;
  return got;
}

int cfh_write(CFH_CB *cb) { return putFile(cb, false); }

int cfh_append(CFH_CB *cb) { return putFile(cb, true); }

int cfh_unlink(CFH_CB *cb) {
  if (!cb) return -1;
  int rc = osd_file_remove(cb->path);
  if (rc < 0) cb->err = errno;
  return rc;
}

int cfh_chmod(CFH_CB *cb) {
  if (!cb) return -1;
  if (cfh_stat(cb) != 0) return -1;
  int rc = osd_file_chmod(cb->path, cb->mode & 0x180);
  if (rc != 0) cb->err = errno;
  return rc;
}

int cfh_chown(CFH_CB *) { return 0; }

}  // extern "C"

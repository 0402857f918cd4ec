// The converter's functions in mode "file": object to text file
// ("obj2asc") and text file to object ("asc2obj", "asc2pobj"), with the
// file reading and writing they share.
//
// Files are read and written byte for byte: a text written here reads back
// exactly, carriage returns included.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/osd.h"

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) osd_file_close(fd);
  }
};

// A file name of mode "file" has at least two characters.
bool fileName(const char *file) { return file && std::strlen(file) >= 2; }

}  // namespace

int asc_rdfile(const char *path, std::string *text, ASC_CONV *cv) {
  struct stat st;
  if (osd_file_stat(path, &st) != 0) return asc_conv_err(cv, 40, "source file stat error");
  if (st.st_size == 0) return asc_conv_err(cv, 51, "Zero length ascii file!");
  Fd f;
  if ((f.fd = osd_file_open(path, 4)) < 0) return asc_conv_err(cv, 40, "source file open error");
  try {
    text->assign(size_t(st.st_size), '\0');
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "com_mem error");
  }
  size_t got = 0;
  while (got < text->size()) {
    const int n = osd_file_read(f.fd, text->data() + got, unsigned(std::min<size_t>(text->size() - got, 1 << 20)));
    if (n < 0) return asc_conv_err(cv, 40, "source file read error!");
    if (n == 0) break;  // the file became shorter meanwhile
    got += size_t(n);
  }
  text->resize(got);
  return 0;
}

int asc_wrfile(const char *path, const char *text, uint32_t length, ASC_CONV *cv) {
  Fd f;
  f.fd = osd_file_openTruncate(path, 2);
  if (f.fd < 0) f.fd = osd_file_openCreate(path, 2);
  if (f.fd < 0) return asc_conv_err(cv, 40, "destination file open error");
  for (uint32_t done = 0; done < length;) {
    const int n = osd_file_write(f.fd, text + done, length - done);
    if (n <= 0) return asc_conv_err(cv, 40, "destination file write error");
    done += uint32_t(n);
  }
  const int rc = osd_file_close(f.fd);
  f.fd = -1;
  if (rc != 0) return asc_conv_err(cv, 40, "destination file close error");
  return 0;
}

int asc_obj2asc(const char *file, const char *typeText, const char *dir, const char *name, ASC_CONV *cv) {
  if (int rc = asc_begin(cv, "memory alloc error")) return rc;
  const int type = asc_objtype(typeText);
  if (!fileName(file) || !type) return asc_conv_err(cv, 90, nullptr);
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  int rc = asc_rdobj(type, name, dir, &obj, &len, cv);
  if (rc) return rc;
  char *text = nullptr;
  uint32_t tlen = 0;
  rc = type == 'X' ? asc_s2a(obj, len, type, nullptr, &text, &tlen, cv)
                   : asc_t2a(obj, len, nullptr, type, &text, &tlen, cv);
  std::free(obj);
  if (rc > 3) return rc;
  rc = asc_wrfile(file, text, tlen, cv);
  std::free(text);
  return rc;
}

int asc_asc2obj(const char *file, const char *typeText, const char *dir, const char *name, int protect,
                ASC_CONV *cv) {
  if (int rc = asc_begin(cv, "memory alloc error")) return rc;
  const int type = asc_objtype(typeText);
  if (!fileName(file) || !type) return asc_conv_err(cv, 90, nullptr);
  std::string text;
  int rc = asc_rdfile(file, &text, cv);
  if (rc) return rc;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  rc = type == 'X' ? asc_a2s(text.data(), uint32_t(text.size()), type, protect, nullptr, &obj, &len, cv)
                   : asc_a2t(text.data(), uint32_t(text.size()), nullptr, type, protect, &obj, &len, nullptr, cv);
  if (rc > 3) return rc;
  rc = asc_wrobj(type, name, dir, obj, len, protect, cv);
  std::free(obj);
  return rc;
}

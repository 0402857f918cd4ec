// The reader of image files: the file's size is known from the start, so
// headers can be checked against the bytes that are left.
#include <sys/stat.h>

#include "bam_int.h"

bam_file::bam_file(const char *path) {
  if (!path) return;
  fd_ = osd_file_open(path, 4);
  struct stat st;
  if (fd_ >= 0 && (osd_file_fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    osd_file_close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) size_ = static_cast<uint64_t>(st.st_size);
}

bam_file::~bam_file() {
  if (fd_ >= 0) osd_file_close(fd_);
}

size_t bam_file::readSome(void *buf, size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  if (n > left()) n = static_cast<size_t>(left());
  auto *p = static_cast<uint8_t *>(buf);
  size_t got = 0;
  while (got < n) {
    size_t piece = n - got > (1u << 30) ? (1u << 30) : n - got;
    int r = osd_file_read(fd_, p + got, static_cast<unsigned>(piece));
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  pos_ += got;
  return got;
}

bool bam_file::read(void *buf, size_t n) { return n <= left() && readSome(buf, n) == n; }

bool bam_file::seek(uint64_t pos) {
  if (fd_ < 0 || pos > size_) return false;
  if (osd_file_lseek(fd_, static_cast<long>(pos), 0) < 0) return false;
  pos_ = pos;
  return true;
}

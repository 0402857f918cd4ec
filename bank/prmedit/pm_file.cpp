// The printer-parameter file: "PRM" and one 514-byte block per form (layout
// in pm_int.h), loaded into and saved from the form table; the numbered
// copy of the old file before saving.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pm_int.h"
#include "veq/dllkit.h"

namespace prmedit {

namespace {

// Copies src to dst, which must not exist yet. 0, EEXIST when dst is taken,
// or another errno.
int copy_new(const std::string &src, const std::string &dst) {
  const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int e = errno;
    close(in);
    return e;
  }
  int rc = 0;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) rc = errno;
      break;
    }
    if (write(out, buf, static_cast<std::size_t>(n)) != n) {
      rc = errno ? errno : EIO;
      break;
    }
  }
  close(in);
  if (close(out) != 0 && rc == 0) rc = errno;
  if (rc != 0) unlink(dst.c_str());
  return rc;
}

// The numbered copy of the file at `path` (a path of the system): the
// path up to its last dot (one appended when the last dot is missing or in
// a directory name) and three digits, the first of 000 to 998 not taken.
void numbered_copy(const std::string &path) {
  const auto dot = path.rfind('.');
  const auto sep = path.find_last_of("\\/");
  std::string base = path;
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) base += '.';
  else base.erase(dot + 1);
  const std::string src = dll_local_path(path);
  for (int n = 0; n <= 998; ++n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", n);
    const int e = copy_new(src, dll_local_path(base + digits));
    if (e != EEXIST) return;  // copied, or a failure other than a taken name
  }
}

}  // namespace

bool write_at(int fd, const unsigned char *bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, bytes + done, std::min<std::size_t>(size - done, 65536), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace prmedit

extern "C" {

VEQ_API int32_t LoadPRMEDITParams(const char *path_in) {
  dll_trace trace("LoadPRMEDITParams");
  const std::string path = path_in ? path_in : "";
  const std::string local = dll_local_path(path);
  if (dll_verbose() >= 4) {
    LogHeader("LoadPRMEDITParams");
    LogLine("Open '%s'\n", path.c_str());
  }
  prmedit::file_ptr f(path_in ? std::fopen(local.c_str(), "rb") : nullptr);
  if (!f) {
    dll_diag("LoadPRMEDITParams", "Could not open '%s'", path.c_str());
    return 5;
  }
  char sig[3];
  if (std::fread(sig, 1, 3, f.get()) != 3) {
    dll_diag("LoadPRMEDITParams", "There was a read error in the file '%s'", path.c_str());
    return 7;
  }
  if (std::memcmp(sig, "PRM", 3) != 0) {
    dll_diag("LoadPRMEDITParams", "The file '%s' is not in PRMEDIT format or is corrupted", path.c_str());
    return 6;
  }
  // The table is emptied and made room for the whole records of the file
  // at once (a table loaded again keeps its room).
  auto &table = prmedit::forms().forms;
  table.clear();
  struct stat st {};
  if (fstat(fileno(f.get()), &st) == 0 && st.st_size > 3) {
    try {
      table.reserve(static_cast<std::size_t>(st.st_size - 3) / prmedit::pblock_size);
    } catch (const std::bad_alloc &) {
      dll_diag("LoadPRMEDITParams", "There is not enough memory");
      return 11;
    }
  }
  unsigned char rec[prmedit::pblock_size];
  for (;;) {
    prmedit::Pblock *b = prmedit::new_block();
    if (!b) return 11;
    if (std::fread(rec, 1, sizeof rec, f.get()) == sizeof rec) {
      prmedit::pblock_read(rec, *b);
      continue;
    }
    // The last block holds no whole record.
    table.pop_back();
    if (std::ferror(f.get())) {
      dll_diag("LoadPRMEDITParams", "There was a read error in the file'%s'", path.c_str());
      return 7;
    }
    break;
  }
  prmedit::forms().changed = false;
  return 0;
}

VEQ_API int32_t SavePRMEDITParams(const char *path_in, int32_t backup) {
  dll_trace trace("SavePRMEDITParams");
  const std::string path = path_in ? path_in : "";
  if (path_in && backup) prmedit::numbered_copy(path);
  const std::string local = dll_local_path(path);
  if (dll_verbose() >= 4) {
    LogHeader("SavePRMEDITParams");
    LogLine("Open '%s' for writing\n", path.c_str());
  }
  const int fd = path_in ? open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
  if (fd < 0) {
    dll_diag("SavePRMEDITParams", "Error: '%s' could not be open for writing\n", path.c_str());
    return 5;
  }
  // The whole file is composed first, then written with one call per
  // 64 KiB at explicit offsets.
  const std::vector<prmedit::Pblock> &table = prmedit::forms().forms;
  std::vector<unsigned char> image;
  try {
    image.resize(3 + table.size() * prmedit::pblock_size);
  } catch (const std::bad_alloc &) {
    close(fd);
    dll_diag("SavePRMEDITParams", "File write error");
    return 17;
  }
  std::memcpy(image.data(), "PRM", 3);
  for (std::size_t i = 0; i < table.size(); ++i)
    prmedit::pblock_write(table[i], image.data() + 3 + i * prmedit::pblock_size);
  bool ok = prmedit::write_at(fd, image.data(), image.size());
  if (close(fd) != 0) ok = false;
  if (!ok) {
    dll_diag("SavePRMEDITParams", "File write error");
    return 17;
  }
  prmedit::forms().changed = false;
  return 0;
}

}  // extern "C"

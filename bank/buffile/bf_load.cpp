// Loading buffer files (layout in veq/buffile.h): the whole file is read,
// then walked item by item with explicit offsets; no item may run past the
// end of the file, and a fid or value without its zero byte ends at the end
// of its item.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "bf_int.h"

namespace buffile {

namespace {

unsigned be16(const unsigned char *p) { return (unsigned{p[0]} << 8) | p[1]; }

// The regular file at `local`, read whole; false when it cannot be opened
// (a link, a directory, a device, or missing), or when a read fails (`rc`
// then says which).
bool read_file(const std::string &local, std::vector<unsigned char> &bytes, int &rc) {
  rc = bufile_noopen;
  const int fd = open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    rc = bufile_read;
    try {
      bytes.resize(static_cast<std::size_t>(st.st_size));
      std::size_t have = 0;
      for (;;) {
        if (have == bytes.size()) bytes.resize(have + 4096);  // the file may have grown
        const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ok = false;
          break;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
      }
      bytes.resize(have);
    } catch (const std::bad_alloc &) {
      rc = bufile_nomem;
      ok = false;
    }
  }
  close(fd);
  return ok;
}

}  // namespace

}  // namespace buffile

int LoadBuffer(const char *path_in, const char *name_in) {
  dll_trace trace("LoadBuffer");
  const char *path = path_in ? path_in : "", *name = name_in ? name_in : "";
  const bool v4 = dll_verbose() >= 4;
  if (v4) {
    LogHeader("LoadBuffer");
    LogLine("Nombre del buffer: '%s'", name);
  }
  std::vector<unsigned char> bytes;
  int rc = bufile_ok;
  if (!buffile::read_file(dll_local_path(path), bytes, rc)) {
    if (rc == bufile_noopen) dll_diag("LoadBuffer", "No se pudo abrir '%s' para lectura", path);
    else if (rc == bufile_nomem) dll_diag("LoadBuffer", "No hay memoria para leer campo en fichero '%s'", path);
    else dll_diag("LoadBuffer", "Ocurri\xA2 un error de lectura leyendo la cabecera del fichero '%s'", path);
    return rc;
  }
  const std::size_t size = bytes.size();
  const unsigned char *p = bytes.data();
  if (size < 4) {
    dll_diag("LoadBuffer", "Ocurri\xA2 un error de lectura leyendo la cabecera del fichero '%s'", path);
    return bufile_read;
  }
  if (v4) {
    LogHeader("LoadBuffer");
    LogLine("Fichero de buffer '%s', longitud=%u", path, buffile::be16(p + 2));
  }
  if (p[0] != 0xB4 || p[1] != 0x56) {
    dll_diag("LoadBuffer", "Cabecera de fichero de buffer '%s' incorrecta", path);
    return bufile_badtype;
  }
  for (std::size_t off = 4; off < size;) {
    if (size - off < 4) {
      dll_diag("LoadBuffer", "Ocurri\xA2 un error de lectura leyendo la cabecera de campo en '%s'", path);
      return bufile_read;
    }
    const unsigned length = buffile::be16(p + off + 2);
    if (v4) {
      LogHeader("LoadBuffer");
      LogLine("length=%d", static_cast<int>(length));
    }
    // The item's data, with the pad byte of an odd length.
    const std::size_t data = length < 4 ? 0 : ((length - 4u) + 1u) & ~std::size_t{1};
    if (length < 4 || data > size - off - 4) {
      dll_diag("LoadBuffer", "Ocurri\xA2 un error de lectura leyendo un campo en '%s'", path);
      return bufile_read;
    }
    const char *d = reinterpret_cast<const char *>(p + off + 4);
    const std::size_t fid_len = strnlen(d, data);
    const std::string fid(d, fid_len);
    const std::size_t vstart = std::min(fid_len + 1, data);
    const std::string value(d + vstart, strnlen(d + vstart, data - vstart));
    if (v4) {
      LogHeader("LoadBuffer");
      LogLine("Leido del fichero:'%s'='%s'", fid.c_str(), value.c_str());
    }
    if (int w = WriteInBuffer(name, fid.c_str(), value.c_str(), 1); w != bufile_ok) return w;
    off += 4 + data;
  }
  return bufile_ok;
}

int BufOpLoad(char *refs, int *count) {
  dll_trace trace("BufOpLoad");
  if (!refs || strcasecmp(refs, "null") == 0 || strcasecmp(refs, "nul") == 0) return bufile_ok;
  int loaded = 0, rc = bufile_ok;
  for (char *name = refs; char *at = std::strchr(name, '@'); name = at + 1) {
    *at = '\0';
    const std::string path = buffile::file_name('I', static_cast<unsigned>(loaded) + 1);
    rc = LoadBuffer(path.c_str(), name);
    if (rc != bufile_ok) break;
    ++loaded;
    if (unlink(dll_local_path(path).c_str()) != 0)
      dll_diag("BufOpLoad", "Error %d en unlink(%s)", errno, path.c_str());
  }
  if (count) *count = loaded;
  return rc;
}

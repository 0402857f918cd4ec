// Saving the output buffers as files (layout in veq/buffile.h) and deleting
// the process's buffer files. Each file is written under a fresh private
// name (mkstemp: made exclusively, mode 0600) in the TMP directory, its
// header written last at offset 0 with the total length, and then renamed
// into place: a link planted at the file's name is replaced, never followed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bf_int.h"

namespace buffile {

namespace {

void put16(unsigned char *p, std::size_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

bool write_at(int fd, const void *data, std::size_t n, std::size_t off) {
  const char *c = static_cast<const char *>(data);
  while (n > 0) {
    const ssize_t w = pwrite(fd, c, n, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= static_cast<std::size_t>(w);
    off += static_cast<std::size_t>(w);
  }
  return true;
}

// Writes the items of b and then the header into fd. 0, or 17 after the
// diagnostic of the part that failed.
int write_items(int fd, const buffer &b, const std::string &path) {
  static const unsigned char zero[1] = {0};
  unsigned char head[4] = {0xB4, 0x56, 0, 0};
  if (!write_at(fd, head, 4, 0)) {
    dll_diag("BufOpSave", "Error al escribir cabecera de fichero en '%s'\n", path.c_str());
    return bufile_write;
  }
  std::size_t off = 4;
  for (const field &f : b.fields) {
    if (dll_verbose() >= 3) {
      LogHeader("BufOpSave");
      LogLine("fid='%s';value='%s'", f.fid.c_str(), f.value.c_str());
    }
    const std::size_t length = 4 + f.fid.size() + 1 + f.value.size() + 1;
    unsigned char item[4] = {0xCF, 0x00, 0, 0};
    put16(item + 2, length);
    // An item longer than its 16-bit length can say is not written.
    if (length > 0xFFFF || !write_at(fd, item, 4, off)) {
      dll_diag("BufOpSave", "Error al escribir cabecera de campo en '%s'\n", path.c_str());
      return bufile_write;
    }
    off += 4;
    if (!write_at(fd, f.fid.c_str(), f.fid.size() + 1, off)) {
      dll_diag("BufOpSave", "Error al escribir fid en '%s'\n", path.c_str());
      return bufile_write;
    }
    off += f.fid.size() + 1;
    if (!write_at(fd, f.value.c_str(), f.value.size() + 1, off)) {
      dll_diag("BufOpSave", "Error al escribir value en '%s'\n", path.c_str());
      return bufile_write;
    }
    off += f.value.size() + 1;
    if (length % 2 == 1) {
      if (!write_at(fd, zero, 1, off)) {
        dll_diag("BufOpSave", "Error al escribir cero adicional en '%s'\n", path.c_str());
        return bufile_write;
      }
      ++off;
    }
  }
  put16(head + 2, off);
  if (off > 0xFFFF || !write_at(fd, head, 4, 0)) {
    dll_diag("BufOpSave", "Error al escribir cabecera de fichero en '%s'\n", path.c_str());
    return bufile_write;
  }
  return bufile_ok;
}

// Saves b as the file `path` (a path of the system). 0, 5, 17.
int save_one(const buffer &b, const std::string &path) {
  const std::string local = dll_local_path(path);
  const auto slash = local.rfind('/');
  std::string tmp = (slash == std::string::npos ? std::string() : local.substr(0, slash + 1)) + ".bufXXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    dll_diag("BufOpSave", "No se pudo abrir '%s' para escritura", path.c_str());
    return bufile_noopen;
  }
  int rc = write_items(fd, b, path);
  if (close(fd) != 0 && rc == bufile_ok) {
    dll_diag("BufOpSave", "Error al escribir value en '%s'\n", path.c_str());
    rc = bufile_write;
  }
  if (rc == bufile_ok && rename(tmp.c_str(), local.c_str()) != 0) {
    dll_diag("BufOpSave", "No se pudo abrir '%s' para escritura", path.c_str());
    rc = bufile_noopen;
  }
  if (rc != bufile_ok) unlink(tmp.c_str());
  return rc;
}

}  // namespace

}  // namespace buffile

int BufOpSave(void) {
  dll_trace trace("BufOpSave");
  std::vector<buffile::buffer> &out = buffile::state().out;
  if (out.empty()) return bufile_ok;
  // The first buffer names every buffer by its file number.
  std::vector<std::string> names;
  for (const buffile::buffer &b : out) names.push_back(b.name);
  const std::string first = out.front().name;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string fid = "_ckeeseasr[" + std::to_string(k + 1) + "]";
    if (int rc = WriteInBuffer(first.c_str(), fid.c_str(), names[k].c_str(), 0); rc != bufile_ok) return rc;
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (dll_verbose() >= 3) {
      LogHeader("BufOpSave");
      LogLine("BUFFER %s", out[k].name.c_str());
      LogHeader("BufOpSave");
      LogLine("------------------------------");
    }
    if (int rc = buffile::save_one(out[k], buffile::file_name('O', static_cast<unsigned>(k + 1))); rc != bufile_ok)
      return rc;
  }
  return bufile_ok;
}

void BufOpTerminate(void) {
  dll_trace trace("BufOpTerminate");
  const std::string pattern = dll_tmp_dir() + "\\?" + std::to_string(dll_pid16()) + ".*";
  DeleteWildCard(pattern.c_str(), 1);
}

std::string BufImage(const std::vector<std::pair<std::string, std::string>> &fields) {
  std::string bytes(4, '\0');
  for (const auto &[fid, value] : fields) {
    const std::size_t length = 4 + fid.size() + 1 + value.size() + 1;
    if (length > 0xFFFF) return {};
    unsigned char item[4] = {0xCF, 0x00, 0, 0};
    buffile::put16(item + 2, length);
    bytes.append(reinterpret_cast<const char *>(item), 4);
    bytes += fid + '\0' + value + '\0';
    if (length % 2 == 1) bytes += '\0';
  }
  if (bytes.size() > 0xFFFF) return {};
  unsigned char head[4] = {0xB4, 0x56, 0, 0};
  buffile::put16(head + 2, bytes.size());
  bytes.replace(0, 4, reinterpret_cast<const char *>(head), 4);
  return bytes;
}

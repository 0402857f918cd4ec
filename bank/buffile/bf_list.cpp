// The buffers of the process: writing fields, reading them back and freeing
// both lists.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bf_int.h"

namespace buffile {

namespace {

lists g_lists;

const char *text(const char *s) { return s ? s : ""; }

// The input buffer named `name`, or "#n" the n-th of the list; null when
// there is none.
const buffer *find_input(const char *name) {
  std::vector<buffer> &in = state().in;
  if (name[0] == '#') {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(name + 1, &end, 10);
    if (errno || end == name + 1 || *end || n < 1 || static_cast<unsigned long>(n) > in.size()) return nullptr;
    return &in[static_cast<std::size_t>(n - 1)];
  }
  for (const buffer &b : in)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace

lists &state() { return g_lists; }

std::string file_name(char letter, unsigned n) {
  return dll_tmp_dir() + "\\" + letter + std::to_string(dll_pid16()) + "." + std::to_string(n);
}

}  // namespace buffile

int WriteInBuffer(const char *buffer_in, const char *fid_in, const char *value_in, int list) {
  dll_trace trace("WriteInBuffer");
  const char *name = buffile::text(buffer_in), *fid = buffile::text(fid_in), *value = buffile::text(value_in);
  if (dll_verbose() >= 4) {
    LogHeader("WriteInBuffer");
    LogLine("%s.%s=%s", name, fid, value);
  }
  std::vector<buffile::buffer> &l = list ? buffile::state().in : buffile::state().out;
  buffile::buffer *b = nullptr;
  for (buffile::buffer &x : l)
    if (x.name == name) b = &x;
  if (!b) {
    try {
      buffile::buffer fresh;
      fresh.name = name;
      b = std::strcmp(name, "retd") == 0 ? &*l.insert(l.begin(), std::move(fresh)) : &l.emplace_back(std::move(fresh));
    } catch (const std::bad_alloc &) {
      dll_diag("WriteInBuffer", "No hay memoria para asignar la estructura del buffer '%s'", name);
      return bufile_nomem;
    }
  }
  try {
    if (auto it = b->at.find(fid); it != b->at.end()) {
      std::string &old = b->fields[it->second].value;
      if (dll_verbose() >= 2) {
        LogHeader("WriteInBuffer");
        LogLine("Campo '%s' cambiado de '%s' a '%s'", fid, old.c_str(), value);
      }
      old = value;
    } else {
      b->fields.push_back({fid, value});
      b->at.emplace(fid, b->fields.size() - 1);
    }
  } catch (const std::bad_alloc &) {
    dll_diag("WriteInBuffer", "No hay memoria para asignar el contenido del campo '%s'", fid);
    return bufile_nomem;
  }
  return bufile_ok;
}

int ContenidoEnCampo(const char *buffer_in, const char *fid_in, char *out, int size) {
  dll_trace trace("ContenidoEnCampo");
  const char *name = buffile::text(buffer_in), *fid = buffile::text(fid_in);
  const buffile::buffer *b = buffile::find_input(name);
  if (!b) {
    dll_diag("ContenidoEnCampo", "No se hab\xA1" "a cargado el buffer '%s'", name);
    return bufile_notloaded;
  }
  auto it = b->at.find(fid);
  if (it == b->at.end()) {
    dll_diag("ContenidoEnCampo", "No se hab\xA1" "a cargado el campo '%s'", fid);
    return bufile_notloaded;
  }
  if (!out) return bufile_ok;
  const std::string &value = b->fields[it->second].value;
  // Size 0 has no bound of the caller's: at most 255 characters.
  const std::size_t room = size > 0 ? static_cast<std::size_t>(size) - 1 : 255;
  const std::size_t n = std::min(value.size(), room);
  if (size > 0) std::memset(out, 0, static_cast<std::size_t>(size));
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return bufile_ok;
}

void BufOpClear(int) {
  dll_trace trace("BufOpClear");
  buffile::state().in.clear();
  buffile::state().out.clear();
}

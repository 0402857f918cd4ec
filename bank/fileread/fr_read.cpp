// FileReadero and CierraFichero: the table of the process's open files and
// the reads by lines or bytes; and the library's start and end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veq/dllkit.h"
#include "veq/fileread.h"

namespace fileread {

namespace {

constexpr std::size_t kNameMax = 511;
constexpr std::size_t kLineMax = 1000;   // characters of one line, its newline included
constexpr std::size_t kTextMax = 8000;   // lines are read while the text is shorter
constexpr std::size_t kBytesMax = 10000;

struct file_closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

struct open_file {
  std::string name;  // as given
  std::unique_ptr<std::FILE, file_closer> stream;
};

// The open-file table of the process, in the order the files were opened.
std::vector<open_file> &table() {
  static std::vector<open_file> files;
  return files;
}

open_file *find(const std::string &name) {
  for (open_file &f : table())
    if (f.name == name) return &f;
  return nullptr;
}

// GestionaFichero: the file's entry, opened and added when it is new. 0 or
// 2.
int manage(const std::string &name, open_file *&out) {
  out = find(name);
  if (out) return 0;
  dll_log(5, "GestionaFichero", "Fichero %s no encontrado\n", name.c_str());
  std::FILE *f = std::fopen(dll_local_path(name).c_str(), "re");
  if (!f) {
    dll_log(1, "GestionaFichero", "Error al abrir el fichero %s\n", name.c_str());
    return 2;
  }
  table().push_back({name, std::unique_ptr<std::FILE, file_closer>(f)});
  dll_log(5, "GestionaFichero", "A\xA4" "adido Fichero %s en la posici\xA2n %zu\n", name.c_str(), table().size() - 1);
  out = &table().back();
  return 0;
}

// Eliminar: closes and forgets a file. 0, or 5 when it is not there.
int remove(const std::string &name) {
  std::vector<open_file> &t = table();
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it->name != name) continue;
    t.erase(it);
    dll_log(5, "Eliminar", "Quedan %zu ficheros en la lista\n", t.size());
    return 0;
  }
  dll_log(1, "Eliminar", "Cuando he ido a eliminar un fichero, resulta que no lo he encontrado!!\n");
  return 5;
}

// True when nothing is left to read (the stream is looked at one
// character ahead, so that the read that takes the last line tells it).
bool at_end(std::FILE *f) {
  if (std::feof(f)) return true;
  const int c = std::getc(f);
  if (c == EOF) return !std::ferror(f);
  std::ungetc(c, f);
  return false;
}

}  // namespace

}  // namespace fileread

int dll_init(void) {
  dll_set_tag("FILEREAD");
  dll_set_log_per_user(false);
  dll_log(1, "dll_init", "Empezamos...\n");
  return 0;
}

// The table closes its files when the library leaves the process.
void dll_term(void) { dll_log(1, "dll_term", "Terminamos...\n"); }

extern "C" VEQ_API int32_t FileReadero(const char *name_in, int32_t lines, int32_t bytes, char *out) {
  using namespace fileread;
  dll_trace trace("FileReadero");
  const std::string name = name_in ? name_in : "";
  if (name.empty() || name.size() > kNameMax) {
    dll_log(1, "FileReadero", "Error al abrir el fichero %s\n", name.substr(0, kNameMax).c_str());
    return 2;
  }
  if (lines <= 0 && bytes <= 0) return 6;
  open_file *f = nullptr;
  if (const int rc = manage(name, f)) return rc;
  std::FILE *s = f->stream.get();
  std::string text;
  if (lines > 0) {
    char line[kLineMax + 1];
    for (int32_t n = 0; text.size() < kTextMax && n < lines && !std::feof(s) && !std::ferror(s); ++n) {
      if (!std::fgets(line, sizeof line, s)) break;
      dll_log(5, "FileReadero", "%s", line);
      text += line;
    }
  } else {
    const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(bytes), kBytesMax);
    text.resize(want);
    text.resize(std::fread(text.data(), 1, want, s));
    text.resize(std::strlen(text.c_str()));  // the text ends at a zero byte
  }
  if (std::ferror(s)) {
    dll_log(2, "FileReadero", "Se ha encontrado un error en el fichero %s. Lo elimino de la lista\n", name.c_str());
    return remove(name) ? 5 : 4;
  }
  int rc = 0;
  if (at_end(s)) {
    dll_log(5, "FileReadero", "Se ha llegado al final del fichero %s. Lo elimino de la lista\n", name.c_str());
    rc = remove(name) ? 5 : 1;
  }
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return rc;
}

extern "C" VEQ_API int32_t CierraFichero(const char *name) {
  dll_trace trace("CierraFichero");
  const std::string n = name ? name : "";
  if (!fileread::find(n)) {
    dll_log(1, "CierraFichero",
            "No se ha encontrado %s en la estructura interna. \xA8Se ha le\xA1" "do anteriormente?\n", n.c_str());
    return 3;
  }
  return fileread::remove(n);
}

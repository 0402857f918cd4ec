// Counterpart and concept control: which counterparts a transaction key
// allows, and which concepts a nine-digit key allows, from three sorted
// text files loaded by kwe_init and searched by binary search.
//
// Groups file, one group per line, ascending by code:
//   CC=ccc-ccc-...-ccc:      a two-digit code (not 0), 1 to 60
//                            counterparts of three digits, '-' between
//                            them and ':' after the last
// Keys file, one key per line, ascending by the compact key:
//   DDD+DD+D=GGGG...         the key (compact: its six digits), 1 to 30
//                            two-digit group codes of the groups file
// Concepts file, at most 157 lines, ascending by key:
//   XXXXDDDDDDDDD!CC!CC...   four characters not read, the nine-digit
//                            key, 1 to 100 ascending two-digit concepts,
//                            each followed by '!' (the last may lack it)
// A list that is not a whole number of entries counts its last piece as
// one entry, which then fails its syntax check: a stray tail is refused,
// not dropped. Lines out of order fail the load (the searches would answer
// wrong).
#include <algorithm>
#include <cstring>

#include "kw_int.h"
#include "upf_int.h"

namespace kwe {
namespace {

constexpr int kMaxCtp = 60;
constexpr int kMaxGrupos = 30;
constexpr int kMaxConceptos = 100;
constexpr std::size_t kConceptoLinea = 416;  // bytes of a concepts line in memory
constexpr std::size_t kAreaMax = 65536;

struct grupo {
  int codigo = 0;
  std::vector<int> ctp;
};
struct clave {
  std::string compacta;   // six digits
  std::vector<int> grupos;  // indexes into the groups table
};
struct concepto {
  std::string clave;  // nine digits
  std::vector<int> cpt;
};

struct controls {
  std::vector<grupo> grupos;
  std::vector<clave> claves;
  std::vector<concepto> conceptos;
  int estadoCtp = -1, estadoCpt = -1;
};
controls &ctl() {
  static controls c;
  return c;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool digits(const std::string &s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (!digit(s[i])) return false;
  return true;
}
// The value of n digits at at (checked by digits() first).
int num(const std::string &s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Entries of a list of entries of width w: whole ones and a last piece.
std::size_t entries(std::size_t length, std::size_t w) { return (length + w - 1) / w; }

int loadGroups(const std::vector<std::string> &lines, std::vector<grupo> &out) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &l = lines[n];
    const int line = static_cast<int>(n + 1);
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos || eq != 2) {
      upf_log(1, UPF_T("Longitud incorrecta código grupo en línea %d de fichero de grupos\n"), line);
      return 2;
    }
    grupo g;
    g.codigo = digits(l, 0, 2) ? num(l, 0, 2) : 0;
    if (g.codigo == 0) {
      upf_log(1, UPF_T("Código de grupo nulo o no numérico - línea %d de fichero grupos\n"), line);
      return 2;
    }
    const std::string list = l.substr(eq + 1);
    const std::size_t count = entries(list.size(), 4);
    if (count == 0 || count > kMaxCtp || list.size() >= 244) {
      upf_log(1, UPF_T("Fich. grupos- lín %d: Hay %d contrapartidas (nulo o excede máximo)\n"), line,
              static_cast<int>(count));
      return 2;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const char sep = i + 1 < count ? '-' : ':';
      if (!digits(list, 4 * i, 3) || 4 * i + 3 >= list.size() || list[4 * i + 3] != sep) {
        upf_log(1, UPF_T("Error sintaxis fichero grupos: línea %d, contrapartida %d\n"), line, static_cast<int>(i + 1));
        return 2;
      }
      g.ctp.push_back(num(list, 4 * i, 3));
    }
    if (!out.empty() && out.back().codigo >= g.codigo) {
      upf_log(1, UPF_T("Grupo fuera de orden en línea %d de fichero de grupos\n"), line);
      return 2;
    }
    out.push_back(std::move(g));
  }
  return 0;
}

int findGroup(const std::vector<grupo> &gs, int codigo) {
  const auto it = std::lower_bound(gs.begin(), gs.end(), codigo, [](const grupo &g, int c) { return g.codigo < c; });
  return it != gs.end() && it->codigo == codigo ? static_cast<int>(it - gs.begin()) : -1;
}

int loadKeys(const std::vector<std::string> &lines, const std::vector<grupo> &gs, std::vector<clave> &out) {
  // Group codes are two digits: a table by code answers as the search of
  // the sorted groups would.
  int byCode[100];
  for (int c = 0; c < 100; ++c) byCode[c] = findGroup(gs, c);
  out.reserve(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &l = lines[n];
    const int line = static_cast<int>(n + 1);
    const std::size_t eq = l.find('=');
    if (eq != 8 || !digits(l, 0, 3) || l[3] != '+' || !digits(l, 4, 2) || l[6] != '+' || !digit(l[7])) {
      upf_log(1, UPF_T("Clave incorrecta en línea %d de fichero de claves\n"), line);
      return 2;
    }
    clave k;
    k.compacta.assign(l, 0, 3);
    k.compacta.append(l, 4, 2);
    k.compacta += l[7];
    const std::string list = l.substr(eq + 1);
    const std::size_t count = entries(list.size(), 2);
    k.grupos.reserve(count);
    if (count == 0 || count > kMaxGrupos || list.size() >= 62) {
      upf_log(1, UPF_T("Fich. claves- lín %d: Hay %d grupos (nulo o excede máximo)\n"), line, static_cast<int>(count));
      return 2;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const int at = static_cast<int>(i + 1);
      if (!digits(list, 2 * i, 2)) {
        upf_log(1, UPF_T("Error sintaxis fichero claves: línea %d, grupo %d\n"), line, at);
        return 2;
      }
      const int codigo = num(list, 2 * i, 2);
      const int idx = byCode[codigo];
      if (idx < 0) {
        upf_log(1, UPF_T("Fich. claves línea %d, grupo %d='%d': no definido en fichero grupos\n"), line, at, codigo);
        return 2;
      }
      k.grupos.push_back(idx);
    }
    if (!out.empty() && out.back().compacta >= k.compacta) {
      upf_log(1, UPF_T("Clave fuera de orden en línea %d de fichero de claves\n"), line);
      return 2;
    }
    out.push_back(std::move(k));
  }
  return 0;
}

int loadConcepts(const std::vector<std::string> &lines, std::vector<concepto> &out) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string &l = lines[n];
    const int line = static_cast<int>(n + 1);
    const std::size_t bang = l.find('!');
    if (bang != 13) {
      upf_log(1, UPF_T("Longitud incorrecta clave en línea %d de fichero de conceptos\n"), line);
      return 2;
    }
    if (!digits(l, 4, 9)) {
      upf_log(1, UPF_T("Clave no numérica - línea %d de fichero conceptos\n"), line);
      return 2;
    }
    concepto c;
    c.clave = l.substr(4, 9);
    // The last concept's '!' may be left out.
    std::string list = l.substr(bang + 1);
    if (list.empty() || list.back() != '!') list += '!';
    const std::size_t count = list.size() == 1 ? 0 : entries(list.size(), 3);
    if (count == 0 || count > kMaxConceptos) {
      upf_log(5, UPF_T("Fich. conceptos- lín %d: Hay %d conceptos (nulo o excede máximo)\n"), line, static_cast<int>(count));
      return 2;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!digits(list, 3 * i, 2) || 3 * i + 2 >= list.size() || list[3 * i + 2] != '!') {
        upf_log(1, UPF_T("Error sintaxis fichero conceptos: línea %d, concepto %d:'%s'\n"), line, static_cast<int>(i + 1),
                list.substr(3 * i, 2).c_str());
        return 2;
      }
      const int v = num(list, 3 * i, 2);
      if (!c.cpt.empty() && c.cpt.back() >= v) {
        upf_log(1, UPF_T("Concepto fuera de orden en línea %d de fichero de conceptos\n"), line);
        return 2;
      }
      c.cpt.push_back(v);
    }
    if (!out.empty() && out.back().clave >= c.clave) {
      upf_log(1, UPF_T("Clave fuera de orden en línea %d de fichero de conceptos\n"), line);
      return 2;
    }
    out.push_back(std::move(c));
  }
  return 0;
}

// Reads a file for a loader: 0, or the loader's 1 (logged).
int readFile(const std::string &path, std::vector<std::string> &lines, const char *what, const char *physical) {
  const int rc = lee_lineas(path, lines);
  if (rc == 1) {
    upf_log(1, "No se pudo abrir el fichero de %s %s\n", what, path.c_str());
    return 1;
  }
  if (rc < 0) {
    upf_log(1, "%s", physical);
    return 1;
  }
  return 0;
}

}  // namespace

void control_reset() { ctl() = controls{}; }

int lee_lineas(const std::string &path, std::vector<std::string> &out) {
  out.clear();
  std::FILE *f = veq::upf::open_read(path.c_str());
  if (!f) return 1;
  // The whole file at once, then cut as a line reader of 510 characters
  // would: a longer line comes in pieces (and a line end right after a
  // full piece gives an empty line).
  std::string text;
  char chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -1;
  constexpr std::size_t kMax = 510;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t stop = std::min(nl == std::string::npos ? text.size() : nl, at + kMax);
    std::string line = text.substr(at, stop - at);
    at = stop;
    if (at < text.size() && text[at] == '\n' && line.size() < kMax) {
      ++at;
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.erase(nul);
    veq::upf::cut_trailing_blanks(line);
    out.push_back(std::move(line));
  }
  return 0;
}

int carga_contrapartidas(const std::vector<std::string> &grupos, const std::vector<std::string> &claves) {
  if (claves.size() < 2) {
    upf_log(1, UPF_T("El fichero de claves sólo tiene %d líneas\n"), static_cast<int>(claves.size()));
    return 1;
  }
  if (grupos.size() < 2) {
    upf_log(1, UPF_T("El fichero de grupos sólo tiene %d líneas\n"), static_cast<int>(grupos.size()));
    return 1;
  }
  std::vector<grupo> gs;
  std::vector<clave> ks;
  if (int rc = loadGroups(grupos, gs)) {
    upf_log(1, "Error en carga de fichero de grupos\n");
    return rc;
  }
  if (int rc = loadKeys(claves, gs, ks)) {
    upf_log(1, "Error en carga de fichero de claves\n");
    return rc;
  }
  ctl().grupos = std::move(gs);
  ctl().claves = std::move(ks);
  return 0;
}

int carga_conceptos(const std::vector<std::string> &lineas) {
  if (lineas.size() < 2) {
    upf_log(1, UPF_T("El fichero de conceptos sólo tiene %d líneas\n"), static_cast<int>(lineas.size()));
    return 1;
  }
  const unsigned long area = static_cast<unsigned long>(lineas.size() * kConceptoLinea);
  if (area >= kAreaMax) {
    upf_log(1, "Area de memoria de %lu - demasiado grande\n", area);
    return 3;
  }
  std::vector<concepto> cs;
  if (int rc = loadConcepts(lineas, cs)) return rc;
  ctl().conceptos = std::move(cs);
  return 0;
}

int inicializa_contrapartidas() {
  const config &c = cfg();
  upf_log(1, "Filename_claves='%s'\n", c.claves.c_str());
  upf_log(1, "Filename_grupos='%s'\n", c.grupos.c_str());
  std::vector<std::string> claves, grupos;
  int rc = readFile(c.claves, claves, "claves", UPF_T("Error físico de lectura de fichero de claves\n"));
  if (rc == 0) rc = readFile(c.grupos, grupos, "grupos", UPF_T("Error físico de lectura de fichero de grupos\n"));
  if (rc == 0) rc = carga_contrapartidas(grupos, claves);
  ctl().estadoCtp = rc;
  upf_log(4, UPF_T("Inicialización de control de contrapartidas. Resultado: %d\n"), rc);
  return rc;
}

int inicializa_conceptos() {
  const config &c = cfg();
  upf_log(4, "Filename_conceptos='%s'\n", c.conceptos.c_str());
  std::vector<std::string> lineas;
  int rc = readFile(c.conceptos, lineas, "conceptos", UPF_T("Error físico de lectura de fichero de conceptos\n"));
  if (rc == 0) rc = carga_conceptos(lineas);
  if (rc != 0) upf_log(1, "Error en carga de fichero de conceptos\n");
  ctl().estadoCpt = rc;
  upf_log(4, UPF_T("Inicialización de control de conceptos. Resultado: %d\n"), rc);
  return rc;
}

int valida_contrapartida(const std::string &key, const std::string &ctp, std::string &grupoOut) {
  const controls &c = ctl();
  if (c.estadoCtp == -1) {
    upf_log(1, "%s", UPF_T("No se había inicializado el control de contrapartidas\n"));
    return 2;
  }
  if (c.estadoCtp != 0) {
    upf_log(1, UPF_T("Inicialización de contrapartidas había sido incorrecta. Código=%d\n"), c.estadoCtp);
    return 2;
  }
  std::string v = ctp;
  while (v.size() < 3) v.insert(v.begin(), '0');
  if (v.size() != 3 || !digits(v, 0, 3)) {
    upf_log(1, UPF_T("Contrapartida '%s' no tiene formato válido\n"), v.c_str());
    return 3;
  }
  const auto it = std::lower_bound(c.claves.begin(), c.claves.end(), key,
                                   [](const clave &k, const std::string &s) { return k.compacta < s; });
  if (it == c.claves.end() || it->compacta != key) {
    upf_log(1, "Clave '%s' no definida\n", key.c_str());
    return 3;
  }
  const int wanted = num(v, 0, 3);
  for (int g : it->grupos) {
    const grupo &gr = c.grupos[static_cast<std::size_t>(g)];
    if (std::find(gr.ctp.begin(), gr.ctp.end(), wanted) != gr.ctp.end()) {
      grupoOut = veq::upf::format("%02d", gr.codigo);
      upf_log(4, UPF_T("Contrapartida %s %s en clave %s, grupo %s\n"), v.c_str(), UPF_T("válida"), key.c_str(),
              grupoOut.c_str());
      return 0;
    }
  }
  upf_log(4, UPF_T("Contrapartida %s %s en clave %s, grupo %s\n"), v.c_str(), UPF_T("no válida"), key.c_str(), "");
  return 1;
}

int valida_concepto(const std::string &key, const std::string &cpt) {
  const controls &c = ctl();
  if (c.estadoCpt == -1) {
    upf_log(1, "%s", UPF_T("No se había inicializado el control de conceptos\n"));
    return 2;
  }
  if (c.estadoCpt != 0) {
    upf_log(1, UPF_T("Inicialización de conceptos había sido incorrecto. Código=%d\n"), c.estadoCpt);
    return 2;
  }
  std::string v = cpt;
  while (v.size() < 2) v.insert(v.begin(), '0');
  if (v.size() != 2 || !digits(v, 0, 2)) {
    upf_log(1, UPF_T("Concepto '%s' no tiene formato válido\n"), v.c_str());
    return 3;
  }
  const auto it = std::lower_bound(c.conceptos.begin(), c.conceptos.end(), key,
                                   [](const concepto &k, const std::string &s) { return k.clave < s; });
  if (it == c.conceptos.end() || it->clave != key) {
    upf_log(1, "Clave '%s' no definida\n", key.c_str());
    return 3;
  }
  const bool found = std::binary_search(it->cpt.begin(), it->cpt.end(), num(v, 0, 2));
  upf_log(4, UPF_T("Concepto %s %s en clave %s\n"), v.c_str(), found ? UPF_T("válido") : UPF_T("no válido"), key.c_str());
  return found ? 0 : 1;
}

int16_t contrap(int argc, char **, int, char **) {
  upf_log(4, UPF_T("Llamada a contrap con %d parámetros\n"), argc);
  if (argc != 4) {
    upf_log(1, "%s", UPF_T("Contrap:error en número de parámetros\n"));
    return 4;
  }
  const char *k = upf_get_string(2), *ct = upf_get_string(3);
  std::string grupo;
  const int rc = valida_contrapartida(k ? k : "", ct ? ct : "", grupo);
  if (rc == 0) {
    upf_pack_buffer("retd", "grupo", grupo.c_str());
    upf_pack_buffer("retd", ("ct" + grupo).c_str(), grupo.c_str());
  }
  return static_cast<int16_t>(rc);
}

int16_t kwe_concept(int argc, char **argv, int, char **) {
  upf_log(5, UPF_T("Entramos en concept con %d parámetros\n"), argc);
  for (int i = 0; i < argc && argv; ++i)
    upf_log(5, "parv[%d])'%s'\n", i, veq::upf::is_image(argv[i]) ? "<buffer>" : argv[i]);
  if (argc != 7) {
    upf_log(1, "%s", UPF_T("Concept:error en número de parámetros\n"));
    return 4;
  }
  std::string key;
  for (int i = 2; i <= 5; ++i)
    if (const char *p = upf_get_string(i)) key += p;
  const char *cp = upf_get_string(6);
  const std::string cpt = cp ? cp : "";
  upf_log(4, "DepuraConcept('%s','%s')\n", key.c_str(), cpt.c_str());
  return static_cast<int16_t>(valida_concepto(key, cpt));
}

}  // namespace kwe

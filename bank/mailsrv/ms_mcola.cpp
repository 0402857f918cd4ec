// MAILSRV's shared name-value table (the MCOLA) and the workstations' flag
// lists: write, delete, read, lee_cortado, test, purge, and the entry
// operations that the removal of a workstation uses. Names and values are
// kept whole, whatever their length.
#include <cstdlib>

#include "ms_int.h"

namespace veq::mailsrv {

using Nodo = std::list<std::pair<std::string, std::string>>::iterator;

int CreaMNODO(const std::string &nombre, const std::string &valor) {
  try {
    mb().mcola.emplace_front(nombre, valor);
  } catch (const std::bad_alloc &) {
    upf_log(1, "CreaMNODO: no hay memoria\n");
    return 1;
  }
  return 0;
}

Nodo busca_mnodo(const std::string &nombre) {
  auto &c = mb().mcola;
  return std::find_if(c.begin(), c.end(), [&](const auto &n) { return n.first == nombre; });
}

int borra_mnodo(const std::string &nombre) {
  auto &c = mb().mcola;
  if (c.empty()) return 0;
  auto it = busca_mnodo(nombre);
  if (it == c.end()) return 1;
  c.erase(it);
  return 0;
}

int pon_mnodo(const std::string &nombre, const std::string &valor) {
  borra_mnodo(nombre);
  if (CreaMNODO(nombre, valor) != 0) {
    upf_log(1, "Error al intentar escribir: '%s=%s'\n", nombre.c_str(), valor.c_str());
    return 1;
  }
  return 0;
}

int dec_mnodo(const std::string &nombre) {
  auto it = busca_mnodo(nombre);
  if (it == mb().mcola.end()) {
    upf_log(1, "dec: No existe la variable '%s'", nombre.c_str());
    return 1;
  }
  const int32_t n = numero(it->second.c_str());
  return pon_mnodo(nombre, std::to_string(n > 0 ? n - 1 : 0));
}

void DestruyeMCOLA() {
  upf_log(1, ">DestruyeMCOLA \n");
  mb().mcola.clear();
  upf_log(1, "<DestruyeMCOLA \n");
}

int IniciaListaFlags(Puesto &p, const std::string &texto, int32_t l) {
  if (!p.flags.empty()) {
    upf_log(4, "Eliminado lista antigua...\n");
    EliminaListaFlags(p.flags, l);
  }
  int rc = 0;
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t b = texto.find_first_not_of(" ,", i);
    if (b == std::string::npos) break;
    std::size_t e = texto.find_first_of(" ,", b);
    if (e == std::string::npos) e = texto.size();
    const std::string nombre = texto.substr(b, e - b);
    i = e;
    if (nombre.size() > 80) {
      upf_log(1, UPF_T("Nombre del flag demasiado largo: %s. Longitud máxima %d\n"), nombre.c_str(), 80);
      rc = 1;
      break;
    }
    try {
      p.flags.push_back(nombre);
    } catch (const std::bad_alloc &) {
      upf_log(1, UPF_T("%s: Error de asignación de memoria\n"), "IniciaListaFlags");
      rc = 4;
      break;
    }
    upf_log(4, UPF_T("Nuevo flag leído: %s\n"), nombre.c_str());
  }
  if (upf_trace_level >= 2) {
    upf_log(2, "Lista de flags asociados al puesto %d:\n", l);
    for (const std::string &f : p.flags) upf_log(2, "-->%s\n", f.c_str());
  }
  return rc;
}

int EliminaListaFlags(std::vector<std::string> &flags, int32_t l) {
  if (flags.empty()) {
    upf_log(4, UPF_T("Puesto %d no tenía flags asociados\n"), l);
    return 1;
  }
  upf_log(2, "***Lista de flags a borrar (puesto %d)***\n", l);
  for (const std::string &f : flags) upf_log(2, "***%s***\n", f.c_str());
  char num[16];
  std::snprintf(num, sizeof num, "%02d", l);
  for (const std::string &f : flags) {
    const std::string nombre = f + num;
    if (busca_mnodo(nombre) != mb().mcola.end()) {
      borra_mnodo(nombre);
      upf_log(5, "Borrando %s\n", nombre.c_str());
    } else {
      upf_log(5, "No encontrado %s\n", nombre.c_str());
    }
  }
  flags.clear();
  return 0;
}

}  // namespace veq::mailsrv

using namespace veq::mailsrv;

namespace {

// The prefix of a pattern (the text up to its first '*'), or none.
bool patron(const std::string &p, std::string &prefijo, bool &con_f) {
  const std::size_t star = p.find('*');
  if (star == std::string::npos) return false;
  prefijo = p.substr(0, star);
  con_f = star + 1 < p.size() && p[star + 1] == '?';
  return true;
}

bool empieza(const std::string &nombre, const std::string &prefijo) {
  return nombre.compare(0, prefijo.size(), prefijo) == 0;
}

// read and lee_cortado of a pattern: every matching entry into the buffer,
// with "f%d" = its name after it when the '*' is followed by '?'.
void lee_patron(const std::string &prefijo, bool con_f, const char *buffer) {
  int n = 0;
  for (const auto &[nombre, valor] : mb().mcola) {
    if (!empieza(nombre, prefijo)) continue;
    upf_pack_buffer(buffer, nombre.c_str(), valor.c_str());
    if (con_f) upf_pack_buffer(buffer, ("f" + std::to_string(n++)).c_str(), nombre.c_str());
  }
}

bool cumple(const std::string &valor, const std::string &cond) {
  if (cond == "nonulo") return numero(valor.c_str()) != 0;
  if (!cond.empty() && cond[0] == '!') return valor != cond.substr(1);
  return valor == cond;
}

int16_t lectura(int argc, char **argv, bool cortado) {
  const char *self = cortado ? "lee_cortado" : "mread";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  const std::string nombre = argv[2];
  const char *buffer = argv[3];
  std::string prefijo;
  bool con_f = false;
  if (patron(nombre, prefijo, con_f)) {
    lee_patron(prefijo, con_f, buffer);
    return sale(self, 0);
  }
  auto it = busca_mnodo(nombre);
  if (it == mb().mcola.end()) return sale(self, 1);
  upf_pack_buffer(buffer, it->first.c_str(), it->second.c_str());
  if (!cortado) {
    upf_pack_buffer("retd", "value", it->second.c_str());
    return sale(self, 0);
  }
  int n = 0;
  std::size_t i = 0;
  const std::string &v = it->second;
  for (;;) {
    const std::size_t e = v.find('\n', i);
    upf_pack_buffer("retd", ("l" + std::to_string(++n)).c_str(),
                    v.substr(i, e == std::string::npos ? e : e - i).c_str());
    if (e == std::string::npos) break;
    i = e + 1;
  }
  while (n < 20) upf_pack_buffer("retd", ("l" + std::to_string(++n)).c_str(), "");
  return sale(self, 0);
}

}  // namespace

extern "C" {

int16_t ms_write(int argc, char **argv, int, char **) {
  const char *self = "mwrite";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  upf_log(5, "mwrite: CAMPO: %s CONTENIDO: %s\n", argv[2], argv[3]);
  borra_mnodo(argv[2]);
  return sale(self, static_cast<int16_t>(CreaMNODO(argv[2], argv[3])));
}

int16_t ms_delete(int argc, char **argv, int, char **) {
  const char *self = "mdelete";
  entra(self);
  if (!cuenta(self, argc, 3)) return sale(self, 2);
  MS_CERROJO(self);
  upf_log(1, ">mdelete '%s' \n", argv[2]);
  const int rc = borra_mnodo(argv[2]);
  upf_log(1, "<mdelete\n");
  return sale(self, static_cast<int16_t>(rc));
}

int16_t ms_read(int argc, char **argv, int, char **) { return lectura(argc, argv, false); }
int16_t ms_lee_cortado(int argc, char **argv, int, char **) { return lectura(argc, argv, true); }

int16_t ms_test(int argc, char **argv, int, char **) {
  const char *self = "mtest";
  entra(self);
  if (!cuenta(self, argc, 7)) return sale(self, 2);
  MS_CERROJO(self);
  const std::string nombre = argv[2], cond = argv[3], contador = argv[4], op = argv[5];
  const char *buffer = argv[6];
  std::string prefijo;
  bool con_f = false;
  if (patron(nombre, prefijo, con_f)) {
    int casan = 0, fallan = 0;
    for (const auto &[n, v] : mb().mcola) {
      if (!empieza(n, prefijo)) continue;
      ++casan;
      if (cumple(v, cond)) continue;
      upf_pack_buffer(buffer, ("f" + std::to_string(++fallan)).c_str(), (n + "=" + v).c_str());
    }
    if (casan == 0) return sale(self, 3);
    if (fallan > 0) {
      upf_pack_format(buffer, "n", "%d", fallan);
      return sale(self, 1);
    }
  } else {
    auto it = busca_mnodo(nombre);
    if (it == mb().mcola.end()) {
      upf_log(1, UPF_T("test: El nombre '%s' no está en la MCOLA\n"), nombre.c_str());
      return sale(self, 3);
    }
    upf_pack_buffer(buffer, nombre.c_str(), it->second.c_str());
    if (!cumple(it->second, cond)) return sale(self, 1);
  }
  if (op == "inc" || op == "dec") {
    auto c = busca_mnodo(contador);
    if (c == mb().mcola.end()) return sale(self, 4);
    const long long v = static_cast<long long>(numero(c->second.c_str())) + (op == "inc" ? 1 : -1);
    return sale(self, static_cast<int16_t>(pon_mnodo(contador, std::to_string(v))));
  }
  return sale(self, static_cast<int16_t>(pon_mnodo(contador, op)));
}

int16_t ms_purge(int argc, char **, int, char **) {
  const char *self = "mpurge";
  entra(self);
  if (argc != 2) {
    upf_log(1, "%s", UPF_T("mpurge: se esperan 2 parámetros\n"));
    return sale(self, 2);
  }
  MS_CERROJO(self);
  upf_log(1, ">mpurge\n");
  DestruyeMCOLA();
  upf_log(1, "<mpurge\n");
  return sale(self, 0);
}

}  // extern "C"

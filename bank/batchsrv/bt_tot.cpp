// mirar_contable, sumar_importe, buscar_cdh, sumar_importe_cdh,
// sumatorio_campos and carta_3106: totals over the details of a batch
// file, read from field 1 of each record (name=value&...). A detail whose
// field 1 contains "anulado" is skipped. Amounts and codes are the longest
// decimal number at the start of a value; sums are written "%+0.2f".
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bt_int.h"
#include "upf_int.h"

namespace bts {
namespace {

// The batch file of a totals request, opened read-only: 0, 10 or 300.
int abre_lote(int argc, char **argv, int expected, const char *pre, const char *count_msg, file &f) {
  if (argc != expected) {
    upf_log(1, count_msg, pre);
    return 10;
  }
  const char *buffer = param_buffer(argc, argv, 2);
  std::string dir, fichero;
  item(buffer, "PATH_LOTES", dir);
  item(buffer, "fichero", fichero);
  if (dir.empty()) {
    upf_log(1, "%s Falta el path del fichero ' PATH_LOTES '\n", pre);
    return 10;
  }
  if (fichero.empty()) {
    upf_log(1, "%s Falta el Fichero ' fichero ' \n", pre);
    return 10;
  }
  f.reset(abre(dir + fichero, "rb"));
  return f ? 0 : 300;
}

// Walks the live details first..last: f(detail number, field 1) returns
// true to stop. 0, or the code of the failed read (logged with msg).
template <typename F>
int recorre(std::FILE *file, int first, int last, const char *msg, F f) {
  std::vector<char> area(kLoteReg);
  for (int i = first; i <= last; ++i) {
    if (int rc = OpFilLote(file, area.data(), 0, 1, i)) {
      upf_log(1, msg, i);
      return rc;
    }
    if (std::strstr(area.data(), "anulado")) continue;
    if (f(i, area.data())) break;
  }
  return 0;
}

int detalles(std::FILE *f) {
  std::vector<char> area(kLoteReg);
  return OpFilLote(f, area.data(), 2, 0, 0);
}

bool codigo(const char *campo, const char *name, int &out) {
  std::string v;
  if (!valor_campo(campo, name, v)) return false;
  out = entero(v);
  return true;
}

bool cantidad(const char *campo, const char *name, double &out) {
  std::string v;
  if (!valor_campo(campo, name, v)) return false;
  out = importe(v);
  return true;
}

std::string suma(double v) { return veq::upf::format("%+0.2f", v); }

}  // namespace

bool valor_campo(const char *campo, const std::string &name, std::string &out) {
  const std::string key = name + "=";
  const std::size_t len = std::strlen(campo);
  for (std::size_t at = 0; at + key.size() <= len;) {
    if (std::strncmp(campo + at, key.c_str(), key.size()) == 0) {
      const char *v = campo + at + key.size();
      const char *end = std::strchr(v, '&');
      if (!end) return false;
      out.assign(v, end);
      return true;
    }
    const char *amp = std::strchr(campo + at, '&');
    if (!amp) break;
    at = static_cast<std::size_t>(amp - campo) + 1;
  }
  return false;
}

double importe(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exp = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > exp) end = j;
  }
  return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

int16_t mirar_contable(int argc, char **argv, int, char **) {
  const char *pre = "Mirar Contable: ";
  file f;
  if (int rc = abre_lote(argc, argv, 3, pre, "%s Falta el buffer LOTES\n", f)) return static_cast<int16_t>(rc);
  bool found = false;
  const int rc = recorre(f.get(), 1, detalles(f.get()), "Mirar_Contable: error al leer registro %d buscando detalle\n",
                         [&](int, const char *c) {
                           int ccc = 0;
                           found = codigo(c, "ccc", ccc) && (ccc == 55 || ccc == 57 || ccc == 58);
                           return found;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  if (!found) return 11;
  upf_log(4, "Mirar_contable: Cuenta Contable encontrada\n");
  return 0;
}

int16_t sumar_importe(int argc, char **argv, int, char **) {
  const char *pre = "Sumar Importe: ";
  file f;
  if (int rc = abre_lote(argc, argv, 3, pre, "%s Falta el buffer LOTES\n", f)) return static_cast<int16_t>(rc);
  std::vector<char> area(kLoteReg);
  if (int rc = OpFilLote(f.get(), area.data(), 0, 0, 0)) {
    upf_log(1, "Sumar_Importe: error al leer cabecera\n");
    return static_cast<int16_t>(rc);
  }
  double cab = 0;
  cantidad(area.data(), "ipc", cab);
  const int n = detalles(f.get());
  double total = 0;
  const int rc = recorre(f.get(), 1, n, "Sumar_Importe: error al leer registro %d buscando detalle\n",
                         [&](int, const char *c) {
                           double imp = 0;
                           if (cantidad(c, "imp", imp)) total += imp;
                           return false;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  upf_pack_buffer("lotes", "total_cab", suma(cab).c_str());
  upf_pack_buffer("lotes", "imp_total", suma(total).c_str());
  upf_pack_format("lotes", "det_total", "%d", n);
  return 0;
}

int16_t buscar_cdh(int argc, char **argv, int, char **) {
  const char *pre = "Buscar CDH: ";
  file f;
  if (int rc = abre_lote(argc, argv, 3, pre, "%s Falta el buffer LOTES\n", f)) return static_cast<int16_t>(rc);
  bool debe = false, otro = false;
  const int rc = recorre(f.get(), 1, detalles(f.get()), "Buscar_CDH: error al leer registro %d buscando detalle\n",
                         [&](int, const char *c) {
                           int cdh = 0;
                           if (codigo(c, "cdh", cdh)) (cdh == 1 ? debe : otro) = true;
                           return debe && otro;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  if (!debe) return 12;
  return otro ? 0 : 11;
}

int16_t sumar_importe_cdh(int argc, char **argv, int, char **) {
  const char *pre = "Sumar Importe CDH: ";
  file f;
  if (int rc = abre_lote(argc, argv, 3, pre, "%s Falta el buffer LOTES\n", f)) return static_cast<int16_t>(rc);
  double debe = 0, haber = 0;
  const int rc = recorre(f.get(), 1, detalles(f.get()),
                         "Sumar_importe_cdh: error al leer registro %d buscando detalle\n", [&](int, const char *c) {
                           int cdh = 0;
                           double imp = 0;
                           if (codigo(c, "cdh", cdh) && cantidad(c, "imp", imp)) (cdh == 1 ? debe : haber) += imp;
                           return false;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  upf_pack_buffer("lotes", "imp_total", suma(debe).c_str());
  upf_pack_buffer("lotes", "imp_total1", suma(haber).c_str());
  return 0;
}

int16_t sumatorio_campos(int argc, char **argv, int, char **) {
  const char *pre = "Sumar Campos 3160 y 4106: ";
  file f;
  if (int rc = abre_lote(argc, argv, 3, pre, "%s Falta el buffer LOTES\n", f)) return static_cast<int16_t>(rc);
  double imp_s = 0, lqd_s = 0, tpb = 0, tob = 0, min_s = 0, com_s = 0;
  struct grupo {
    int code = -1;
    double sum = 0;
  } grupos[5];
  const int rc = recorre(f.get(), 1, detalles(f.get()),
                         "Sumatorio_campos: error al leer registro %d buscando detalle\n", [&](int i, const char *c) {
                           double imp = 0, lqd = 0, min = 0, com = 0;
                           int tst = 0, xretx = 0;
                           // A detail without every item (padding among
                           // them) adds nothing and joins no group.
                           if (!cantidad(c, "imp", imp) || !cantidad(c, "lqd", lqd) || !cantidad(c, "min", min) ||
                               !cantidad(c, "com", com) || !codigo(c, "tst", tst) || !codigo(c, "xretx", xretx)) {
                             upf_log(4, "%s detalle %d sin todos los campos\n", pre, i);
                             return false;
                           }
                           imp_s += imp;
                           lqd_s += lqd;
                           min_s += min;
                           com_s += com;
                           (tst == 0 || tst == 1 || tst == 2 || tst == 3 || tst == 7 ? tpb : tob) += imp;
                           for (grupo &g : grupos) {
                             if (g.code == -1 || g.code == xretx) {
                               g.code = xretx;
                               g.sum += imp;
                               break;
                             }
                           }
                           return false;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  const std::pair<const char *, double> sums[] = {{"imp", imp_s}, {"lqd", lqd_s}, {"tpb", tpb},
                                                  {"tob", tob},   {"min", min_s}, {"com", com_s}};
  for (const auto &[name, v] : sums) upf_pack_buffer("sect", name, suma(v).c_str());
  for (int k = 0; k < 5; ++k) {
    upf_pack_buffer("sect", ("dr" + std::to_string(k + 1)).c_str(), suma(grupos[k].sum).c_str());
    upf_pack_format("sect", ("ret" + std::to_string(k + 1)).c_str(), "%+d", grupos[k].code);
  }
  return 0;
}

int16_t carta_3106(int argc, char **argv, int, char **) {
  const char *pre = "Carta de gastos para 3160 y 4106: ";
  file f;
  if (int rc = abre_lote(argc, argv, 5, pre, "%s Faltan parametros LOTES\n", f)) return static_cast<int16_t>(rc);
  const int ini = entero(param_text(argc, argv, 3)), fin = entero(param_text(argc, argv, 4));
  upf_log(4, "inicio'#ini'=%d\n", ini);
  upf_log(4, "fin'#fin'=%d\n", fin);
  const int n = detalles(f.get());
  const int last = fin < n ? fin : n;
  int k = 0;
  const int rc = recorre(f.get(), ini < 1 ? 1 : ini, last, "carta_3106: error al leer registro %d buscando detalle\n",
                         [&](int i, const char *c) {
                           double imp = 0, min = 0, com = 0, por = 0;
                           if (!cantidad(c, "imp", imp) || !cantidad(c, "min", min) || !cantidad(c, "com", com) ||
                               !cantidad(c, "por", por)) {
                             upf_log(4, "%s detalle %d sin todos los campos\n", pre, i);
                             return false;
                           }
                           const std::string s = std::to_string(k);
                           upf_pack_buffer("sect", ("imp" + s).c_str(), suma(imp).c_str());
                           upf_pack_buffer("sect", ("correo" + s).c_str(), suma(min).c_str());
                           upf_pack_buffer("sect", ("com" + s).c_str(), suma(com).c_str());
                           upf_pack_buffer("sect", ("por" + s).c_str(), suma(por).c_str());
                           ++k;
                           return false;
                         });
  if (rc != 0) return static_cast<int16_t>(rc);
  return fin < n ? 11 : 0;
}

}  // namespace bts

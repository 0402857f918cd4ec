// act_lote, lee_lote, anula_detalle and busca_en_detalles: the records of
// one batch file (layout in veq/upf_pto.h). Field 1 holds the fields of
// the header or detail in text form, field 2 a second text of the
// dialogue, field 3 the fill list. A detail is empty when field 1 is
// "vacio" (padding), cancelled when it is "anulado", live otherwise.
// Paths are PATH_LOTES and fichero joined as given, of any length.
#include <cstring>
#include <vector>

#include "bt_int.h"

namespace bts {
namespace {

// The request of a batch file service: the buffer, its path items checked
// in order, with the service's messages; 0 or 10.
struct lote_peticion {
  const char *buffer = nullptr;
  std::string dir, fichero;
  std::string ruta() const { return dir + fichero; }
};

int abre_peticion(int argc, char **argv, int expected, const char *pre, lote_peticion &p) {
  if (argc != expected) {
    upf_log(1, "%s Falta el buffer LOTES\n", pre);
    return 10;
  }
  p.buffer = param_buffer(argc, argv, 2);
  item(p.buffer, "PATH_LOTES", p.dir);
  item(p.buffer, "fichero", p.fichero);
  upf_log(4, "%s PATH_LOTES='%s' fichero='%s'\n", pre, p.dir.c_str(), p.fichero.c_str());
  if (p.dir.empty()) {
    upf_log(1, "%s Falta el path del fichero ' PATH_LOTES '\n", pre);
    return 10;
  }
  if (p.fichero.empty()) {
    upf_log(1, "%s Falta el Fichero ' fichero ' \n", pre);
    return 10;
  }
  return 0;
}

bool vacio(const char *campo) { return std::strcmp(campo, "vacio") == 0; }
bool anulado(const char *campo) { return std::strcmp(campo, "anulado") == 0; }
bool vivo(const char *campo) { return !vacio(campo) && !anulado(campo); }

// Counts the live details 1..n: 0, or the code of the failed read.
int cuenta_vivos(std::FILE *f, std::vector<char> &area, int n, int &vivos) {
  vivos = 0;
  for (int i = 1; i <= n; ++i) {
    if (int rc = OpFilLote(f, area.data(), 0, 1, i)) {
      upf_log(1, "LeeLote: error al leer registro %d buscando detalle\n", i);
      return rc;
    }
    if (vivo(area.data())) ++vivos;
  }
  return 0;
}

}  // namespace

int16_t act_lote(int argc, char **argv, int, char **) {
  const char *pre = "Actualiza Lote: ";
  lote_peticion p;
  if (int rc = abre_peticion(argc, argv, 3, pre, p)) return static_cast<int16_t>(rc);
  std::string num, campos, buffercon, fillst;
  item(p.buffer, "num_det", num);
  const bool hay_campos = item(p.buffer, "CAMPOS", campos) == 0;
  const bool hay_con = item(p.buffer, "buffercon", buffercon) == 0;
  item(p.buffer, "fillst", fillst);
  const int n = entero(num);
  upf_log(4, "%s num_det=%d CAMPOS='%s'\n", pre, n, campos.c_str());
  // A text longer than its field would be cut: nothing is written (and no
  // file created) rather than a record that lost its end.
  for (const std::string *t : {&campos, &buffercon, &fillst}) {
    if (t->size() > static_cast<std::size_t>(kLoteCampo - 1)) {
      upf_log(1, "%s texto de %u caracteres: no cabe en el registro (%d)\n", pre, static_cast<unsigned>(t->size()),
              static_cast<int>(kLoteCampo - 1));
      return 301;
    }
  }
  file f(abre(p.ruta(), "rb+"));
  if (!f) {
    upf_log(4, "inicializo el fichero\n");
    f.reset(abre(p.ruta(), "wb+"));
    if (!f) return 300;
  }
  if (!hay_campos) {
    upf_log(1, "%s Falta la variable CAMPOS\n", pre);
    return 10;
  }
  if (!hay_con) {
    upf_log(1, "%s Falta la variable buffercon\n", pre);
    return 10;
  }
  std::vector<char> area(kLoteReg, '\0');
  std::memcpy(area.data(), campos.data(), campos.size());
  std::memcpy(area.data() + kLoteCampo, buffercon.data(), buffercon.size());
  std::memcpy(area.data() + 2 * kLoteCampo, fillst.data(), fillst.size());
  const int rc = n == 0 ? OpFilLote(f.get(), area.data(), 1, 0, 0) : OpFilLote(f.get(), area.data(), 1, 1, n);
  if (rc != 0) {
    upf_log(1, "Error en actualización registro %d\n", n);
    return static_cast<int16_t>(rc);
  }
  if (std::fclose(f.release()) != 0) return 301;
  return 0;
}

int16_t lee_lote(int argc, char **argv, int, char **) {
  const char *pre = "Lee Lote: ";
  lote_peticion p;
  if (int rc = abre_peticion(argc, argv, 3, pre, p)) return static_cast<int16_t>(rc);
  std::string num, modo, anular;
  item(p.buffer, "num_det", num);
  item(p.buffer, "modolote", modo);
  item(p.buffer, "anular", anular);
  upf_log(4, "%s num_det='%s' modolote='%s' anular='%s'\n", pre, num.c_str(), modo.c_str(), anular.c_str());
  file f(abre(p.ruta(), "rb"));
  if (!f) return 300;
  std::vector<char> area(kLoteReg);
  const int count = OpFilLote(f.get(), area.data(), 2, 0, 0);
  if (num == "cab") {
    if (int rc = OpFilLote(f.get(), area.data(), 0, 0, 0)) return static_cast<int16_t>(rc);
    upf_pack_buffer("lotes", "LOTE_TOT", area.data());
    upf_pack_buffer("lotes", "buffercon", area.data() + kLoteCampo);
    upf_pack_buffer("lotes", "fillst", area.data() + 2 * kLoteCampo);
    if (count == 0) return 11;
    int vivos = 0;
    if (int rc = cuenta_vivos(f.get(), area, count, vivos)) return static_cast<int16_t>(rc);
    upf_pack_format("lotes", "det_quedan", "%2d", vivos);
    return 0;
  }
  if (num == "ult") {
    // Without details there is nothing to walk: the next detail is 1.
    int i = count;
    for (; i >= 1; --i) {
      if (int rc = OpFilLote(f.get(), area.data(), 0, 1, i)) {
        upf_log(1, UPF_T("LeeLote: error al leer registro %d buscando último\n"), i);
        return static_cast<int16_t>(rc);
      }
      if (vivo(area.data())) break;
    }
    upf_pack_format("dial", "num_det", "%2d", count + 1);
    if (i < 1) {
      upf_log(4, "%s", UPF_T("LeeLote último: no se encontró último \n"));
      return 11;
    }
    upf_pack_buffer("lotes", "LOTE_TOT", area.data());
    return 0;
  }
  const int n = entero(num);
  if (n > count) return 11;
  // Detail numbers start at 1; a number below starts the walk there.
  for (int i = n < 1 ? 1 : n; i <= count; ++i) {
    if (int rc = OpFilLote(f.get(), area.data(), 0, 1, i)) {
      upf_log(1, "LeeLote: error al leer registro %d buscando detalle\n", i);
      return static_cast<int16_t>(rc);
    }
    const bool correccion = i == n && !vivo(area.data()) && modo == "CORREGIR" && anular != "si";
    if (correccion || vivo(area.data())) {
      upf_pack_buffer("lotes", "LOTE_TOT", area.data());
      return correccion ? 12 : 0;
    }
  }
  upf_pack_buffer("lotes", "modolote", "ENTRAR");
  upf_pack_format("dial", "num_det", "%d", count + 1);
  return 11;
}

int16_t anula_detalle(int argc, char **argv, int, char **) {
  const char *pre = "Anula Detalle: ";
  lote_peticion p;
  if (int rc = abre_peticion(argc, argv, 3, pre, p)) return static_cast<int16_t>(rc);
  std::string num;
  item(p.buffer, "num_det", num);
  const int n = entero(num);
  upf_log(4, "%s num_det=%d\n", pre, n);
  std::vector<char> area(kLoteReg, '\0');
  for (int k = 0; k < 3; ++k) std::memcpy(area.data() + k * kLoteCampo, "anulado", 7);
  file f(abre(p.ruta(), "rb+"));
  if (!f) return 300;
  if (int rc = OpFilLote(f.get(), area.data(), 1, 1, n)) return static_cast<int16_t>(rc);
  const int count = OpFilLote(f.get(), area.data(), 2, 0, 0);
  if (count == 0) return 11;
  int vivos = 0;
  if (int rc = cuenta_vivos(f.get(), area, count, vivos)) return static_cast<int16_t>(rc);
  upf_pack_format("lotes", "det_quedan", "%2d", vivos);
  return 0;
}

int16_t busca_en_detalles(int argc, char **argv, int, char **) {
  const char *pre = "busca_en_detalles: ";
  lote_peticion p;
  if (int rc = abre_peticion(argc, argv, 3, pre, p)) return static_cast<int16_t>(rc);
  std::string cadena;
  item(p.buffer, "cadena_buscar", cadena);
  if (cadena.empty()) {
    upf_log(1, "%s Falta el campo 'cadena_buscar' \n", pre);
    return 10;
  }
  file f(abre(p.ruta(), "rb"));
  if (!f) return 300;
  std::vector<char> area(kLoteReg);
  const int count = OpFilLote(f.get(), area.data(), 2, 0, 0);
  int k = 0;
  for (int i = 1; i <= count; ++i) {
    if (int rc = OpFilLote(f.get(), area.data(), 0, 1, i)) {
      upf_log(1, "%s error al leer registro %d buscando detalle\n", pre, i);
      return static_cast<int16_t>(rc);
    }
    if (std::strstr(area.data(), "anulado")) continue;
    if (std::strstr(area.data(), cadena.c_str())) {
      ++k;
      upf_pack_format("retd", ("oc_" + std::to_string(k)).c_str(), "%d", i);
    }
  }
  upf_pack_format("retd", "no_ocur", "%d", k);
  return 0;
}

}  // namespace bts

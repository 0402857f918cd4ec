// grabar_transaccion and leer_transaccion: the text segments of a host
// transaction kept on disk and given back as numbered items.
//
// Transaction file: blocks of 1,025 bytes, one per segment in the order
// written, each the segment's text (at most 1,024 characters) and zero
// bytes. A batch file (veq/upf_pto.h) gives its live records instead: field
// 2 the segment, field 3 its fill list. Items "bufftrn<n>" and "fillst<n>"
// go into the result buffer "tmp", their number as "num_seg" into
// "sna_buf". Paths are opened as given, of any length.
#include <cstring>
#include <memory>
#include <vector>

#include "kw_int.h"
#include "upf_int.h"
#include "veq/upf_pto.h"

namespace kwe {
namespace {

constexpr std::size_t kBloque = 1025;
constexpr int kMaxBloques = 50;

struct closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using file = std::unique_ptr<std::FILE, closer>;

std::string trnText(int i) {
  const char *s = upf_get_string(i);
  return s ? s : "";
}

// Reads the live records of one batch file, numbering on from k: 0, or
// the code of the failed open (301) or record operation.
int readBatch(const std::string &path, const std::string &transa, int &k) {
  upf_log(2, "Leer_transaccion_lote: fichero '%s', transa '%s'\n", path.c_str(), transa.c_str());
  file f(veq::upf::open_read(path.c_str()));
  if (!f) {
    upf_log(1, "Leer_transaccion_lote: no se pudo abrir '%s'\n", path.c_str());
    return 301;
  }
  std::vector<char> area(kLoteReg);
  const int n = OpFilLote(f.get(), area.data(), 2, 0, 0);
  upf_log(3, "Hay que leer %d detalles\n", n);
  const bool segments = transa.size() < 2 || transa.substr(1) != "106";
  const bool lists = transa != "xxxx";
  for (int r = 0; r <= n; ++r) {
    if (int rc = OpFilLote(f.get(), area.data(), 0, r == 0 ? 0 : 1, r)) {
      upf_log(1, "Leer_transaccion_lote: error al leer registro %d buscando detalle\n", r);
      return rc;
    }
    const char *state = area.data();
    upf_log(4, "Leer_transaccion_lote: registro %d estado '%s'\n", r, state);
    if (std::strcmp(state, "vacio") == 0 || std::strcmp(state, "anulado") == 0) continue;
    ++k;
    if (segments) upf_pack_buffer("tmp", ("bufftrn" + std::to_string(k)).c_str(), area.data() + kLoteCampo);
    if (lists) upf_pack_buffer("tmp", ("fillst" + std::to_string(k)).c_str(), area.data() + 2 * kLoteCampo);
  }
  return 0;
}

}  // namespace

int16_t grabar_transaccion(int argc, char **, int, char **) {
  if (argc != 5) return 100;
  const std::string segment = trnText(2), number = trnText(3), path = trnText(4);
  const char *pre = "Grabo Transaccion: ";
  upf_log(2, "---------- Grabo Transaccion ---------\n");
  upf_log(2, "%s SEGEM=>%s\n", pre, number.c_str());
  upf_log(2, "%s BUFFER=>%s\n", pre, segment.c_str());
  upf_log(2, "%s TRANSACCION.BUFFER=>%s\n", pre, segment.c_str());
  upf_log(2, "%s FICHERO=>%s\n", pre, path.c_str());
  // A segment that does not fit its block is not written at all.
  if (segment.size() > kBloque - 1) {
    upf_log(1, "%s segmento de %u caracteres: no cabe en un bloque\n", pre, static_cast<unsigned>(segment.size()));
    return 301;
  }
  const bool create = std::atol(number.c_str()) == 0;
  const char *mode = create ? "wb" : "ab";
  upf_log(2, "%s MODO=>%s\n", pre, mode);
  std::vector<char> block(kBloque, '\0');
  std::memcpy(block.data(), segment.data(), segment.size());
  file f(std::fopen(veq::upf::map_path(path).c_str(), mode));
  if (!f) return 300;
  if (std::fwrite(block.data(), kBloque, 1, f.get()) != 1) return 301;
  if (std::fclose(f.release()) != 0) return 301;
  return 0;
}

int16_t leer_transaccion(int argc, char **, int, char **) {
  if (argc != 5) return 100;
  const std::string path = trnText(2);
  const long source = std::atol(trnText(3).c_str());
  if (source >= 0 && source <= 3) {
    file f(veq::upf::open_read(path.c_str()));
    if (!f) return 300;
    std::vector<char> block(kBloque);
    int n = 0;
    while (n < kMaxBloques) {
      const std::size_t got = std::fread(block.data(), 1, kBloque, f.get());
      if (got == 0 && std::feof(f.get())) break;
      if (got != kBloque) {
        upf_log(1, "Leer_transaccion: error al leer bloque %d de '%s'\n", n + 1, path.c_str());
        return 302;
      }
      ++n;
      upf_pack_buffer("tmp", ("bufftrn" + std::to_string(n)).c_str(), std::string(block.data(), strnlen(block.data(), kBloque)).c_str());
    }
    upf_pack_format("sna_buf", "num_seg", "%d", n);
    return 0;
  }
  const char *request = upf_get_buffer(4);
  std::string dir, name, transa;
  upf_unpack_item(request, "PATH_LOTES", dir);
  upf_unpack_item(request, "fichero", name);
  upf_unpack_item(request, "transa", transa);
  upf_log(2, "Leer_transaccion_lote: PATH_LOTES='%s' fichero='%s' transa='%s'\n", dir.c_str(), name.c_str(),
          transa.c_str());
  int k = 0;
  if (int rc = readBatch(dir + name, transa, k)) return static_cast<int16_t>(rc);
  if (transa.size() >= 2 && transa.substr(1) == "106") {
    std::string second = name;
    if (!second.empty()) second[0] = 'D';
    if (int rc = readBatch(dir + second, "xxxx", k)) return static_cast<int16_t>(rc);
  }
  upf_pack_format("sna_buf", "num_seg", "%d", k);
  return 0;
}

}  // namespace kwe

// actualiza_puesto and leer_mi_puesto: the workstation record (format in
// veq/upf_pto.h) written from a dialogue's buffer and given back to it.
// The server keeps the last record read or written; a record that cannot
// be written leaves both the file and the kept record as they were.
#include "kw_int.h"
#include "veq/upf_pto.h"

namespace kwe {
namespace {

upf_puesto &mine() {
  static upf_puesto p;
  return p;
}

unsigned number(const std::string &s) {
  unsigned long v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') break;
    v = v * 10 + static_cast<unsigned long>(ch - '0');
    if (v > 0xFFFFFFFFul) v = 0xFFFFFFFFul;  // past every counter's digits: refused when written
  }
  return static_cast<unsigned>(v);
}

}  // namespace

void puesto_reset() { mine() = upf_puesto{}; }

int16_t actualiza_puesto(int, char **, int, char **) {
  const char *buffer = upf_get_buffer(2);
  const char *names[] = {"bco", "nomofi", "ofi", "pto", "mvto", "fmv", "lot", "ntrn", "ntrnp", "contro", "region", "timer"};
  std::string v[12];
  for (int i = 0; i < 12; ++i) upf_unpack_item(buffer, names[i], v[i]);
  const char *pre = "Actualiza puesto: ";
  upf_log(2, "%s BCO==>%s\n", pre, v[0].c_str());
  upf_log(2, "%s NOMOFIO==>%s\n", pre, v[1].c_str());
  upf_log(2, "%s OFI==>%s\n", pre, v[2].c_str());
  upf_log(2, "%s PTO==>%s\n", pre, v[3].c_str());
  upf_log(2, "%s MVTO==>%s\n", pre, v[4].c_str());
  upf_log(2, "%s FMV==>%s\n", pre, v[5].c_str());
  upf_log(2, UPF_T("%s Nº-LOTE=>%s\n"), pre, v[6].c_str());
  upf_log(2, UPF_T("%s Nº-TRN=>%s\n"), pre, v[7].c_str());
  upf_log(2, UPF_T("%s Nº-TRN PENDIENTE=>%s\n"), pre, v[8].c_str());
  upf_log(2, "%s CONTRO==>%s\n", pre, v[9].c_str());
  upf_log(2, "%s REGION==>%s\n", pre, v[10].c_str());
  upf_log(2, "%s TIMER==>%s\n", pre, v[11].c_str());
  upf_puesto p = mine();
  p.bco = v[0];
  p.nomofi = v[1];
  p.ofi = v[2];
  if (v[3].empty()) upf_log(1, "NO SE PASO EL PUESTO\n");
  else p.pto = v[3];
  p.mvto = v[4];
  p.fmv = v[5];
  p.lot = number(v[6]);
  p.ntrn = number(v[7]);
  p.ntrnp = number(v[8]);
  p.contro = number(v[9]);
  p.region = v[10].empty() ? '\0' : v[10][0];
  p.timer = v[11];
  if (graba_fichero_puesto(p) != 0) return 304;
  mine() = p;
  return 0;
}

int16_t leer_mi_puesto(int, char **, int, char **) {
  upf_puesto &p = mine();
  if (int rc = lee_fichero_puesto(p)) return static_cast<int16_t>(rc);
  const char *b = "filpto";
  upf_pack_buffer(b, "timer", p.timer.c_str());
  upf_pack_buffer(b, "bco", p.bco.c_str());
  upf_pack_buffer(b, "ofi", p.ofi.c_str());
  upf_pack_buffer(b, "pto", p.pto.c_str());
  upf_pack_buffer(b, "nomofi", p.nomofi.c_str());
  upf_pack_buffer(b, "mvto", p.mvto.c_str());
  upf_pack_buffer(b, "fmv", p.fmv.c_str());
  upf_pack_buffer(b, "region", std::string(1, p.region).c_str());
  upf_pack_format(b, "contro", "%d", static_cast<int>(p.contro));
  upf_pack_format(b, "ntrn", "%d", static_cast<int>(p.ntrn));
  upf_pack_format(b, "lot", "%d", static_cast<int>(p.lot));
  upf_pack_format(b, "ntrnp", "%d", static_cast<int>(p.ntrnp));
  return 0;
}

}  // namespace kwe

// Taking notes out of the cassettes (RclDescarga, RclDescargaTotal),
// switching cassettes and values on and off, giving an empty cassette a new
// denomination, and the reads of levels, cassettes and accounting totals.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "nd_int.h"

namespace notedsp {

namespace {

void cass_record(void *out, int n, const nd_cass &c) {
  uint8_t *r = static_cast<uint8_t *>(out) + NDP_CASS * n;
  std::memset(r, 0, NDP_CASS);
  std::memcpy(r, c.code.c_str(), std::min<std::size_t>(c.code.size(), 5));
  nd_p16(r + 6, c.count);
  r[8] = static_cast<uint8_t>(c.enabled);
  r[9] = static_cast<uint8_t>(c.letter);
  nd_p32(r + 12, c.value);
  nd_log("Billete: %s, Numero Billetes: %d, Activo: %c, Rodillo: %c, Valor Billete: %d", c.code.c_str(), c.count,
         c.enabled ? c.enabled : ' ', c.letter ? c.letter : ' ', c.value);
}

// Notes in the reject bin or the output mouth stop an unload (session closed).
bool unload_blocked(const char *tag) {
  if (nd_notes_in_reject()) {
    nd_close();
    nd_log("%s Billetes en boca de Rechazos", tag);
    return true;
  }
  if (nd_notes_in_mouth()) {
    nd_close();
    nd_log("%s Billetes en el lado de dispensaci\xA2n", tag);
    return true;
  }
  return false;
}

void show_unloaded(const void *positions) {
  nd_log("BILLETES DESCARGADOS ....................");
  for (int i = 0; i < 6; ++i) nd_log("<%d> : %d de %d", i + 1, nd_pos_count(positions, i), nd_pos_value(positions, i));
}

// The denomination code of a text "<value><variant>"; empty when none.
std::string denomination(const char *text, int32_t &value, char &variant) {
  const std::size_t n = std::strlen(text);
  if (n < 2 || n > 12) return {};
  variant = text[n - 1];
  value = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return {};
    value = value * 10 + (text[i] - '0');
  }
  static const struct {
    int32_t v;
    const char *head;
  } kHeads[] = {{5, "EUC"},    {10, "EUD"},   {20, "EUE"},   {50, "EUG"},   {100, "EUH"},   {200, "EUI"},
                {500, "EUJ"},  {1000, "ESK"}, {2000, "ESL"}, {5000, "ESM"}, {10000, "ESN"}};
  for (const auto &h : kHeads)
    if (h.v == value) return std::string(h.head) + variant;
  return {};
}

// One side of RclActivarRodillo / RclActivarValor: the treated code or 0,
// or the session start's code in `start`.
template <typename F>
int16_t both_sides(const char *tag, const char *call, const char *close_line, F &&fn, int16_t &start) {
  int16_t result = 0;
  for (char side : {'L', 'R'}) {
    start = nd_session(tag, side);
    if (start != 0) return 0;
    const int16_t rc = fn();
    result = rc != 0 ? nd_treat(call, rc) : 0;
    const int16_t c = nd_close();
    if (c != 0) nd_log(close_line, c);
  }
  return result;
}

}  // namespace

}  // namespace notedsp

using namespace notedsp;

namespace notedsp {

int16_t RclDescarga(int32_t handle, char side, const void *request, void *result_rec) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  uint8_t scratch[6 * NDP_POS] = {};
  void *out = result_rec ? result_rec : scratch;
  std::memset(out, 0, 6 * NDP_POS);
  uint8_t req[6 * NDP_POS] = {};
  if (request) std::memcpy(req, request, sizeof req);
  nd_log("<RclDescarga> Inicio -> Handle: %d, Lado: %c, N1: %d, N2: %d, N3: %d, N4: %d, N5: %d, N6: %d", handle, side,
         nd_pos_count(req, 0), nd_pos_count(req, 1), nd_pos_count(req, 2), nd_pos_count(req, 3),
         nd_pos_count(req, 4), nd_pos_count(req, 5));
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  s.last_side = mapped;
  const int16_t start = nd_session("<RclDescarga>", mapped);
  if (start != 0) return start;
  if (nd_closures() != 0) {
    nd_close();
    return 103;
  }
  if (unload_blocked("<RclDescarga>")) return 103;
  const nd_driver &d = nd_drv();
  uint8_t before[8 * 16] = {}, after[8 * 16] = {};
  int16_t rc = d.cassettes_status(before);
  if (rc != 0) {
    nd_close();
    return nd_treat("<RclDescarga> CX80GetCassettesStatus", rc);
  }
  uint8_t list[8 * 12] = {}, got[8 * 12] = {};
  for (int i = 0; i < 6; ++i) nd_note_put(list, i, nd_pos_value(req, i), nd_pos_count(req, i));
  int16_t result = 0;
  rc = d.unload(list, got);
  if (rc != 0) {
    nd_treat("<RclDescarga> CX80Unload", rc);
    result = rc;
    if (rc == 55) {
      result = 103;
      s.error_state = 15;
    }
  }
  const int16_t ra = d.cassettes_status(after);
  if (ra == 0) {
    for (int i = 0; i < 6; ++i)
      nd_pos_put(out, i, nd_cass_at(before, i).value,
                 static_cast<int16_t>(nd_cass_at(before, i).count - nd_cass_at(after, i).count));
  } else {
    nd_log("<RclDescarga> CX80GetCassettesStatus: %d", ra);
    nd_treat("<RclDescarga> CX80GetCassettesStatus", ra);
    for (int j = 0; j < 8; ++j) nd_log("<RclDescarga> Antes[%d].Value: %d", j, nd_cass_at(before, j).value);
    for (int i = 0; i < 8; ++i) {
      const int16_t n = nd_note_count(got, i);
      if (n == 0) continue;
      for (int j = 0; j < 6; ++j) {
        const int32_t v = nd_cass_at(before, j).value;
        if (v == 0 || v != nd_note_value(got, i)) continue;
        nd_log("<RclDescarga> ENTRA i = %d; j = %d", i, j);
        nd_pos_put(out, j, v, n);
        nd_log("<RclDescarga> sDispensado[%d].Notes: %d", i, n);
        nd_log("<RclDescarga> Antes[%d].Value: %d", j, v);
        break;
      }
    }
  }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<RclDescarga> CX80Close", c);
  nd_log("<RclDescarga> Fin: %d", result);
  return result;
}

}  // namespace notedsp

extern "C" {

VEQ_API int16_t RclDescargaTotal(int32_t handle, char side, void *positions) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  nd_log("<RclDescargaTotal*> Inicio: Handle: %d, Lado: %c", handle, side);
  s.error_state = 0;
  uint8_t scratch[6 * NDP_POS] = {};
  void *out = positions ? positions : scratch;
  std::memset(out, 0, 6 * NDP_POS);
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  const int16_t start = nd_session("<RclDescargaTotal>", mapped);
  if (start != 0) return start;
  if (nd_closures() != 0) {
    nd_close();
    return 103;
  }
  if (unload_blocked("<RclDescargaTotal>")) return 103;
  const nd_driver &d = nd_drv();
  uint8_t before[8 * 16] = {};
  int16_t rc = d.cassettes_status(before);
  if (rc != 0) {
    nd_close();
    nd_log("<RclDescargaTotal> RclDescargaTotal: CX80GetCassettesStatus: %d", rc);
    return nd_treat("<RclDescargaTotal> CX80GetCassettesStatus", rc);
  }
  for (int i = 0; i < 6; ++i) nd_pos_put(out, i, nd_cass_at(before, i).value, 0);
  int16_t result = 0;
  bool ran_out = false;
  for (int p = 0; p < 8 && !ran_out; ++p) {
    for (bool last = false; !last && !ran_out;) {
      uint8_t now[8 * 16] = {}, list[8 * 12] = {}, got[8 * 12] = {};
      result = d.cassettes_status(now);
      const nd_cass c = nd_cass_at(now, p);
      int16_t batch = c.count;
      if (c.count > 100) batch = 100;
      else last = true;
      if (batch <= 0) break;
      nd_note_put(list, p, c.value, batch);
      result = d.unload(list, got);
      if (result != 0 && result != 55) {
        nd_log("<RclDescargaTotal> CX80Unload: %d", result);
        result = nd_treat("<RclDescargaTotal> CX80Unload", result);
        if (result == 103) {
          nd_total_difference(got, before, out);
          nd_close();
          nd_log("<RclDescargaTotal> Fin: %d", 103);
          return 103;
        }
      }
      nd_total_difference(got, before, out);
      show_unloaded(out);
      // A module that gave nothing more (not enough notes, 55) ends the position.
      uint8_t then[8 * 16] = {};
      if (result == 55 || (d.cassettes_status(then) == 0 && nd_cass_at(then, p).count >= c.count)) last = true;
      // The operator empties the mouth between batches.
      for (int wait = 0;; ++wait) {
        int16_t w[16] = {};
        if (d.photos(w) != 0) {
          nd_log("<RclDescargaTotal> : falla CX80PhotosInputOutput");
          std::memset(w, 0, sizeof w);
        }
        if (w[mapped == 'L' ? 6 : 7] == 0) break;
        if (wait == 24) {
          result = 103;
          s.error_state = mapped == 'L' ? 71 : 70;
          ran_out = true;
          break;
        }
        nd_log("<RclDescargaTotal> : esperando retirada de billetes");
        veq::kernel::sleep_for(std::chrono::seconds(5), nd_clock());
      }
    }
  }
  if (!ran_out) {
    for (char l = 'A'; l <= 'F'; ++l) {
      const std::string code(4, l);
      nd_log("<RclDescargaTotal> Vaciado del rodillo %s", code.c_str());
      int16_t count = 0;
      const int16_t e = d.empty_cassette(code.c_str(), &count);
      if (e != 0) nd_treat("<RclDescargaTotal> CX80EmptyCassette ESK*", e);
    }
  }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<RclDescargaTotal> CX80Close", c);
  nd_log("<RclDescargaTotal> Fin: %d", result);
  show_unloaded(out);
  return result;
}

VEQ_API int16_t RclActivarRodillo(int32_t, char letter, char state) {
  std::lock_guard lk(nd_line());
  nd_log("<RclActivarRodillo> Inicio -> Rodillo: %c, Estado: -> %c", letter, state);
  if (letter < 'A' || letter > 'F' || (state != 'N' && state != 'Y')) return 102;
  int16_t start = 0;
  const int16_t result = both_sides(
      "<RclActivarRodillo>", "<RclActivarRodillo> CX80SetCassetteStatus", "<RclActivarRodillo> CX80Close: %d",
      [&] { return nd_drv().set_cassette_status(letter, state); }, start);
  if (start != 0) return start;
  nd_log("<RclActivarRodillo> Fin: %d", result);
  return result;
}

VEQ_API int16_t RclActivarValor(int32_t, int32_t value, char state) {
  std::lock_guard lk(nd_line());
  nd_log("<RclActivarValor> Inicio -> Valor: %d, Estado: %c", value, state);
  if (state != 'N' && state != 'Y') return 102;
  int16_t start = 0;
  const int16_t result = both_sides(
      "<RclActivarValor>", "<RclActivarValor> CX80SetValueStatus", "<RclActivarValor> CX80Close: %d",
      [&] { return nd_drv().set_value_status(value, state, nd_currency(value)); }, start);
  if (start != 0) return start;
  nd_log("<RclActivarValor> Fin: %d", result);
  return result;
}

VEQ_API int16_t RclConfigRodillos(int32_t, char side, const char *text, char letter, char state) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  const char *t = text ? text : "";
  nd_log("<RclConfigRodillos> Inicio: Lado: %c,  Denominaci\xA2n: %.40s, Rodillo: %c, Estado: %c", side, t, letter,
         state);
  if (letter < 'A' || letter > 'F' || (state != 'N' && state != 'Y') || t[0] == 0) return 102;
  int32_t value = 0;
  char variant = 0;
  const std::string code = denomination(t, value, variant);
  if (code.empty()) return 102;
  nd_log("Nueva denominaci\xA2n: Valor: %d,  Tipo: %c, ID: %s", value, variant, code.c_str());
  const nd_driver &d = nd_drv();
  int16_t start = nd_session("<RclConfigRodillos>", 'L');
  if (start != 0) return start;
  if (const int16_t cl = nd_closures()) {
    nd_close();
    return cl;
  }
  uint8_t table[8 * 16] = {};
  int16_t rc = d.cassettes_status(table);
  if (rc != 0) {
    nd_close();
    return nd_treat("<RclConfigRodillos> CX80GetCassettesStatus", rc);
  }
  for (int i = 0; i < 8; ++i) {
    const nd_cass c = nd_cass_at(table, i);
    if (c.letter == letter && c.count > 0) {
      nd_close();
      s.error_state = 114;
      return 103;
    }
  }
  for (char sd : {'L', 'R'}) {
    nd_close();
    nd_log(sd == 'L' ? "Desactivando Rodillo %c para el Operador Izquierdo"
                     : "Desactivando Rodillo %c para el Operador Derecho",
           letter);
    start = nd_session("<RclConfigRodillos>", sd);
    if (start != 0) return start;
    rc = d.set_cassette_status(letter, 'N');
    if (rc != 0) {
      nd_log("<RclConfigRodillos> Error al desactivar el rodillo: %d ", rc);
      nd_close();
      return nd_treat("<RclConfigRodillos> CX80SetCassetteStatus", rc);
    }
  }
  int16_t result = 0;
  for (char sd : {'L', 'R'}) {
    nd_close();
    nd_log(sd == 'L' ? "Asignando nueva configuraci\xA2n para el Rodillo %c operador Izquierdo"
                     : "Asignando nueva configuraci\xA2n para el Rodillo %c operador Derecho",
           letter);
    start = nd_session("<RclConfigRodillos>", sd);
    if (start != 0) return start;
    rc = d.set_cassette_config(code.c_str(), letter, 'Y');
    nd_log("<RclConfigRodillos> CX80SetCassetteConfig: %d", rc);
    if (rc != 0) {
      nd_close();
      return nd_treat("<RclConfigRodillos> CX80SetCassetteConfig", rc);
    }
    result = d.set_cassette_status(letter, state);
    if (result != 0) nd_log("<RclConfigRodillos> CX80SetCassetteStatus");
  }
  nd_log("<RclConfigRodillos> Final: %d", result);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("CX80Close", c);
  return result;
}

VEQ_API int16_t RclNivelRodillos(int32_t, int16_t *l1, int16_t *l2, int16_t *l3, int16_t *l4, int16_t *l5,
                                 int16_t *l6) {
  std::lock_guard lk(nd_line());
  int16_t *levels[6] = {l1, l2, l3, l4, l5, l6};
  nd_log("<RclnivelRodillos> Inicio");
  for (int16_t *l : levels)
    if (l) *l = 0;
  const int16_t start = nd_session("<RclnivelRodillos>", 'L');
  if (start != 0) return start;
  uint8_t table[8 * 16] = {};
  const int16_t rc = nd_drv().cassette_level(table);
  if (rc != 0) {
    nd_close();
    return nd_treat("<RclnivelRodillos> CX80GetCassetteLevel", rc);
  }
  for (int i = 0; i < 6; ++i) {
    const int16_t v = nd_g16(table + 16 * i + 8);
    if (levels[i]) *levels[i] = v;
    nd_log("<RclnivelRodillos> Nivel%d: %d", i + 1, v);
  }
  nd_log("<RclnivelRodillos> Fin: %d", 0);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<RclnivelRodillos> CX80Close", c);
  return 0;
}

VEQ_API int16_t RclEstadoRodillos(int32_t number, void *cassettes6) {
  std::lock_guard lk(nd_line());
  nd_log("<RclEstadoRodillos> Inicio   %d", number);
  uint8_t scratch[6 * NDP_CASS] = {};
  void *out = cassettes6 ? cassettes6 : scratch;
  std::memset(out, 0, 6 * NDP_CASS);
  const int16_t start = nd_session("<RclEstadoRodillos>", 'L');
  if (start != 0) return start;
  if (const int16_t cl = nd_closures()) {
    nd_close();
    return cl;
  }
  uint8_t table[8 * 16] = {};
  const int16_t rc = nd_drv().cassettes_status(table);
  if (rc != 0) {
    nd_close();
    nd_log("<RclEstadoRodillos> Error en CX80GetCassettesStatus");
    return nd_treat("<RclEstadoRodillos> CX80GetCassettesStatus", rc);
  }
  for (int i = 0; i < 6; ++i) cass_record(out, i, nd_cass_at(table, i));
  nd_log("<RclEstadoRodillos> Final: %d", 0);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<RclEstadoRodillos> CX80Close", c);
  return 0;
}

VEQ_API int16_t RclEstadoValores(int32_t handle, void *cassettes6) {
  std::lock_guard lk(nd_line());
  nd_log("<RclEstadoValores> Inicio -> handle: %d", handle);
  uint8_t scratch[6 * NDP_CASS] = {};
  void *out = cassettes6 ? cassettes6 : scratch;
  std::memset(out, 0, 6 * NDP_CASS);
  const int16_t start = nd_session("<RclEstadoValores>", 'L');
  if (start != 0) return start;
  uint8_t table[24 * 16] = {};
  const int16_t rc = nd_drv().cassettes_status(table);
  if (rc != 0) {
    nd_close();
    return nd_treat("<RclEstadoValores> CX80GetCassStatusOK", rc);
  }
  for (int i = 0; i < 24; ++i) {
    const nd_cass c = nd_cass_at(table, i);
    if (c.letter >= 'A' && c.letter <= 'F') cass_record(out, c.letter - 'A', c);
  }
  nd_log("<RclEstadoValores> Fin: %d", 0);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("CX80Close", c);
  return 0;
}

VEQ_API int16_t RclEstadoContable(int32_t, void *records6) {
  std::lock_guard lk(nd_line());
  nd_log("<RclEstadoContable> Inicio");
  uint8_t scratch[6 * NDP_ACCT] = {};
  uint8_t *out = static_cast<uint8_t *>(records6 ? records6 : scratch);
  std::memset(out, 0, 6 * NDP_ACCT);
  const int16_t start = nd_session("<RclEstadoContable>", 'L');
  if (start != 0) return start;
  std::vector<uint8_t> totals(24 * 48);
  int16_t result = 0;
  const int16_t rc = nd_drv().get_totals(totals.data());
  if (rc != 0) {
    result = nd_treat("<RclEstadoContable> CX80GetTotals Error:", rc);
    std::fill(totals.begin(), totals.end(), 0);
  }
  for (int i = 0; i < 6; ++i) {
    const uint8_t *e = totals.data() + 48 * i;
    int16_t k[11];
    for (int j = 0; j < 11; ++j) k[j] = nd_g16(e + 8 + 2 * j);
    const std::string text = nd_text(e + 36, 8);
    const int32_t value = nd_g32(e + 32);
    nd_log("%s %5d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d ", text.c_str(), value, k[0], k[1], k[2], k[3], k[4],
           k[5], k[6], k[7], k[8], k[9], k[10]);
    uint8_t *r = out + NDP_ACCT * i;
    nd_p16(r + NDP_ACCT_INITIAL, k[0]);
    nd_p16(r + NDP_ACCT_LOADED, k[1] + k[2]);
    nd_p16(r + NDP_ACCT_UNLOADED, k[3] + k[4]);
    // The driver keeps each side's counter with the left one first.
    nd_p16(r + NDP_ACCT_DISP_LEFT, k[5]);
    nd_p16(r + NDP_ACCT_DISP_RIGHT, k[6]);
    nd_p16(r + NDP_ACCT_DEP_LEFT, k[7]);
    nd_p16(r + NDP_ACCT_DEP_RIGHT, k[8]);
    nd_p16(r + NDP_ACCT_HELD, k[9]);
    nd_p16(r + NDP_ACCT_FILE, k[10]);
    nd_p32(r + NDP_ACCT_VALUE, value);
    std::memcpy(r + NDP_ACCT_TEXT, text.c_str(), std::min<std::size_t>(text.size(), 7));
    nd_log("Billete: %s, Valor %d, Iniciales: %d, Cargados : %d, Descargados : %d,Dispendados Dch: %d, Dispensados "
           "Izq: %d, Depositados Dch: %d, Depositado Izq: %d, Total CX80: %d, Total Fichero: %d",
           text.c_str(), value, k[0], k[1] + k[2], k[3] + k[4], k[6], k[5], k[8], k[7], k[9], k[10]);
  }
  nd_log("<RclEstadoContable> Fin: %d", result);
  const int16_t c = nd_close();
  if (c != 0) nd_log("<RclEstadoContable> CX80Close Error: %d", c);
  return result;
}

}  // extern "C"

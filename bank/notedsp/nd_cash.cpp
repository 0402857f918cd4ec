// Taking notes in: deposits, forced deposits and loads with their cancels,
// the count of notes by denomination and the close of the accounting
// period on both sides.
#include "nd_int.h"

namespace notedsp {

namespace {

const int32_t kDenominations[11] = {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

using cash_fn = int16_t (*)(int16_t *, int16_t *, int16_t *, void *);

int16_t zero16(int16_t *p) { return p ? (*p = 0) : 0; }
int16_t get16(const int16_t *p) { return p ? *p : 0; }

int16_t cash_in(const char *tag, cash_fn fn, char side, int16_t *total, int16_t *stuck, int16_t *unrec, void *positions,
                void *denominations) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  nd_log("%s Inicio -> Lado: %c", tag, side);
  zero16(total);
  zero16(stuck);
  zero16(unrec);
  if (positions) std::memset(positions, 0, 6 * NDP_POS);
  if (denominations) std::memset(denominations, 0, 11 * NDP_POS);
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  const int16_t start = nd_session(tag, mapped);
  if (start != 0) return start;
  int16_t result = 0;
  uint8_t before[8 * 16] = {};
  const int16_t rs = nd_drv().cassettes_status(before);
  if (rs != 0) {
    if (positions) std::memset(positions, 0, 6 * NDP_POS);
    nd_treat("<Error> CX80GetCassettesStatus", rs);
  } else {
    uint8_t list[24 * 12] = {};
    int16_t t = 0, st = 0, un = 0;
    s.cash_in = true;
    const int16_t rc = fn(&t, &st, &un, list);
    if (rc != 0) {
      result = nd_treat("<Error>", rc);
      nd_log("%s Total: %d, Pegados: %d, Desconocidos: %d", tag, t, st, un);
    }
    s.cash_in = false;
    if (total) *total = t;
    if (stuck) *stuck = st;
    for (int i = 0; i < 6; ++i) {
      const int16_t n = nd_note_count(list, i);
      if (n == 0) continue;
      for (int j = 0; j < 6; ++j) {
        const int32_t v = nd_cass_at(before, j).value;
        if (v == 0 || v != nd_note_value(list, i)) continue;
        nd_log("%s ENTRA i = %d; j = %d", tag, i, j);
        if (positions) nd_pos_put(positions, j, v, n);
        nd_log("%s Deposited[%d].Notes: %d", tag, i, n);
        nd_log("%s Inicio[%d].Value: %d", tag, j, v);
        break;
      }
    }
    // Notes recognised and not stored: a negative value.
    int running = 0;
    for (int i = 0; i < 24; ++i) {
      const int32_t v = nd_note_value(list, i);
      if (v >= 0) continue;
      const int16_t n = nd_note_count(list, i);
      const int32_t pv = v == INT32_MIN ? INT32_MAX : -v;
      if (!denominations) {
        running += n;
        continue;
      }
      int slot = -1;
      for (int j = 0; j < 11 && slot < 0; ++j)
        if (nd_pos_value(denominations, j) == pv || nd_pos_value(denominations, j) == 0) slot = j;
      if (slot < 0) break;
      nd_pos_put(denominations, slot, pv, static_cast<int16_t>(nd_pos_count(denominations, slot) + n));
      running += n;
      nd_log("%s Billetes reconocidos y no guardados: Deposited[%d].Notes: %d, Deposited[%d].Value: %d", tag, slot,
             nd_pos_count(denominations, slot), slot, pv);
    }
    if (unrec) *unrec = static_cast<int16_t>(un + running);
  }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<Error> CX80Close", c);
  nd_log("%s Total: %d, Pegados: %d, Desconocidos: %d", tag, get16(total), get16(stuck), get16(unrec));
  nd_log("%s Fin: %d", tag, result);
  return result;
}

}  // namespace

int16_t nd_total_difference(const uint8_t *list, const uint8_t *before, void *positions) {
  uint8_t after[8 * 16] = {};
  const int16_t rc = nd_drv().cassettes_status(after);
  if (rc == 0) {
    for (int i = 0; i < 6; ++i)
      nd_pos_put(positions, i, nd_cass_at(after, i).value,
                 static_cast<int16_t>(nd_cass_at(before, i).count - nd_cass_at(after, i).count));
    return 0;
  }
  const int16_t result = nd_treat("<GetTotalDifference> CX80GetCassettesStatus", rc);
  for (int i = 0; i < 8; ++i) {
    const int16_t n = nd_note_count(list, i);
    if (n == 0) continue;
    for (int j = 0; j < 8; ++j) {
      const int32_t v = nd_cass_at(before, j).value;
      if (v == 0 || v != nd_note_value(list, i)) continue;
      nd_log("<GetTotalDifference 1> ENTRA i = %d; j = %d", i, j);
      if (j < 6) nd_pos_put(positions, j, v, static_cast<int16_t>(nd_pos_count(positions, j) + n));
      nd_log("<GetTotalDifference> Dispensado[%d].Notes: %d", i, n);
      nd_log("<GetTotalDifference> Status[%d].Value: %d", j, v);
      break;
    }
  }
  return result;
}

}  // namespace notedsp

using namespace notedsp;

extern "C" {

VEQ_API int16_t RclInicioAcumula(void) {
  std::lock_guard lk(nd_line());
  nd_log("<RclInicioAcumula> Inicio");
  const int16_t start = nd_session("<RclInicioAcumula>", 'L');
  if (start != 0) return start;
  int16_t result = 0;
  const int16_t rc = nd_drv().start_deposit();
  if (rc != 0) result = nd_treat("<RclInicioAcumula> CX80StartDeposit", rc);
  nd_close();
  nd_log("<RclInicioAcumula> Fin: %d", result);
  return 0;
}

VEQ_API int16_t RclDepositar(int32_t, char side, int16_t *total, int16_t *stuck, int16_t *unrecognised,
                             void *positions, void *denominations) {
  return cash_in("<RclDepositar>", nd_drv().deposit, side, total, stuck, unrecognised, positions, denominations);
}

VEQ_API int16_t RclDepositoForzado(int32_t, char side, int16_t *total, int16_t *stuck, int16_t *unrecognised,
                                   void *positions, void *denominations) {
  return cash_in("<RclDepositoForzado>", nd_drv().deposit_forced, side, total, stuck, unrecognised, positions,
                 denominations);
}

VEQ_API int16_t RclCargaBilletes(int32_t, char side, int16_t *total, int16_t *stuck, int16_t *unrecognised,
                                 void *positions) {
  return cash_in("<RclCargaBilletes>", nd_drv().load, side, total, stuck, unrecognised, positions, nullptr);
}

VEQ_API int16_t RclAnularDeposito(int32_t, char side, void *positions) {
  std::lock_guard lk(nd_line());
  nd_log("<RclAnularDeposito> Inicio -> Lado: %c", side);
  if (positions) std::memset(positions, 0, 6 * NDP_POS);
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  const int16_t start = nd_session("<RclAnularDeposito>", mapped);
  if (start != 0) return start;
  if (nd_closures() != 0) {
    nd_close();
    return 103;
  }
  int16_t result = 0;
  uint8_t before[8 * 16] = {}, list[8 * 12] = {};
  const nd_driver &d = nd_drv();
  const int16_t rs = d.cassettes_status(before);
  if (rs != 0) {
    nd_treat("<RclAnularDeposito> CX80GetCassettesStatus", rs);
  } else {
    int16_t rc = d.status_deposit(list);
    if (rc != 0) result = nd_treat("<RclAnularDeposito> CX80StatusDeposit", rc);
    rc = d.cancel_deposit(list);
    if (rc != 0) result = nd_treat("<RclAnularDeposito> CX80CancelDeposit", rc);
    uint8_t scratch[6 * NDP_POS] = {};
    nd_total_difference(list, before, positions ? positions : scratch);
  }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<RclAnularDeposito> CX80Close", c);
  nd_log("<RclAnularDeposito> Fin: %d", result);
  return result;
}

VEQ_API int16_t RclAnularCarga(int32_t, char side, void *positions) {
  std::lock_guard lk(nd_line());
  if (positions) std::memset(positions, 0, 6 * NDP_POS);
  uint8_t list[24 * 12] = {};
  nd_log("<RclAnularCarga> Inicio -> Lado: %c", side);
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  const int16_t start = nd_session("<RclAnularCarga>", mapped);
  if (start != 0) return start;
  if (nd_closures() != 0) {
    nd_close();
    return 103;
  }
  const nd_driver &d = nd_drv();
  uint8_t before[8 * 16] = {}, after[8 * 16] = {};
  int16_t rc = d.cassettes_status(before);
  if (rc != 0) {
    nd_treat("<RclAnularCarga> CX80GetCassettesStatus", rc);
    nd_close();
    return 0;
  }
  int16_t result = 0;
  rc = d.status_deposit(list);
  if (rc != 0) result = nd_treat("<RclAnularCarga> CX80StatusDeposit", rc);
  bool any = false;
  for (int i = 0; i < 8; ++i)
    if (nd_note_value(list, i) > 0 && nd_note_count(list, i) > 0) any = true;
  if (!any) {
    nd_log("<RclAnularCarga> CX80StatusDeposit <-- NO HAY DEPOSITOS HA CANCELAR --> %d", result);
    nd_close();
    return result;
  }
  rc = d.cancel_load(1, list);
  if (rc != 0) result = nd_treat("<RclAnularCarga> CX80CancelLoad", rc);
  rc = d.cassettes_status(after);
  uint8_t scratch[6 * NDP_POS] = {};
  void *pos = positions ? positions : scratch;
  if (rc == 0) {
    for (int i = 0; i < 6; ++i)
      nd_pos_put(pos, i, nd_cass_at(after, i).value,
                 static_cast<int16_t>(nd_cass_at(before, i).count - nd_cass_at(after, i).count));
  } else {
    nd_log("<RclAnularCarga> CX80GetCassettesStatus: %d", rc);
    nd_treat("<RclAnularCarga> CX80GetCassettesStatus", rc);
    for (int j = 0; j < 8; ++j) nd_log("<RclAnularCarga> Inicio[%d].Value: %d", j, nd_cass_at(before, j).value);
    for (int i = 0; i < 8; ++i) {
      const int16_t n = nd_note_count(list, i);
      if (n == 0) continue;
      for (int j = 0; j < 6; ++j) {
        const int32_t v = nd_cass_at(before, j).value;
        if (v == 0 || v != nd_note_value(list, i)) continue;
        nd_log("<RclAnularCarga> ENTRA i = %d; j = %d", i, j);
        nd_pos_put(pos, j, v, n);
        nd_log("<RclAnularCarga> Deposited[%d].Notes: %d", i, n);
        nd_log("<RclAnularCarga> Inicio[%d].Value: %d", j, v);
        break;
      }
    }
  }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<RclAnularCarga> CX80Close", c);
  nd_log("<RclAnularCarga> Fin: %d", result);
  return result;
}

VEQ_API int16_t RclContarBilletes(int32_t, char side, int16_t *total, int16_t *stuck, int16_t *unrecognised,
                                  void *denominations) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  nd_log("<RclContarBilletes> Inicio ->  Lado: %c", side);
  zero16(total);
  zero16(stuck);
  zero16(unrecognised);
  uint8_t scratch[11 * NDP_POS] = {};
  void *den = denominations ? denominations : scratch;
  std::memset(den, 0, 11 * NDP_POS);
  for (int i = 0; i < 11; ++i) nd_pos_put(den, i, kDenominations[i], 0);
  auto report = [&] {
    nd_log("<RclContarBilletes> Total Billetes: %d, Pegados: %d, Desconocidos: %d", get16(total), get16(stuck),
           get16(unrecognised));
    for (int i = 0; i < 11; ++i)
      nd_log("<RclContarBilletes> Valor: %d, N\xA7 Billetes: %d", nd_pos_value(den, i), nd_pos_count(den, i));
  };
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  const int16_t start = nd_session("<RclContarBilletes>", mapped);
  if (start != 0) {
    report();
    return start;
  }
  int16_t result = 0;
  uint8_t list[24 * 12] = {};
  int16_t t = 0, st = 0, un = 0;
  s.cash_in = true;
  const int16_t rc = nd_drv().count_notes(&t, &st, &un, list);
  if (rc != 0) result = nd_treat("<RclContarBilletes> CX80CountNotes", rc);
  s.cash_in = false;
  if (total) *total = t;
  if (stuck) *stuck = st;
  if (unrecognised) *unrecognised = un;
  for (int i = 0; i < 24; ++i)
    nd_log("%5d  %3d %s", nd_note_value(list, i), nd_note_count(list, i), nd_text(list + 12 * i + 6, 6).c_str());
  for (int i = 0; i < 24; ++i) {
    const int16_t n = nd_note_count(list, i);
    if (n == 0) continue;
    for (int j = 0; j < 11; ++j) {
      if (kDenominations[j] != nd_note_value(list, i)) continue;
      nd_pos_put(den, j, kDenominations[j], static_cast<int16_t>(nd_pos_count(den, j) + n));
      nd_log("<RclContarBilletes> Deposited[%d].Notes: %d, Deposited[%d].Value: %d", i, n, i, nd_note_value(list, i));
      nd_log("<RclContarBilletes> pNotes[%d]: %d, pValue[%d]: %d", j, nd_pos_count(den, j), j, kDenominations[j]);
      break;
    }
  }
  report();
  nd_log("<RclContarBilletes> Resultado: %d", result);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<RclContarBilletes> CX80Close", c);
  return result;
}

VEQ_API int16_t RclInicializarReciclador(void) {
  std::lock_guard lk(nd_line());
  nd_log("<RclInicializarReciclador> Inicio");
  int16_t last = 0;
  for (char side : {'L', 'R'}) {
    const int16_t start = nd_session("<RclInicializarReciclador>", side);
    if (start != 0) return start;
    int16_t rc = nd_drv().close_account();
    if (rc != 0) rc = nd_treat("<RclInicializarReciclador> CX80CloseAccount", rc);
    nd_log("<RclInicializarReciclador> CX80CloseAccount: %d", rc);
    last = nd_close();
  }
  nd_log("<RclInicializarReciclador> Final: %d", last);
  return 0;
}

}  // extern "C"

// Paying out and taking in: dispensing, unloading, amounts through the note
// mix, deposits and loads with their tables, and the reversal and
// cancellation of deposits. Every movement is booked into the totals.
//
// Paying out goes through command W: the request records are mapped onto
// the enabled positions of the cash data with their value and currency, at
// most 200 notes go out in one command, and the reply lists the paid notes
// as pairs of code and count. A device result "Denomination Empty" (14) is
// a partial payment: its notes are booked and compared like a success.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "cl_int.h"

using namespace cashlink;

namespace {

constexpr int note_limit = 200;
constexpr int denomination_empty = 14;

bool is_open() { return cl_st().state == 'O' && cl_st().connected; }

bool bad_record(const cl_note &n) {
  return n.value && n.count && (!cl_currency_valid(n.cur) || n.value == cl_marker_value);
}

bool partial_ok(int rc) { return rc == 0 || (rc == 5 && cl_st().last_device == denomination_empty); }

// Pays the request records (up to `n`) with W into 8 result records. 0, 1,
// 4, 5, 54 or 57 (counts cut at 200 notes and the reply good); `paid_out`
// tells that W was answered (its notes are to be booked).
int pay(const cl_note *request, int n, cl_note (&paid)[8], bool &paid_out) {
  paid_out = false;
  for (cl_note &p : paid) p = cl_note();
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return rc;
  struct mapped {
    char code[5] = {};
    int count = 0;
  } map[24];
  int total = 0;
  for (int i = 0; i < n; ++i) {
    const cl_note &r = request[i];
    if (r.count <= 0) continue;
    int pos = -1;
    for (int p = 0; p < 24 && pos < 0; ++p)
      if (cash[p].flag == 'Y' && cash[p].code[0] && cl_code_value(cash[p].code) == r.value &&
          cl_code_currency(cash[p].code) == r.cur)
        pos = p;
    if (pos < 0) return 54;
    int held = 0;
    for (const cl_cash &c : cash)
      if (c.flag == 'Y' && std::strncmp(c.code, cash[pos].code, 3) == 0) held += c.count;
    if (r.count > held) return 54;
    if (iSCX70 && (i >= 2 || pos >= 2)) return 54;
    std::memcpy(map[i].code, cash[pos].code, 4);
    map[i].count = r.count;
    total += r.count;
  }
  if (total == 0) return 4;
  bool cut = false;
  int running = 0;
  std::string fields(1, cl_st().side);
  for (int i = 0; i < n; ++i) {
    if (map[i].count <= 0) continue;
    int c = std::min(map[i].count, note_limit - running);
    cut = cut || c < map[i].count;
    running += c;
    if (c <= 0) continue;
    fields += std::string(",") + map[i].code + "," + std::to_string(c);
  }
  if (cl_command('W', fields, 80) != 0) return 1;
  paid_out = true;
  const int rc = cl_result();
  const int max = iSCX70 ? 24 : 8;
  cl_tok &t = cl_reply();
  for (int i = 0, groups = 0; i < max && i < 8 && groups < 64; ++groups) {
    const std::string code = t.next();
    if (code.empty()) break;
    const long count = t.number();
    cl_note p;
    p.value = cl_code_value(code.c_str());
    p.count = static_cast<int16_t>(std::clamp<long>(count, 0, 32767));
    std::strncpy(p.cur, cl_code_currency(code.c_str()).c_str(), 3);
    paid[i++] = p;
  }
  return cut && rc == 0 ? 57 : rc;
}

// Notes paid of a value and currency.
int paid_of(const cl_note (&paid)[8], const cl_note &r) {
  int sum = 0;
  for (const cl_note &p : paid)
    if (p.value == r.value && std::strncmp(p.cur, r.cur, 3) == 0) sum += p.count;
  return sum;
}

bool paid_exactly(const cl_note *request, int n, const cl_note (&paid)[8]) {
  for (int i = 0; i < n; ++i) {
    const cl_note &r = request[i];
    if (!r.value || !r.count) continue;
    int want = 0;
    for (int j = 0; j < n; ++j)
      if (request[j].value == r.value && std::strncmp(request[j].cur, r.cur, 3) == 0) want += request[j].count;
    if (paid_of(paid, r) != want) return false;
  }
  return true;
}

// Dispense and unload: checks, W, booking, comparison.
int16_t pay_out(const void *request8, void *result8, cl_book kind) {
  if (!is_open()) return 2;
  if (!request8 || !result8) return 4;
  cl_note req[8];
  for (int i = 0; i < 8; ++i) {
    req[i] = cl_note_get(request8, i);
    if (bad_record(req[i])) return 4;
  }
  cl_note paid[8];
  bool out = false;
  int rc = pay(req, 8, paid, out);
  for (int i = 0; i < 8; ++i) cl_note_put(result8, i, paid[i]);
  if (!out) return static_cast<int16_t>(rc);
  const bool booked = cl_totals_book(kind, paid, 8);
  if (partial_ok(rc) && !paid_exactly(req, 8, paid)) rc = 55;
  return static_cast<int16_t>(booked ? rc : 53);
}

// An amount: the mix by the algorithms in turn, then W. `algorithms`
// ends with -1.
int16_t pay_amount(const int *algorithms, int32_t amount, int32_t *total, void *result, const char *currency) {
  if (!is_open()) return 2;
  if (!total || !result || !currency || !cl_currency_valid(currency)) return 4;
  *total = 0;
  SetCurrency(currency);
  cl_note mix[24];
  int32_t reached = 0;
  bool found = false;
  for (int i = 0; algorithms[i] >= 0 && !found; ++i) {
    for (cl_note &m : mix) m = cl_note();
    if (const int rc = cl_mix(algorithms[i], amount, nullptr, reached, mix); rc != 0) return static_cast<int16_t>(rc);
    found = reached == amount;
  }
  if (!found) return 54;
  cl_note paid[8];
  bool out = false;
  int rc = pay(mix, 8, paid, out);
  for (int i = 0; i < 8; ++i) cl_note_put(result, i, paid[i]);
  if (!out) return static_cast<int16_t>(rc);
  for (const cl_note &p : paid) *total = cl_add32(*total, int64_t{p.value} * p.count);
  const bool booked = cl_totals_book(cl_book::dispense, paid, 8);
  if (partial_ok(rc) && *total != amount) rc = 55;
  return static_cast<int16_t>(booked ? rc : 53);
}

// The pending positions as note records.
int pending_notes(cl_note (&req)[8]) {
  const int positions = iSCX70 ? 2 : 8;
  int any = 0;
  for (int i = 0; i < 8; ++i) {
    req[i] = cl_note();
    const cl_pend &p = cl_st().pending[i];
    if (i >= positions || !p.code[0] || p.count <= 0) continue;
    req[i].value = cl_code_value(p.code);
    req[i].count = p.count;
    std::strncpy(req[i].cur, cl_code_currency(p.code).c_str(), 3);
    any += p.count;
  }
  return any;
}

// Reverse and cancel of the pending deposit.
int16_t pay_back(void *result8, cl_book kind, bool drop_codes) {
  if (!is_open()) return 2;
  if (!result8) return 4;
  cl_note req[8];
  cl_note paid[8];
  if (pending_notes(req) == 0) {
    for (int i = 0; i < 8; ++i) cl_note_put(result8, i, cl_note());
    return 0;
  }
  bool out = false;
  int rc = pay(req, 8, paid, out);
  for (int i = 0; i < 8; ++i) cl_note_put(result8, i, paid[i]);
  if (!out) return static_cast<int16_t>(rc);
  if (partial_ok(rc) && !paid_exactly(req, 8, paid)) rc = 55;
  const bool booked = cl_totals_book(kind, paid, 8);
  if (drop_codes)
    for (cl_pend &p : cl_st().pending)
      if (p.count <= 0) std::memset(p.code, 0, sizeof p.code);
  return static_cast<int16_t>(booked ? rc : 53);
}

// The rejected notes (T,0,11) as records: value, count, currency.
int rejected(cl_note (&out)[24], int &count) {
  for (cl_note &n : out) n = cl_note();
  count = 0;
  if (cl_command('T', "0,11", 5) != 0) return 1;
  const int rc = cl_result();
  cl_tok &t = cl_reply();
  for (int i = 0, groups = 0; i < 24 && groups < 64; ++groups) {
    const std::string code = t.next();
    if (code.empty()) break;
    const long c = t.number();
    if (code == "XXXX") continue;
    out[i].value = cl_code_value(code.c_str());
    out[i].count = static_cast<int16_t>(std::clamp<long>(c, 0, 32767));
    std::strncpy(out[i].cur, cl_code_currency(code.c_str()).c_str(), 3);
    count += out[i].count;
    ++i;
  }
  return rc;
}

enum class take_in { deposit, load, count };

int16_t take(take_in what, const std::string &mode_code, int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  if (!is_open()) return 2;
  if (!total || !stuck || !unrec) return 4;
  cl_state &st = cl_st();
  if (cl_command('D', std::string(1, st.side) + "," + mode_code, 80) != 0) return 1;
  int rc = cl_result();
  cl_note notes[24];
  cl_deposit_reply(total, stuck, unrec, notes, what == take_in::count);
  bool booked = true;
  if (what != take_in::count) {
    cl_note last[24];
    std::copy(std::begin(st.last), std::end(st.last), last);
    booked = cl_totals_book(what == take_in::deposit ? cl_book::deposit : cl_book::load, last, 24);
    for (int i = 0; i < 8; ++i) {
      const cl_pend &r = st.recyc[i];
      if (!r.code[0] || r.count <= 0) continue;
      cl_pend &p = st.pending[i];
      if (!p.code[0]) std::memcpy(p.code, r.code, sizeof p.code);
      p.count = static_cast<int16_t>(p.count + r.count);
      p.amount = cl_add32(p.amount, r.amount);
    }
  }
  if (*unrec > 0) {
    cl_note rej[24];
    int n = 0;
    if (rejected(rej, n) == 0) {
      int at = 0;
      while (at < 24 && notes[at].value != 0) ++at;
      for (int i = 0; i < 24 && rej[i].value && at < 24; ++i, ++at) {
        notes[at] = rej[i];
        notes[at].value = -rej[i].value;
      }
      *unrec = static_cast<int16_t>(*unrec - n);
    }
  }
  if (notes24)
    for (int i = 0; i < 24; ++i) cl_note_put(notes24, i, notes[i]);
  return static_cast<int16_t>(booked ? rc : 53);
}

int16_t take_forced(take_in what, int32_t value, int16_t *total, int16_t *stuck, const char *currency) {
  if (!is_open()) return 2;
  if (!total || !stuck || !currency || !cl_currency_valid(currency)) return 4;
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return static_cast<int16_t>(rc);
  int pos = -1;
  for (int p = 0; p < 24 && pos < 0; ++p)
    if (cash[p].flag == 'Y' && cl_code_value(cash[p].code) == value && cl_code_currency(cash[p].code) == currency)
      pos = p;
  for (int p = 0; p < 24 && pos < 0; ++p)
    if (cash[p].code[2] == '*' && cl_code_currency(cash[p].code) == currency) pos = p;
  if (pos < 0) return 56;
  int16_t unrec = 0;
  return take(what, std::string("1,") + cash[pos].code, total, stuck, &unrec, nullptr);
}

// A take of the exported functions, which hand the notes back: 4 without
// the 24-note area.
int16_t take_notes(take_in what, const char *mode_code, int16_t *total, int16_t *stuck, int16_t *unrec,
                   void *notes24) {
  if (!notes24) return 4;
  return take(what, mode_code, total, stuck, unrec, notes24);
}

}  // namespace

extern "C" {

int16_t CX80Dispense(const void *request8, void *result8) { return pay_out(request8, result8, cl_book::dispense); }

int16_t CX80Unload(const void *request8, void *result8) { return pay_out(request8, result8, cl_book::unload); }

int16_t CX80DispenseAmount(int32_t amount, int32_t *total, void *result, const char *currency) {
  const int algorithms[] = {cl_st().conf.algorithm, 2, 3, -1};
  return pay_amount(algorithms, amount, total, result, currency);
}

int16_t CX80DispAmountAlgoritm(int16_t algorithm, int32_t amount, int32_t *total, void *result, const char *currency) {
  if (!((algorithm >= 0 && algorithm <= 3) || (algorithm >= 10 && algorithm <= 13))) return 4;
  const int algorithms[] = {algorithm, 0, 2, 3, algorithm, -1};
  return pay_amount(algorithms, amount, total, result, currency);
}

int16_t CX80CalculateRequested(int16_t algorithm, int32_t amount, const void *priorities, int32_t *total,
                               void *result, const char *currency) {
  if (!is_open()) return 2;
  if (!total || !result || !currency || !cl_currency_valid(currency)) return 4;
  SetCurrency(currency);
  const int records = iSCX70 ? 24 : 8;
  cl_note mix[24];
  for (int i = 0; i < records; ++i) mix[i] = cl_note_get(result, i);
  const int alg = algorithm;
  if (const int rc = cl_mix(alg, amount, static_cast<const uint8_t *>(priorities), *total, mix); rc != 0)
    return static_cast<int16_t>(rc);
  int rc = 0;
  if (alg < 10) {
    int running = 0;
    for (cl_note &m : mix) {
      const int c = std::min<int>(m.count, note_limit - running);
      if (c < m.count) {
        m.count = static_cast<int16_t>(c);
        rc = 57;
      }
      running += m.count;
    }
    if (rc == 57) {
      *total = 0;
      for (const cl_note &m : mix) *total = cl_add32(*total, int64_t{m.value} * m.count);
    }
  }
  if (rc != 57 && *total != amount) rc = 54;
  for (cl_note &m : mix) {
    if (m.count > 0) {
      std::memset(m.cur, 0, sizeof m.cur);
      std::memcpy(m.cur, CX80Currency, 3);
    }
  }
  for (int i = 0; i < records; ++i) cl_note_put(result, i, mix[i]);
  return static_cast<int16_t>(rc);
}

int16_t CX80UnloadMultiValue(int16_t *count, const char *currency, int16_t wait) {
  if (!is_open()) return 2;
  if (!count || !currency || !cl_currency_valid(currency)) return 4;
  *count = 0;
  if (const int rc = cl_totals_balance(false, nullptr); rc != 0 && rc != 55) return static_cast<int16_t>(rc);
  int expected = 0;
  for (int i = 0; i < 8; ++i) {
    const uint8_t *e = GTotals + i * CL_TOTAL;
    if (cl_get16(e + CL_TOT_MIXED) && std::strncmp(reinterpret_cast<const char *>(e + CL_TOT_CODE), currency, 2) == 0)
      expected += cl_get16(e + CL_TOT_MODULE);
  }
  int remaining = expected, paid_total = 0, rc = 0;
  for (int portion = 0; portion < 25 && remaining > 0; ++portion) {
    if (portion > 0) {
      // Wait for the notes of the last portion to be taken.
      const int word = cl_st().side == 'R' ? 7 : 6;
      for (int s = 0; s <= wait; ++s) {
        int16_t w[16];
        if (CX80PhotosInputOutput(w) == 0 && w[word] == 0) break;
        if (s < wait) veq::kernel::sleep_for(std::chrono::seconds(1), cl_clock());
      }
    }
    cl_note req[1];
    req[0].value = cl_marker_value;
    req[0].count = static_cast<int16_t>(std::min(remaining, note_limit));
    std::strncpy(req[0].cur, currency, 3);
    cl_note paid[8];
    bool out = false;
    rc = pay(req, 1, paid, out);
    if (!out) break;
    int got = 0;
    for (const cl_note &p : paid) got += p.count;
    if (!cl_totals_book(cl_book::unload_mixed, paid, 8)) {
      rc = 53;
      break;
    }
    paid_total += got;
    *count = static_cast<int16_t>(paid_total);
    remaining -= got;
    if (rc != 0 || got == 0) break;
  }
  if (paid_total > 0 && cl_totals_read()) {
    const char mark_code[5] = {currency[0], currency[1], '*', '*', 0};
    for (int i = 0; i < 8; ++i) {
      uint8_t *e = GTotals + i * CL_TOTAL;
      if (std::strncmp(reinterpret_cast<char *>(e + CL_TOT_CODE), mark_code, 5) == 0)
        cl_put32(e + CL_TOT_MARK, paid_total != expected);
    }
    if (!cl_totals_write()) rc = 53;
  }
  return static_cast<int16_t>(rc);
}

int16_t CX80StartDeposit(void) {
  cl_state &st = cl_st();
  for (cl_pend &p : st.pending) p = cl_pend();
  for (cl_note &n : st.counted) n = cl_note();
  for (cl_pend &p : st.recyc) p = cl_pend();
  for (cl_note &n : st.overflow) n = cl_note();
  if (iSCX70 && is_open()) {
    uint8_t cassettes[8 * CL_CASSETTE];
    CX80GetCassettesStatus(cassettes);
  }
  return 0;
}

int16_t CX80Deposit(int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  return take_notes(take_in::deposit, "0,0000", total, stuck, unrec, notes24);
}

int16_t CX80NewDepositForced(int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  return take_notes(take_in::deposit, "2,,0000", total, stuck, unrec, notes24);
}

int16_t CX80DepositForced(int32_t value, int16_t *total, int16_t *stuck, const char *currency) {
  return take_forced(take_in::deposit, value, total, stuck, currency);
}

int16_t CX80Load(int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  return take_notes(take_in::load, "0,0000", total, stuck, unrec, notes24);
}

int16_t CX80NewLoadForced(int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  return take_notes(take_in::load, "2,,0000", total, stuck, unrec, notes24);
}

int16_t CX80LoadForced(int32_t value, int16_t *total, int16_t *stuck, const char *currency) {
  return take_forced(take_in::load, value, total, stuck, currency);
}

int16_t CX80CountNotes(int16_t *total, int16_t *stuck, int16_t *unrec, void *notes24) {
  return take_notes(take_in::count, "3,0000", total, stuck, unrec, notes24);
}

int16_t CX80StatusCountNotes(void *notes24) {
  if (!notes24) return 4;
  for (int i = 0; i < 24; ++i) cl_note_put(notes24, i, cl_st().counted[i]);
  return 0;
}

int16_t CX80StatusDeposit(void *notes8) {
  if (!notes8) return 4;
  for (int i = 0; i < 8; ++i) {
    const cl_pend &p = cl_st().pending[i];
    cl_note n;
    if (p.code[0]) {
      n.value = cl_code_value(p.code);
      n.count = p.count;
      std::strncpy(n.cur, cl_code_currency(p.code).c_str(), 3);
    }
    cl_note_put(notes8, i, n);
  }
  return 0;
}

int16_t CX80StatusLastDeposit(void *notes8, int32_t *overflow_value) {
  if (!notes8) return 4;
  for (int i = 0; i < 8; ++i) {
    const cl_pend &p = cl_st().recyc[i];
    cl_note n;
    if (p.code[0]) {
      n.value = cl_code_value(p.code);
      n.count = p.count;
      std::strncpy(n.cur, cl_code_currency(p.code).c_str(), 3);
    }
    cl_note_put(notes8, i, n);
  }
  if (overflow_value) *overflow_value = cl_st().overflow[0].value;
  return 0;
}

int16_t CX80RejectedDeposit(void *notes24) {
  if (!is_open()) return 2;
  if (!notes24) return 4;
  cl_note out[24];
  int n = 0;
  const int rc = rejected(out, n);
  for (int i = 0; i < 24; ++i) cl_note_put(notes24, i, out[i]);
  return static_cast<int16_t>(rc);
}

int16_t CX80ReverseDeposit(void *result8) { return pay_back(result8, cl_book::reverse, false); }

int16_t CX80CancelDeposit(void *result8) { return pay_back(result8, cl_book::cancel_deposit, true); }

int16_t CX80CancelLoad(int16_t kind, void *result8) {
  if (kind != 1 && kind != 2) return 4;
  return pay_back(result8, kind == 1 ? cl_book::cancel_load : cl_book::return_load, true);
}

int16_t CX80CancelPartialDeposit(int16_t kind, int16_t choice, const void *request8, void *result8) {
  if (!is_open()) return 2;
  if ((kind != 1 && kind != 2) || (choice != 1 && choice != 2) || !request8 || !result8) return 4;
  cl_note req[8];
  int32_t wanted = 0;
  for (int i = 0; i < 8; ++i) {
    req[i] = cl_note_get(request8, i);
    if (req[i].count < 0 || req[i].count > cl_st().pending[i].count) return 4;
    if (bad_record(req[i])) return 4;
    wanted = cl_add32(wanted, int64_t{req[i].value} * req[i].count);
  }
  cl_note paid[8];
  bool out = false;
  int rc = pay(req, 8, paid, out);
  for (int i = 0; i < 8; ++i) cl_note_put(result8, i, paid[i]);
  if (!out) return static_cast<int16_t>(rc);
  int32_t got = 0;
  for (const cl_note &p : paid) got = cl_add32(got, int64_t{p.value} * p.count);
  const cl_book kinds[2][2] = {{cl_book::cancel_deposit, cl_book::cancel_load}, {cl_book::reverse, cl_book::return_load}};
  const bool booked = cl_totals_book(kinds[kind - 1][choice - 1], paid, 8);
  if (got != wanted) rc = 55;
  if (!booked && kind == 1) rc = 53;
  return static_cast<int16_t>(rc);
}

}  // extern "C"

// The totals file and the cash accounting, and the deposit tables.
//
// The totals file is one image of GTotals: 24 entries of 48 bytes,
// little-endian (offsets CL_TOT_* of veq/cashlink.h):
//   0 mixed-value flag (int16) | 2 zero | 4 mark (int32) | 8 opening count |
//   10/12 loaded L/R | 14/16 unloaded L/R | 18/20 dispensed L/R |
//   22/24 deposited L/R | 26 module count | 28 computed balance | 30 zero
//   (int16 each) | 32 value (int32) | 36 code (8, zero-terminated) |
//   44 amount (int32)
// On a CX70 entries 0 and 1 are the recycling cassettes, the others
// denominations. Every booking reads the file, changes the entries and
// writes the file again: written beside it and renamed over it, so that a
// failed or broken write never leaves a short file (which the next open
// would take for a missing account). A writer holds an flock on the file
// while it replaces it, and a write first waits (6 tries, 1 second apart)
// while another process holds one.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "cl_int.h"
#include "veq/osd.h"

extern "C" {
uint8_t GTotals[CL_TOTALS_SIZE] = {};
}

namespace cashlink {

namespace {

uint8_t *entry(int i) { return GTotals + i * CL_TOTAL; }
int16_t g16(int i, int off) { return cl_get16(entry(i) + off); }
int32_t g32(int i, int off) { return cl_get32(entry(i) + off); }
void s16(int i, int off, int v) { cl_put16(entry(i) + off, v); }
void s32(int i, int off, int32_t v) { cl_put32(entry(i) + off, v); }
char *code(int i) { return reinterpret_cast<char *>(entry(i) + CL_TOT_CODE); }
void set_code(int i, const char *c, std::size_t n = 4) {
  std::memset(code(i), 0, 8);
  std::memcpy(code(i), c, strnlen(c, std::min<std::size_t>(n, 7)));
}
void clear(int i) { std::memset(entry(i), 0, CL_TOTAL); }
bool same3(const char *a, const char *b) { return std::strncmp(a, b, 3) == 0 && strnlen(a, 3) == 3; }
bool mixed_code(const char *c) { return strnlen(c, 3) >= 3 && c[2] == '*'; }

int first_denomination() { return iSCX70 ? 2 : 0; }

std::string file_name() {
  const std::string &t = cl_st().conf.totals;
  if (t.empty()) return {};
  char out[4096];
  return osd_path_map(t.c_str(), out, sizeof out) ? std::string(out) : t;
}

int side_offset() { return cl_st().side == 'R' ? 2 : 0; }

int balance(int i) {
  return g16(i, CL_TOT_OPENING) + g16(i, CL_TOT_LOADED) + g16(i, CL_TOT_LOADED + 2) + g16(i, CL_TOT_DEPOSITED) +
         g16(i, CL_TOT_DEPOSITED + 2) - g16(i, CL_TOT_DISPENSED) - g16(i, CL_TOT_DISPENSED + 2) -
         g16(i, CL_TOT_UNLOADED) - g16(i, CL_TOT_UNLOADED + 2);
}

// The denomination entry of a note: the first with its value whose code
// begins with the currency's first two letters; -1 when none.
int find_entry(const cl_note &n, int from) {
  for (int i = from; i < 24; ++i)
    if (g32(i, CL_TOT_VALUE) == n.value && std::strncmp(code(i), n.cur, 2) == 0 && n.cur[0]) return i;
  return -1;
}

// The pending record of a value and currency; -1 when none.
int find_pending(const cl_note &n) {
  cl_state &st = cl_st();
  for (int i = 0; i < 8; ++i) {
    const cl_pend &p = st.pending[i];
    if (p.code[0] && cl_code_value(p.code) == n.value && cl_code_currency(p.code) == n.cur) return i;
  }
  return -1;
}

void add16(int i, int off, int v) { s16(i, off, g16(i, off) + v); }

void book_one(cl_book kind, int e, const cl_note &n) {
  const int side = side_offset();
  const int32_t worth = cl_worth(n.value, n.count);
  const bool mixed = g16(e, CL_TOT_MIXED) != 0;
  auto cancel_amount = [&] {
    const int p = find_pending(n);
    const int32_t less = mixed && p >= 0 ? cl_st().pending[p].amount : worth;
    s32(e, CL_TOT_AMOUNT, cl_add32(g32(e, CL_TOT_AMOUNT), -int64_t{less}));
    if (p < 0) return;
    cl_pend &pr = cl_st().pending[p];
    if (n.count < pr.count) {
      pr.count = static_cast<int16_t>(pr.count - n.count);
      if (cl_code_value(pr.code) == cl_marker_value) {
        pr.amount = 0;
        s32(e, CL_TOT_MARK, 1);
      } else {
        pr.amount = cl_add32(pr.amount, -int64_t{worth});
      }
    } else {
      pr.count = 0;
      pr.amount = 0;
    }
  };
  switch (kind) {
    case cl_book::dispense:
      add16(e, CL_TOT_DISPENSED + side, n.count);
      s32(e, CL_TOT_AMOUNT, cl_add32(g32(e, CL_TOT_AMOUNT), -int64_t{worth}));
      break;
    case cl_book::unload:
      add16(e, CL_TOT_UNLOADED + side, n.count);
      s32(e, CL_TOT_AMOUNT, cl_add32(g32(e, CL_TOT_AMOUNT), -int64_t{worth}));
      break;
    case cl_book::unload_mixed:
      add16(e, CL_TOT_UNLOADED + side, n.count);
      s32(e, CL_TOT_AMOUNT, 0);
      break;
    case cl_book::deposit:
      add16(e, CL_TOT_DEPOSITED + side, n.count);
      s32(e, CL_TOT_AMOUNT, cl_add32(g32(e, CL_TOT_AMOUNT), worth));
      break;
    case cl_book::load:
      add16(e, CL_TOT_LOADED + side, n.count);
      s32(e, CL_TOT_AMOUNT, cl_add32(g32(e, CL_TOT_AMOUNT), worth));
      break;
    case cl_book::cancel_deposit:
      add16(e, CL_TOT_DEPOSITED + side, -n.count);
      cancel_amount();
      break;
    case cl_book::cancel_load:
      add16(e, CL_TOT_LOADED + side, -n.count);
      cancel_amount();
      break;
    case cl_book::reverse:
      add16(e, CL_TOT_DISPENSED + side, n.count);
      cancel_amount();
      break;
    case cl_book::return_load:
      add16(e, CL_TOT_UNLOADED + side, n.count);
      cancel_amount();
      break;
  }
}

}  // namespace

bool cl_totals_read() { return TotalsReadFile(nullptr) == 1; }

bool cl_totals_write() { return TotalsWriteFile() == 1; }

bool cl_totals_build(const uint8_t *cassettes8) {
  std::memset(GTotals, 0, sizeof GTotals);
  auto take = [&](int e, const uint8_t *c) {
    const char *cc = reinterpret_cast<const char *>(c);
    const int16_t count = cl_get16(c + 6);
    const int32_t value = cl_code_value(cc);
    const bool mixed = mixed_code(cc);
    s32(e, CL_TOT_VALUE, value);
    set_code(e, cc);
    s16(e, CL_TOT_OPENING, count);
    s16(e, CL_TOT_MIXED, mixed);
    return std::pair<bool, int32_t>(mixed, cl_worth(value, count));
  };
  int from = 0;
  if (iSCX70) {
    for (int e = 0; e < 2; ++e) {
      auto [mixed, worth] = take(e, cassettes8 + e * CL_CASSETTE);
      s32(e, CL_TOT_AMOUNT, mixed ? 0 : worth);
    }
    from = 2;
  }
  for (int c = from; c < 8; ++c) {
    const uint8_t *cas = cassettes8 + c * CL_CASSETTE;
    const char *cc = reinterpret_cast<const char *>(cas);
    if (cas[10] != 'Y' || strnlen(cc, 4) < 3 || std::strncmp(cc, "0000", 4) == 0) continue;
    int same = -1;
    for (int e = first_denomination(); e < 24 && same < 0; ++e)
      if (g32(e, CL_TOT_VALUE) != 0 && same3(code(e), cc)) same = e;
    if (same >= 0) {
      code(same)[3] = '*';
      continue;
    }
    for (int e = first_denomination(); e < 24; ++e) {
      if (g32(e, CL_TOT_VALUE) != 0) continue;
      auto [mixed, worth] = take(e, cas);
      if (mixed) {
        if (cl_get16(cas + 6) != 0) s32(e, CL_TOT_MARK, 1);
      } else {
        s32(e, CL_TOT_AMOUNT, worth);
      }
      break;
    }
  }
  return cl_totals_write();
}

bool cl_totals_book(cl_book kind, const cl_note *notes, int n) {
  if (!cl_totals_read()) return false;
  const bool in = kind == cl_book::deposit || kind == cl_book::load;
  for (int i = 0; i < n; ++i) {
    const cl_note &note = notes[i];
    if (!note.value || !note.count) continue;
    int e = -1;
    if (iSCX70) {
      if (in) {
        if (i < 2) e = i;
      } else {
        for (int r = 0; r < 2 && e < 0; ++r)
          if (g32(r, CL_TOT_VALUE) == note.value && std::strncmp(code(r), note.cur, 2) == 0) e = r;
      }
    }
    if (e < 0) e = find_entry(note, first_denomination());
    if (e < 0 && in && !iSCX70) {
      for (int m = 0; m < 8 && e < 0; ++m)
        if (g16(m, CL_TOT_MIXED) && std::strncmp(code(m), note.cur, 2) == 0 && note.cur[0]) e = m;
    }
    if (e >= 0) book_one(kind, e, note);
  }
  return cl_totals_write();
}

int cl_totals_balance(bool close_account, uint8_t *copy_out) {
  if (!cl_totals_read()) return 53;
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return rc;
  uint8_t raw[24 * CL_CASH];
  for (int i = 0; i < 24; ++i) cl_cash_put(raw, i, cash[i]);
  TotalsSetCashData(raw);
  int rc = 0;
  if (!close_account) {
    const int copied = iSCX70 ? 24 : 8;
    for (int i = 0; i < copied; ++i) {
      s16(i, CL_TOT_BALANCE, balance(i));
      if (g16(i, CL_TOT_MODULE) != g16(i, CL_TOT_BALANCE)) rc = 55;
    }
    if (copy_out) std::memcpy(copy_out, GTotals, static_cast<std::size_t>(copied) * CL_TOTAL);
    return rc;
  }
  for (int i = 0; i < 24; ++i) {
    s16(i, CL_TOT_BALANCE, balance(i));
    const int16_t module = g16(i, CL_TOT_MODULE);
    if (module != g16(i, CL_TOT_BALANCE)) {
      s32(i, CL_TOT_AMOUNT, g16(i, CL_TOT_MIXED) ? 0 : cl_worth(module, g32(i, CL_TOT_VALUE)));
      rc = 55;
    }
    s16(i, CL_TOT_OPENING, module);
    for (int off = CL_TOT_LOADED; off < CL_TOT_MODULE; off += 2) s16(i, off, 0);
  }
  if (!cl_totals_write()) return 53;
  return rc;
}

void cl_deposit_reply(int16_t *total, int16_t *stuck, int16_t *unrec, cl_note (&notes)[24], bool count_only) {
  cl_state &st = cl_st();
  cl_tok &t = cl_reply();
  *total = static_cast<int16_t>(t.number());
  *stuck = static_cast<int16_t>(t.number());
  *unrec = static_cast<int16_t>(t.number());
  for (cl_note &n : st.last) n = cl_note();
  for (bool &p : st.last_past) p = false;
  for (cl_pend &p : st.recyc) p = cl_pend();
  for (cl_note &n : st.overflow) n = cl_note();
  const int positions = iSCX70 ? 2 : CMTYPE == 1 ? 6 : CMTYPE == 2 ? 8 : 2;
  int over = 0, last = 0;
  for (int k = 0; k < 24; ++k) {
    const std::string c = t.next();
    if (c.empty()) break;
    const int16_t count = static_cast<int16_t>(t.number());
    if (count <= 0) continue;
    cl_note n;
    n.value = cl_code_value(c.c_str());
    n.count = count;
    std::strncpy(n.cur, cl_code_currency(c.c_str()).c_str(), 3);
    if (k < positions) {
      cl_pend &r = st.recyc[k];
      std::memset(r.code, 0, sizeof r.code);
      std::strncpy(r.code, c.c_str(), 4);
      r.count = static_cast<int16_t>(r.count + count);
    } else if (over < 24) {
      st.overflow[over++] = n;
    }
    if (c.size() < 3 || c[2] != '*') {
      st.last[last] = n;
      st.last_past[last] = k >= positions;
      ++last;
    }
  }
  for (int i = 0; i < last; ++i) {
    const cl_note &l = st.last[i];
    int slot = -1;
    for (int j = 0; j < 24 && slot < 0; ++j)
      if ((notes[j].value == l.value && std::strncmp(notes[j].cur, l.cur, 3) == 0) || notes[j].value == 0) slot = j;
    if (slot >= 0) {
      if (notes[slot].value == 0) {
        notes[slot] = l;
        notes[slot].count = 0;
      }
      notes[slot].count = static_cast<int16_t>(notes[slot].count + l.count);
    }
    if (count_only) continue;
    int r = -1;
    for (int j = 0; j < 8 && r < 0; ++j)
      if (st.recyc[j].code[0] && cl_code_value(st.recyc[j].code) == l.value && cl_code_currency(st.recyc[j].code) == l.cur)
        r = j;
    for (int j = 0; j < 8 && r < 0; ++j)
      if (mixed_code(st.recyc[j].code) && cl_code_currency(st.recyc[j].code) == l.cur) r = j;
    if (r >= 0) st.recyc[r].amount = cl_add32(st.recyc[r].amount, int64_t{l.value} * l.count);
  }
  if (count_only) {
    for (int i = 0; i < last; ++i) {
      const cl_note &l = st.last[i];
      for (cl_note &c : st.counted) {
        if (c.value == 0) {
          c = l;
          break;
        }
        if (c.value == l.value && std::strncmp(c.cur, l.cur, 3) == 0) {
          c.count = static_cast<int16_t>(c.count + l.count);
          break;
        }
      }
    }
  }
}

}  // namespace cashlink

using namespace cashlink;

extern "C" {

int16_t TotalsReadFile(void *buffer) {
  const std::string name = file_name();
  if (name.empty()) return 0;
  std::FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) return 0;
  uint8_t image[CL_TOTALS_SIZE];
  const std::size_t got = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  if (got != sizeof image) return 0;
  std::memcpy(GTotals, image, sizeof image);
  if (buffer) std::memcpy(buffer, image, sizeof image);
  return 1;
}

int16_t TotalsWriteFile(void) {
  const std::string name = file_name();
  if (name.empty()) return 0;
  // Wait while another writer holds the file.
  veq::kernel::unique_fd held;
  for (int tries = 0; tries < 6; ++tries) {
    held.reset(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!held || flock(held.get(), LOCK_EX | LOCK_NB) == 0) break;
    held.reset();
    if (tries < 5) veq::kernel::sleep_for(std::chrono::seconds(1), cl_clock());
  }
  const std::string beside = name + ".new" + std::to_string(getpid());
  veq::kernel::unique_fd out(::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out) return 0;
  bool ok = ::write(out.get(), GTotals, sizeof GTotals) == static_cast<ssize_t>(sizeof GTotals);
  ok = ok && ::fsync(out.get()) == 0;
  out.reset();
  if (!ok || std::rename(beside.c_str(), name.c_str()) != 0) {
    ::unlink(beside.c_str());
    return 0;
  }
  return 1;
}

int16_t TotalsSetCashData(const void *cash24) {
  if (!cash24) return 4;
  cl_cash cash[24];
  for (int i = 0; i < 24; ++i) cash[i] = cl_cash_get(cash24, i);
  for (int i = 0; i < 24; ++i) s16(i, CL_TOT_MODULE, 0);
  const int first = first_denomination();
  if (iSCX70) {
    for (int e = 0; e < 2; ++e) {
      s16(e, CL_TOT_MODULE, cash[e].count);
      s32(e, CL_TOT_VALUE, cl_code_value(cash[e].code));
      set_code(e, cash[e].code);
    }
  }
  auto has_code = [](const cl_cash &c) { return c.code[0] && std::strcmp(c.code, "0000") != 0; };
  for (int e = first; e < 24 && g32(e, CL_TOT_VALUE) != 0; ++e) {
    bool found = false;
    for (const cl_cash &c : cash) found = found || (has_code(c) && same3(code(e), c.code));
    if (!found) clear(e);
  }
  for (int p = iSCX70 ? 2 : 0; p < 24; ++p) {
    const cl_cash &c = cash[p];
    if (!has_code(c)) continue;
    int e = -1;
    for (int i = first; i < 24 && e < 0; ++i)
      if (g32(i, CL_TOT_VALUE) != 0 && same3(code(i), c.code)) e = i;
    if (e >= 0) {
      add16(e, CL_TOT_MODULE, c.count);
      continue;
    }
    for (int i = first; i < 24; ++i) {
      if (g32(i, CL_TOT_VALUE) != 0) continue;
      clear(i);
      s32(i, CL_TOT_VALUE, cl_code_value(c.code));
      char cc[5] = {c.code[0], c.code[1], c.code[2], '*', 0};
      set_code(i, cc);
      s16(i, CL_TOT_MIXED, mixed_code(c.code));
      s16(i, CL_TOT_MODULE, c.count);
      break;
    }
  }
  int to = first;
  for (int i = first; i < 24; ++i) {
    if (g32(i, CL_TOT_VALUE) == 0) continue;
    if (to != i) std::memcpy(entry(to), entry(i), CL_TOTAL);
    ++to;
  }
  for (int i = to; i < 24; ++i) clear(i);
  return 0;
}

}  // extern "C"

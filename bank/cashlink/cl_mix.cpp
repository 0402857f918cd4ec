// The note mix: how many notes of each value pay an amount. Four
// algorithms built from three passes (greedy, one of each, preferred
// quantities), an exact fill with a repair step, and an exchange that
// favours notes of higher priority.
//
// Works on fixed lists: the available list (value and count per distinct
// value of the current currency's enabled positions, highest value first;
// 2 entries on a CX70, 8 otherwise) and a result list of 24 note records in
// the order of the available list.
#include <algorithm>
#include <cstring>

#include "cl_int.h"

namespace cashlink {

namespace {

struct avail_entry {
  int32_t value = 0;
  int32_t count = 0;
};

struct mix {
  avail_entry avail[24];
  avail_entry saved[24];  // the available list as built
  int n = 0;              // entries of the available list
  cl_note (&res)[24];
  explicit mix(cl_note (&r)[24]) : res(r) {}

  int32_t total() const {
    int64_t t = 0;
    for (int i = 0; i < 24; ++i) t += int64_t{res[i].value} * res[i].count;
    return cl_clamp32(t);
  }
  void clear_counts() {
    for (cl_note &r : res) r.count = 0;
  }

  // Exact fill: true when `rest` was paid by one value.
  bool exact(int32_t rest) {
    for (int i = 0; i < n; ++i) {
      const avail_entry &a = avail[i];
      if (a.count <= 0 || a.value <= 0 || a.value > rest || rest % a.value != 0) continue;
      if (a.count < rest / a.value) continue;
      res[i].count = static_cast<int16_t>(res[i].count + rest / a.value);
      return true;
    }
    return false;
  }

  int32_t repair(int32_t amount) {
    cl_note keep[24];
    std::copy(std::begin(res), std::end(res), keep);
    avail_entry keep_avail[24];
    std::copy(std::begin(avail), std::end(avail), keep_avail);
    int32_t t = total();
    if (t >= amount) return t;
    int32_t d = amount - t;
    if (exact(d)) return total();
    for (int i = 0; i < n; ++i) {
      if (res[i].count <= 0) continue;
      res[i].count = static_cast<int16_t>(res[i].count - 1);
      ++avail[i].count;
      d += avail[i].value;
      if (exact(d)) return total();
      break;
    }
    std::copy(std::begin(keep_avail), std::end(keep_avail), avail);
    if (exact(amount) && total() == amount) return total();
    std::copy(std::begin(keep), std::end(keep), res);
    return total();
  }

  int32_t greedy(int32_t amount) {
    int32_t rest = amount;
    while (rest > 0) {
      bool took = false;
      for (int i = 0; i < n && !took; ++i) {
        const avail_entry &a = avail[i];
        if (a.value <= 0 || res[i].count >= a.count || a.value > rest) continue;
        const int32_t k = std::min(rest / a.value, a.count);
        res[i].count = static_cast<int16_t>(res[i].count + k);
        rest -= k * a.value;
        took = k > 0;
      }
      if (!took) break;
    }
    return repair(amount);
  }

  int32_t one_each(int32_t amount) {
    int32_t taken = 0;
    for (int i = 0; i < n; ++i) {
      if (amount - taken >= avail[i].value && avail[i].count > 0 && avail[i].value > 0) {
        res[i].count = static_cast<int16_t>(res[i].count + 1);
        --avail[i].count;
        taken += avail[i].value;
      }
    }
    return greedy(amount - taken);
  }

  int32_t preferred(int32_t amount) {
    int16_t values[8], counts[8];
    if (cl_values_read(6, CX80Currency, values) == 72 && cl_values_ensure() != 70) return 0;
    if (cl_values_read(6, CX80Currency, values) != 70 || cl_values_read(5, CX80Currency, counts) != 70) return 0;
    int32_t rest = amount;
    for (int s = 0; s < 8 && rest > 0; ++s) {
      const int32_t pv = static_cast<uint16_t>(values[s]);
      if (pv > rest) break;
      if (pv == 0) continue;
      int32_t pc = counts[s];
      if (rest < int64_t{pc} * pv) pc = 1;
      int r = -1;
      for (int i = 0; i < n && r < 0; ++i)
        if (res[i].value == pv) r = i;
      if (r < 0) continue;
      if (avail[r].count >= pc && pc > 0) {
        res[r].count = static_cast<int16_t>(res[r].count + pc);
        avail[r].count -= pc;
        rest -= pc * pv;
      } else if (avail[r].count > 0) {
        res[r].count = static_cast<int16_t>(res[r].count + avail[r].count);
        rest = cl_clamp32(rest - int64_t{avail[r].count} * pv);
        avail[r].count = 0;
      }
    }
    if (rest > 0) {
      cl_note extra[24];
      for (int i = 0; i < 24; ++i) extra[i].value = res[i].value;
      mix side(extra);
      side.n = n;
      std::copy(std::begin(avail), std::end(avail), side.avail);
      side.greedy(rest);
      for (int i = 0; i < 24; ++i) res[i].count = static_cast<int16_t>(res[i].count + extra[i].count);
    }
    int64_t t = 0;
    for (int i = 0; i < 8; ++i) t += int64_t{res[i].value} * res[i].count;
    return cl_clamp32(t);
  }

  // Exchange towards notes of higher priority (the amount was reached).
  void exchange(const uint8_t *prio, int records, const cl_cash (&cash)[24], int positions, int32_t amount) {
    auto priority = [&](int32_t value) {
      for (int i = 0; i < records; ++i)
        if (cl_get32(prio + i * CL_PRIORITY) == value && value != 0) return static_cast<int>(prio[i * CL_PRIORITY + 4]);
      return 0;
    };
    const int m = iSCX70 ? 2 : 8;
    std::stable_sort(res, res + m, [&](const cl_note &a, const cl_note &b) { return priority(a.value) > priority(b.value); });
    for (int rounds = 0; rounds < 10000; ++rounds) {
      bool changed = false;
      int last = -1;
      for (int i = m - 1; i >= 1 && last < 0; --i)
        if (res[i].count > 0) last = i;
      for (int l = last; l >= 1 && !changed; --l) {
        cl_note &L = res[l];
        if (L.count <= 0 || L.value <= 0) continue;
        for (int h = l - 1; h >= 0 && !changed; --h) {
          cl_note &H = res[h];
          if (H.value <= 0 || priority(H.value) < priority(L.value) || L.count < H.count) continue;
          const int64_t e = int64_t{L.value} * L.count;
          for (int64_t j = 1; j <= e / H.value; ++j) {
            const int64_t diff = e - j * H.value;
            if (diff != 0 && diff % L.value != 0) continue;
            H.count = static_cast<int16_t>(H.count + j);
            L.count = diff == 0 ? 0 : static_cast<int16_t>(L.count - j * H.value / L.value);
            changed = true;
            break;
          }
        }
      }
      if (!changed) break;
    }
    // Notes the exchange asked for that the module does not hold: pay
    // greedily on fresh counts instead.
    build(cash, positions);
    bool short_of = false;
    for (int i = 0; i < 24; ++i) {
      if (res[i].count <= 0) continue;
      int32_t have = 0;
      for (int a = 0; a < n; ++a)
        if (avail[a].value == res[i].value) have = avail[a].count;
      short_of = short_of || res[i].count > have;
    }
    if (short_of) {
      start();
      greedy(amount);
    }
  }

  // The available list from the positions, highest value first.
  void build(const cl_cash (&cash)[24], int positions) {
    for (avail_entry &a : avail) a = avail_entry();
    n = 0;
    const int cap = iSCX70 ? 2 : 8;
    for (int p = 0; p < positions; ++p) {
      const cl_cash &c = cash[p];
      if (!c.code[0] || c.flag != 'Y') continue;
      const int32_t v = cl_code_value(c.code);
      if (v <= 0) continue;
      int i = 0;
      while (i < n && avail[i].value != v) ++i;
      if (i == n) {
        if (n == cap) continue;
        avail[n++].value = v;
      }
      avail[i].count += c.count;
    }
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int i = 0; i + 1 < n; ++i)
        if (avail[i].value < avail[i + 1].value) {
          std::swap(avail[i], avail[i + 1]);
          swapped = true;
        }
    }
  }

  // The result list takes the available values with counts 0.
  void start() {
    for (int i = 0; i < 24; ++i) {
      res[i] = cl_note();
      if (i < n) {
        res[i].value = avail[i].value;
        std::memcpy(res[i].cur, CX80Currency, 3);
      }
    }
  }
};

}  // namespace

int cl_mix(int algorithm, int32_t amount, const uint8_t *priorities, int32_t &total, cl_note (&result)[24]) {
  total = 0;
  cl_cash cash[24];
  if (const int rc = cl_cash_data(cash); rc != 0) return rc;
  if (algorithm >= 10 && algorithm <= 13) {
    algorithm -= 10;
    for (int p = 0; p < 8; ++p) {
      cash[p].count = result[p].count;
      cash[p].cap = static_cast<int16_t>(std::max(400 - result[p].count, 0));
      cash[p].flag = 'Y';
    }
  }
  if (algorithm < 0 || algorithm > 3) {
    for (cl_note &r : result) r = cl_note();
    return 0;
  }
  const int positions = iSCX70 ? 2 : 8;
  for (int p = 0; p < 24; ++p) {
    cl_cash &c = cash[p];
    const bool other = std::strncmp(c.code, CX80Currency, 2) != 0 || !CX80Currency[0] || c.code[2] == '*';
    if (p >= positions || other) c = cl_cash();
  }
  mix m(result);
  m.build(cash, positions);
  m.start();
  std::copy(std::begin(m.avail), std::end(m.avail), m.saved);
  using pass = int32_t (mix::*)(int32_t);
  const pass greedy = &mix::greedy, one = &mix::one_each, pref = &mix::preferred;
  const pass schedules[4][4] = {{greedy, one, pref, greedy},
                                {greedy, one, pref, nullptr},
                                {one, greedy, one, nullptr},
                                {pref, one, pref, greedy}};
  for (int s = 0; s < 4 && schedules[algorithm][s]; ++s) {
    if (s > 0) {
      if (total == amount) break;
      m.clear_counts();
      std::copy(std::begin(m.saved), std::end(m.saved), m.avail);
    }
    (m.*schedules[algorithm][s])(amount);
    total = m.total();
  }
  if (algorithm == 1 && priorities && total == amount) {
    m.exchange(priorities, iSCX70 ? 24 : 8, cash, positions, amount);
    total = m.total();
  }
  return 0;
}

}  // namespace cashlink

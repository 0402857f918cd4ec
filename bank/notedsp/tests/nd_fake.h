// A driver of the test's own in place of CASHLINK, for what the module on
// the line cannot be made to give: a result and an extended code per call,
// the cassette table, the note list a deposit, count or unload returns.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "nd_int.h"

namespace nd_fake {

struct state {
  std::map<std::string, std::deque<int16_t>> results;  // per call, consumed in order
  uint16_t ext = 0;
  uint8_t table[24 * 16] = {};
  uint8_t list[24 * 12] = {};
  int16_t words[16] = {};
  std::vector<std::string> calls;
  int status_reads = 0, status_fail_from = -1;  // the n-th status read and later fail with 1
};
inline state f;

inline int16_t next(const std::string &call) {
  f.calls.push_back(call);
  auto &q = f.results[call];
  if (q.empty()) return 0;
  const int16_t r = q.front();
  q.pop_front();
  return r;
}

inline void cassette(int i, const char *code, int16_t count, char enabled, char letter, int32_t value) {
  uint8_t *e = f.table + 16 * i;
  std::memset(e, 0, 16);
  std::memcpy(e, code, std::strlen(code));
  notedsp::nd_p16(e + 6, count);
  e[10] = static_cast<uint8_t>(enabled);
  e[11] = static_cast<uint8_t>(letter);
  notedsp::nd_p32(e + 12, value);
}

inline int16_t cash(const char *name, int16_t *t, int16_t *s, int16_t *u, void *l) {
  *t = 0;
  *s = 0;
  *u = 0;
  std::memcpy(l, f.list, sizeof f.list);
  return next(name);
}

inline const notedsp::nd_driver &driver() {
  static notedsp::nd_driver d = [] {
    notedsp::nd_driver d;
    d.connect = [](const char *, uint16_t) { return next("connect"); };
    d.disconnect = [] { return next("disconnect"); };
    d.open = [](const char *, int32_t, char side) { return next(std::string("open") + side); };
    d.close = [] { return next("close"); };
    d.get_totals = [](void *) { return next("totals"); };
    d.close_account = [] { return next("account"); };
    d.dispense = [](const void *, void *) { return next("dispense"); };
    d.unload = [](const void *, void *r) {
      std::memcpy(r, f.list, 8 * 12);
      return next("unload");
    };
    d.deposit = [](int16_t *t, int16_t *s, int16_t *u, void *l) { return cash("deposit", t, s, u, l); };
    d.start_deposit = [] { return next("start"); };
    d.load = [](int16_t *t, int16_t *s, int16_t *u, void *l) { return cash("load", t, s, u, l); };
    d.extended_error = [](int16_t, char *text) {
      std::strcpy(text, "test");
      return static_cast<int16_t>(f.ext);
    };
    d.cassettes_status = [](void *t) {
      const int n = f.status_reads++;
      std::memcpy(t, f.table, 8 * 16);
      const int16_t r = next("status");
      return f.status_fail_from >= 0 && n >= f.status_fail_from ? static_cast<int16_t>(1) : r;
    };
    d.set_cassette_status = [](char, char) { return next("setstatus"); };
    d.set_value_status = [](int32_t, char, const char *) { return next("setvalue"); };
    d.empty_cassette = [](const char *, int16_t *) { return next("empty"); };
    d.cancel_deposit = [](void *) { return next("canceldep"); };
    d.cancel_load = [](int16_t, void *) { return next("cancelload"); };
    d.cassette_level = [](void *) { return next("level"); };
    d.count_notes = [](int16_t *t, int16_t *s, int16_t *u, void *l) { return cash("count", t, s, u, l); };
    d.deposit_forced = [](int16_t *t, int16_t *s, int16_t *u, void *l) { return cash("forced", t, s, u, l); };
    d.status_deposit = [](void *l) {
      std::memcpy(l, f.list, 8 * 12);
      return next("statusdep");
    };
    d.release = [](char *r) {
      std::strcpy(r, "06.00");
      return next("release");
    };
    d.get_side = [](char *s) {
      *s = 'L';
      return next("side");
    };
    d.get_version = [](void *) { return next("version"); };
    d.set_cassette_config = [](const char *, char, char) { return next("config"); };
    d.photos = [](int16_t *w) {
      std::memcpy(w, f.words, sizeof f.words);
      return next("photos");
    };
    return d;
  }();
  return d;
}

inline void use() {
  f = state();
  notedsp::nd_use_driver(&driver());
}

inline void note(int i, int32_t value, int16_t count) {
  uint8_t *e = f.list + 12 * i;
  std::memset(e, 0, 12);
  notedsp::nd_p32(e, value);
  notedsp::nd_p16(e + 4, count);
}

}  // namespace nd_fake

// The shared machinery of NOTEDSP: module state, CASHLINK bound by ordinal,
// the trace log NOTEDSP.LOG, the session start with its recovery, the
// sensor checks and the error treatment of the driver's codes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "nd_int.h"

namespace notedsp {

namespace k = veq::kernel;

nd_state &nd_st() {
  static nd_state *s = new nd_state;  // outlives the threads given up at exit
  return *s;
}

std::recursive_mutex &nd_line() {
  static std::recursive_mutex *m = new std::recursive_mutex;
  return *m;
}

namespace {

k::clock *g_clock = nullptr;

struct bound {
  k::module lib;
  nd_driver d;
  bool tried = false;
};

bound &drv_lib() {
  static bound *b = new bound;
  return *b;
}

template <typename F>
void bind(const k::module &m, F &f, uint32_t ordinal) {
  f = reinterpret_cast<F>(m.symbol(ordinal));
}

}  // namespace

namespace {
const nd_driver *g_fake = nullptr;
}

void nd_use_driver(const nd_driver *d) { g_fake = d; }

const nd_driver &nd_drv() {
  std::lock_guard lk(nd_line());
  if (g_fake) return *g_fake;
  bound &b = drv_lib();
  if (!b.tried) {
    b.tried = true;
    if (k::module::load("CASHLINK", b.lib) == k::err::ok) {
      nd_driver &d = b.d;
      bind(b.lib, d.connect, 12);
      bind(b.lib, d.disconnect, 13);
      bind(b.lib, d.open, 14);
      bind(b.lib, d.close, 15);
      bind(b.lib, d.get_totals, 16);
      bind(b.lib, d.close_account, 17);
      bind(b.lib, d.dispense, 20);
      bind(b.lib, d.unload, 22);
      bind(b.lib, d.deposit, 23);
      bind(b.lib, d.start_deposit, 24);
      bind(b.lib, d.load, 27);
      bind(b.lib, d.extended_error, 28);
      bind(b.lib, d.cassettes_status, 29);
      bind(b.lib, d.set_cassette_status, 31);
      bind(b.lib, d.set_value_status, 32);
      bind(b.lib, d.empty_cassette, 35);
      bind(b.lib, d.cancel_deposit, 36);
      bind(b.lib, d.cancel_load, 37);
      bind(b.lib, d.cassette_level, 40);
      bind(b.lib, d.count_notes, 42);
      bind(b.lib, d.deposit_forced, 43);
      bind(b.lib, d.status_deposit, 45);
      bind(b.lib, d.release, 63);
      bind(b.lib, d.get_side, 64);
      bind(b.lib, d.get_version, 65);
      bind(b.lib, d.set_cassette_config, 66);
      bind(b.lib, d.photos, 67);
      // All or nothing: a driver lacking one entry is not used at all.
      const void *const all[] = {
          reinterpret_cast<void *>(d.connect),        reinterpret_cast<void *>(d.disconnect),
          reinterpret_cast<void *>(d.open),           reinterpret_cast<void *>(d.close),
          reinterpret_cast<void *>(d.get_totals),     reinterpret_cast<void *>(d.close_account),
          reinterpret_cast<void *>(d.dispense),       reinterpret_cast<void *>(d.unload),
          reinterpret_cast<void *>(d.deposit),        reinterpret_cast<void *>(d.start_deposit),
          reinterpret_cast<void *>(d.load),           reinterpret_cast<void *>(d.extended_error),
          reinterpret_cast<void *>(d.cassettes_status), reinterpret_cast<void *>(d.set_cassette_status),
          reinterpret_cast<void *>(d.set_value_status), reinterpret_cast<void *>(d.empty_cassette),
          reinterpret_cast<void *>(d.cancel_deposit), reinterpret_cast<void *>(d.cancel_load),
          reinterpret_cast<void *>(d.cassette_level), reinterpret_cast<void *>(d.count_notes),
          reinterpret_cast<void *>(d.deposit_forced), reinterpret_cast<void *>(d.status_deposit),
          reinterpret_cast<void *>(d.release),        reinterpret_cast<void *>(d.get_side),
          reinterpret_cast<void *>(d.get_version),    reinterpret_cast<void *>(d.set_cassette_config),
          reinterpret_cast<void *>(d.photos)};
      for (const void *p : all)
        if (p == nullptr) {
          b.d = nd_driver();
          break;
        }
    }
  }
  return b.d;
}

k::clock &nd_clock() { return g_clock ? *g_clock : k::system_clock(); }
void nd_use_clock(k::clock *c) { g_clock = c; }

// ---- log --------------------------------------------------------------------

std::string nd_log_path() {
  std::string p = nd_st().tmp + "\\NOTEDSP.LOG";
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

void nd_log(const char *fmt, ...) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  if (s.verbose == 0 || s.tmp.empty()) return;
  va_list ap, ap2;
  va_start(ap, fmt);
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string msg(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(msg.data(), msg.size() + 1, fmt, ap2);
  va_end(ap2);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &tm);
  const std::string line = std::string(stamp) + "; " + msg + "\n";
  // TMP may be a shared folder: a link planted under the log's name is not
  // followed, and a new log is readable by its owner only.
  const int fd = ::open(nd_log_path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t w = ::write(fd, line.data(), line.size());
  (void)w;
  ::close(fd);
}

// ---- session, checks, error treatment ----------------------------------------

int16_t nd_close() {
  const nd_driver &d = nd_drv();
  return d.close ? d.close() : 0;
}

int16_t nd_session(const char *text, char side) {
  const nd_driver &d = nd_drv();
  if (!d.open) {
    nd_log("%s CASHLINK no disponible", text);
    nd_st().error_state = 99;
    return 103;
  }
  const int16_t first = d.open("", 1, side);
  if (first == 0) {
    nd_log("%s Primer CX80Open OK: %d", text, first);
    return 0;
  }
  // Release a session the module may still hold on the other side.
  if (d.open("", 1, side == 'L' ? 'R' : 'L') == 0) d.close();
  nd_log("%s Primer CX80Open NOK: %d", text, first);
  const int16_t second = d.open("", 1, side);
  nd_log("%s Segundo CX80Open : %d", text, second);
  if (second != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s Segundo CX80Open : %d", text, second);
    return nd_treat(buf, second);
  }
  return 0;
}

namespace {

// The sensor record; false when the read failed (the record is zeroed).
bool photos(int16_t w[16], int16_t &rc) {
  std::memset(w, 0, 16 * sizeof(int16_t));
  const nd_driver &d = nd_drv();
  rc = d.photos ? d.photos(w) : 1;
  if (rc != 0) std::memset(w, 0, 16 * sizeof(int16_t));
  return rc == 0;
}

}  // namespace

int16_t nd_closures() {
  int16_t w[16], rc;
  if (!photos(w, rc)) nd_log("<CierresCX80> Error CX80PhotosInputOutput: %d", rc);
  nd_state &s = nd_st();
  if (w[0]) s.error_state = 67;
  else if (w[2]) s.error_state = 66;
  else if (w[1]) s.error_state = 69;
  else if (w[3]) s.error_state = 68;
  else return 0;
  return 103;
}

int nd_notes_in_mouth() {
  const nd_driver &d = nd_drv();
  char side = 0;
  if (d.get_side) d.get_side(&side);
  int16_t w[16], rc;
  if (!photos(w, rc)) {
    nd_log("<BilletesEnBoca> Error CX80PhotosInputOutput: %d", rc);
    return 0;
  }
  const bool notes = side == 'L' ? w[6] != 0 : w[7] != 0;
  if (!notes) return 0;
  nd_st().error_state = w[6] != 0 ? 71 : 70;
  return 1;
}

int nd_notes_in_reject() {
  nd_log("<BilletesEnRechazo> Inicio");
  int16_t w[16], rc;
  if (!photos(w, rc)) {
    nd_log("<BilletesEnRechazo> Error CX80PhotosInputOutput: %d", rc);
    return 0;
  }
  nd_log("<BilletesEnRechazo> valor = %d", w[5]);
  if (w[5] != 1) return 0;
  nd_st().error_state = 72;
  return 1;
}

int16_t nd_treat(const char *text, int16_t code) {
  nd_state &s = nd_st();
  nd_log("Error en %s: %d", text, code);
  char msg[64] = {};
  const nd_driver &d = nd_drv();
  const uint16_t ext = d.extended_error ? static_cast<uint16_t>(d.extended_error(code, msg)) : 0;
  msg[sizeof msg - 1] = 0;
  nd_log("%s (Error %d - Ext. %X) : %s", text, code, ext, msg);
  int16_t result = 103;
  switch (code) {
    case 0: result = 0; break;
    case 1: s.error_state = 63; break;
    case 2: result = 104; break;
    case 4: result = 102; break;
    case 54: case 57: s.error_state = 15; break;
    case 56: case 58: s.error_state = 112; break;
    case 59: s.error_state = 110; break;
    case 5: {
      const int internal = ext >> 8;
      nd_log("Error Interno CX80: %d", internal);
      if (internal == 1) {
        if (s.cash_in) result = 0;
        else s.error_state = 0;
      } else if (internal == 2) s.error_state = 99;
      else if (internal == 3) s.error_state = 91;
      else if (internal == 4) { s.error_state = 107; result = 100; }
      else if (internal >= 5 && internal <= 13) s.error_state = static_cast<uint16_t>(internal + 61);
      else if (internal == 14) { s.error_state = 75; result = 0; }
      else if (internal >= 15 && internal <= 37) s.error_state = static_cast<uint16_t>(internal + 61);
      else if (internal >= 40 && internal <= 45) s.error_state = static_cast<uint16_t>(internal + 60);
      else if (internal == 64) s.error_state = 106;
      else if (internal >= 66 && internal <= 69) s.error_state = static_cast<uint16_t>(internal + 41);
      else if (internal == 70) s.error_state = 114;
      else if (internal == 71) s.error_state = 112;
      else if (internal == 98) s.error_state = 113;
      else s.error_state = 99;
      break;
    }
    default: break;
  }
  nd_log("Indice Error en %s: %d", text, s.error_state + 89);
  return result;
}

uint16_t nd_disabled(const uint8_t *table, const int32_t *values, const int16_t *counts) {
  for (int i = 0; i < 8; ++i) {
    if (counts[i] <= 0) continue;
    bool any = false, enabled = false;
    char letter = 0;
    for (int j = 0; j < 8; ++j) {
      const nd_cass c = nd_cass_at(table, j);
      if (c.value != values[i]) continue;
      any = true;
      if (c.enabled == 'Y') {
        enabled = true;
        break;
      }
      if (c.enabled == 'N') {
        nd_log("Rodillo %c deshabilitado", c.letter);
        letter = c.letter;
      }
    }
    if (!any) return 0;
    if (!enabled && letter >= 'A' && letter <= 'F') return static_cast<uint16_t>(93 + (letter - 'A'));
  }
  return 0;
}

}  // namespace notedsp

// HLLAPI: the EHLLAPI functions over one s3270 per session letter. The
// process connects to one presentation space at a time; the emulators stay
// connected to their hosts until the process ends.
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hl_int.h"

namespace veq::hllapi {

namespace {

struct session {
  std::string host;
  std::string last = std::string(24 * 80, ' ');  // the screen as last read
  hl_emulator emu;
  bool started = false;
};

struct provider {
  std::array<std::unique_ptr<session>, 26> sessions;
  int current = -1;
};

provider &state() {
  static provider p;
  return p;
}

constexpr int kRows = 24, kCols = 80, kSize = kRows * kCols;

int wait_limit() {
  const char *v = std::getenv("VEQ_HLLAPI_WAIT");
  if (!v || !*v || std::strlen(v) > 6) return 60;
  for (const char *p = v; *p; ++p)
    if (*p < '0' || *p > '9') return 60;
  return std::atoi(v);
}

// host:port with nothing that could end the Connect() argument.
bool host_ok(const std::string &h) {
  if (h.empty() || h.size() > 255) return false;
  for (char c : h)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '_' && c != '[' &&
        c != ']')
      return false;
  return true;
}

// Starts the emulator of s when it has none and connects it to its host.
int bring_up(session &s) {
  hl_reply r;
  if (!s.emu.running()) {
    if (s.started && s.emu.dead()) return HLLAPI_SYSTEM;
    if (!s.emu.start()) return HLLAPI_SYSTEM;
    s.started = true;
  }
  if (s.emu.owed()) return HLLAPI_OK;  // the host is answering a key
  if (s.emu.run("Query(Cursor)", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  if (r.status.connected) return HLLAPI_OK;
  if (s.emu.run("Connect(" + s.host + ")", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  if (!r.ok || !r.status.connected) return HLLAPI_NOT_CONNECTED;
  // The host's first screen unlocks the keyboard.
  if (s.emu.run("Wait(" + std::to_string(hl_reply_limit()) + ",Unlock)", r, 2 * hl_reply_limit()) != HLLAPI_OK)
    return HLLAPI_SYSTEM;
  return HLLAPI_OK;
}

session *connected() {
  provider &p = state();
  return p.current >= 0 ? p.sessions[static_cast<std::size_t>(p.current)].get() : nullptr;
}

// The 1,920 characters of the screen (Latin-1), or a code.
int screen(session &s, std::string &out, hl_status &st) {
  hl_reply r;
  if (s.emu.run("Ascii()", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  if (!r.ok || r.data.size() != kRows) return r.ok ? HLLAPI_SYSTEM : HLLAPI_NOT_CONNECTED;
  out.clear();
  for (const auto &l : r.data) {
    std::string t = hl_latin1(l);
    t.resize(kCols, ' ');
    out += t;
  }
  st = r.status;
  s.last = out;
  return HLLAPI_OK;
}

// Waits (up to the Wait limit) for the answer to a key sent before: 0, 4
// when the host still holds the keyboard, 9.
int settle(session &s) {
  hl_reply r;
  return s.emu.collect(r, wait_limit() * 1000);
}

bool is_aid(const hl_step &st) {
  return !st.text && (st.value == "Enter" || st.value == "Clear" || st.value.rfind("PF(", 0) == 0 ||
                      st.value.rfind("PA(", 0) == 0);
}

int fn_connect(const char *data) {
  const int c = std::toupper(static_cast<unsigned char>(data[0]));
  if (c < 'A' || c > 'Z') return HLLAPI_NOT_CONNECTED;
  const std::string var = std::string("VEQ_HLLAPI_") + static_cast<char>(c);
  const char *h = std::getenv(var.c_str());
  if (!h || !host_ok(h)) return HLLAPI_NOT_CONNECTED;
  provider &p = state();
  auto &slot = p.sessions[static_cast<std::size_t>(c - 'A')];
  if (!slot) slot = std::make_unique<session>();
  slot->host = h;
  const int rc = bring_up(*slot);
  if (rc == HLLAPI_OK) p.current = c - 'A';
  return rc;
}

// Types the steps of a Send Key or a Copy String; 5 when the keyboard is
// locked or the text falls on a protected field (the error is reset).
int type_steps(session &s, const std::vector<hl_step> &steps) {
  hl_reply r;
  if (const int rc = settle(s); rc != HLLAPI_OK) return rc;
  if (s.emu.run("Query(Cursor)", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  if (!r.status.connected) return HLLAPI_NOT_CONNECTED;
  const bool resets = !steps.empty() && !steps[0].text && steps[0].value == "Reset";
  if (r.status.keyboard != 'U' && !resets) return HLLAPI_INHIBITED;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const hl_step &st = steps[i];
    // The last key to the host is left to run: its answer comes when the
    // host unlocks the keyboard, which Wait and the reads look for.
    if (is_aid(st) && i + 1 == steps.size()) return s.emu.post(st.value) == HLLAPI_OK ? HLLAPI_OK : HLLAPI_SYSTEM;
    const int limit = is_aid(st) ? wait_limit() + hl_reply_limit() : hl_reply_limit();
    if (s.emu.run(st.text ? hl_string_command(st.value) : st.value, r, limit) != HLLAPI_OK) return HLLAPI_SYSTEM;
    if (!r.status.connected) return HLLAPI_NOT_CONNECTED;
    if (!r.ok || (st.text && r.status.keyboard != 'U')) {
      if (s.emu.run("Reset", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
      return HLLAPI_INHIBITED;
    }
  }
  return HLLAPI_OK;
}

int fn_send_key(const char *data, int32_t len) {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  if (len < 0 || len > HLLAPI_DATA_MAX) return HLLAPI_PARAMETER;
  std::vector<hl_step> steps;
  if (hl_parse_keys(std::string_view(data, static_cast<std::size_t>(len)), steps) != HLLAPI_OK) return HLLAPI_PARAMETER;
  return type_steps(*s, steps);
}

int fn_wait() {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  const int n = wait_limit();
  hl_reply r;
  if (s->emu.owed()) {
    const int rc = s->emu.collect(r, n * 1000);
    if (rc != HLLAPI_OK) return rc;
    if (!r.status.connected) return HLLAPI_NOT_CONNECTED;
    return r.status.keyboard == 'U' ? HLLAPI_OK : HLLAPI_BUSY;
  }
  if (s->emu.run("Wait(" + std::to_string(n) + ",Unlock)", r, n + hl_reply_limit()) != HLLAPI_OK)
    return HLLAPI_SYSTEM;
  if (!r.status.connected) return HLLAPI_NOT_CONNECTED;
  return r.ok && r.status.keyboard == 'U' ? HLLAPI_OK : HLLAPI_BUSY;
}

int fn_copy(char *data, int32_t *len, int32_t *pos, bool whole) {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  int first = 1, n = kSize;
  if (!whole) {
    first = *pos;
    n = *len;
    if (first < 1 || first > kSize) return HLLAPI_POSITION;
    if (n < 1) return HLLAPI_PARAMETER;
    if (n > kSize - first + 1) return HLLAPI_POSITION;
  }
  std::string scr;
  hl_status st;
  hl_reply r;
  if (const int rc = s->emu.collect(r, 0); rc != HLLAPI_OK) {
    if (rc != HLLAPI_BUSY) return rc;
    // The host is still writing: the screen as last read, and 4.
    std::memcpy(data, s->last.data() + first - 1, static_cast<std::size_t>(n));
    data[n] = '\0';
    return HLLAPI_BUSY;
  }
  if (const int rc = screen(*s, scr, st); rc != HLLAPI_OK) return rc;
  std::memcpy(data, scr.data() + first - 1, static_cast<std::size_t>(n));
  data[n] = '\0';
  return st.keyboard == 'L' ? HLLAPI_BUSY : HLLAPI_OK;
}

int fn_search(const char *data, int32_t *len) {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  std::size_t n = *len > 0 ? static_cast<std::size_t>(*len) : std::strlen(data);
  if (n == 0 || n > HLLAPI_DATA_MAX) return HLLAPI_PARAMETER;
  std::string scr;
  hl_status st;
  if (const int rc = settle(*s); rc != HLLAPI_OK) return rc;
  if (const int rc = screen(*s, scr, st); rc != HLLAPI_OK) return rc;
  const std::size_t at = scr.find(std::string_view(data, n));
  *len = at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
  return at == std::string::npos ? HLLAPI_NOT_FOUND : HLLAPI_OK;
}

int fn_cursor(int32_t *len) {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  hl_reply r;
  if (const int rc = settle(*s); rc != HLLAPI_OK) return rc;
  if (s->emu.run("Query(Cursor)", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  *len = r.status.row * kCols + r.status.col + 1;
  return HLLAPI_OK;
}

int fn_copy_string(const char *data, int32_t len, int32_t pos) {
  session *s = connected();
  if (!s) return HLLAPI_NOT_CONNECTED;
  const std::size_t n = len > 0 ? static_cast<std::size_t>(len) : std::strlen(data);
  if (n > HLLAPI_DATA_MAX) return HLLAPI_PARAMETER;
  if (pos < 1 || pos > kSize || n > static_cast<std::size_t>(kSize - pos + 1)) return HLLAPI_POSITION;
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(data[i]) < 0x20) return HLLAPI_PARAMETER;
  hl_reply r;
  if (const int rc = settle(*s); rc != HLLAPI_OK) return rc;
  if (s->emu.run("Query(Cursor)", r, hl_reply_limit()) != HLLAPI_OK) return HLLAPI_SYSTEM;
  const std::string back = "MoveCursor(" + std::to_string(r.status.row) + "," + std::to_string(r.status.col) + ")";
  if (r.status.keyboard != 'U') return HLLAPI_INHIBITED;
  const int p0 = pos - 1;
  if (s->emu.run("MoveCursor(" + std::to_string(p0 / kCols) + "," + std::to_string(p0 % kCols) + ")", r,
                 hl_reply_limit()) != HLLAPI_OK)
    return HLLAPI_SYSTEM;
  int rc = type_steps(*s, {hl_step{true, std::string(data, n)}});
  if (rc != HLLAPI_SYSTEM && s->emu.run(back, r, hl_reply_limit()) != HLLAPI_OK) rc = HLLAPI_SYSTEM;
  return rc;
}

int fn_reset() {
  provider &p = state();
  p.current = -1;
  int rc = HLLAPI_OK;
  for (auto &slot : p.sessions) {
    if (!slot || !slot->started) continue;
    hl_reply r;
    if (slot->emu.owed()) {
      // Waiting on its host: working unless it has ended.
      if (slot->emu.collect(r, 0) != HLLAPI_SYSTEM) continue;
    } else if (slot->emu.running() && slot->emu.run("Query(Cursor)", r, hl_reply_limit()) == HLLAPI_OK) {
      continue;
    }
    slot->emu.stop();
    slot->started = false;
    if (bring_up(*slot) == HLLAPI_SYSTEM) rc = HLLAPI_SYSTEM;
  }
  return rc;
}

}  // namespace

pid_t hl_session_pid(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c < 'A' || c > 'Z') return 0;
  const auto &slot = state().sessions[static_cast<std::size_t>(c - 'A')];
  return slot && slot->emu.running() ? slot->emu.pid() : 0;
}

}  // namespace veq::hllapi

using namespace veq::hllapi;

extern "C" void HLLAPI(int32_t *function, char *data, int32_t *length, int32_t *return_code) {
  if (!function || !length || !return_code) return;
  if (!data) {
    *return_code = HLLAPI_PARAMETER;
    return;
  }
  int rc = HLLAPI_PARAMETER;
  switch (*function) {
    case 1: rc = fn_connect(data); break;
    case 2:
      rc = connected() ? HLLAPI_OK : HLLAPI_NOT_CONNECTED;
      state().current = -1;
      break;
    case 3: rc = fn_send_key(data, *length); break;
    case 4: rc = fn_wait(); break;
    case 5: rc = fn_copy(data, length, return_code, true); break;
    case 6: rc = fn_search(data, length); break;
    case 7: rc = fn_cursor(length); break;
    case 8: rc = fn_copy(data, length, return_code, false); break;
    case 15: rc = fn_copy_string(data, *length, *return_code); break;
    case 21: rc = fn_reset(); break;
    default: break;
  }
  *return_code = rc;
}

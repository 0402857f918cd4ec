// Paying out: the plan of a dispense (NdpMoveNotes), the dispense itself
// (NdpDeliverNotes) and the supervision threads that watch an output mouth
// until the customer takes the notes (NdpSupvNotesTaken, NdpAbortSupvNotes).
//
// A supervision thread polls the module once a second of the library's
// clock, each poll a session of its own under the process's line lock, so it
// never interleaves with an export. It posts message 4214 to the window of
// NdpOpen: the signal value when the notes were taken or the time ran out,
// the error value when it was aborted. Threads are never killed: one that
// must go is given up (its set marked abandoned, the side gets a fresh set)
// and ends at its next check without posting.
#include <chrono>
#include <condition_variable>

#include "nd_int.h"
#include "veq/pm.h"

namespace notedsp {

namespace k = veq::kernel;

namespace {

struct runner {
  k::thread t;
  std::shared_ptr<nd_watch> w;
  std::atomic<bool> done{false};
};

std::mutex &wmu() {
  static std::mutex *m = new std::mutex;
  return *m;
}
std::condition_variable &wcv() {
  static std::condition_variable *c = new std::condition_variable;
  return *c;
}

// The threads started and not joined yet (under wmu).
struct runners {
  std::vector<std::unique_ptr<runner>> list;
  ~runners() {
    // The library's end: every thread is given up and waited for.
    std::vector<std::unique_ptr<runner>> mine;
    {
      std::lock_guard lk(wmu());
      for (auto &r : list) r->w->abandoned = true;
      mine.swap(list);
    }
    for (auto &r : mine) r->t.join();
  }
};
runners &rs() {
  static runners r;
  return r;
}

const char *tag_of(const nd_watch &w) { return w.side == 'L' ? "<WaitThreadLeft>" : "<WaitThreadRight>"; }

void watch_loop(const std::shared_ptr<nd_watch> &w, runner *self) {
  const char *tag = tag_of(*w);
  w->running = true;
  {
    std::lock_guard lk(wmu());
    w->started = true;
  }
  wcv().notify_all();
  nd_log("%s Funci\xA2n de HILO Iniciada -> Handle %ld", tag, static_cast<long>(w->window));
  k::clock &c = nd_clock();
  const k::nanos start = c.now();
  bool first = true, timed_out = false;
  for (;;) {
    k::sleep_for(std::chrono::milliseconds(1000), c);
    if (w->abandoned) break;
    if (w->abort) {
      nd_log("%s Funci\xA2n de HILO Abortada", tag);
      break;
    }
    bool empty = false, polled = false;
    {
      std::lock_guard lk(nd_line());
      const nd_driver &d = nd_drv();
      const int16_t rc = d.open ? d.open("", 1, 'L') : 1;
      if (rc != 0) {
        nd_log("%s Error CX80Open: %d", tag, rc);
      } else {
        int16_t words[16] = {};
        const int16_t p = d.photos(words);
        if (p != 0) {
          nd_log("%s CX80PhotosInputOutput: %d", tag, p);
          std::memset(words, 0, sizeof words);
        }
        d.close();
        polled = true;
        empty = words[w->side == 'L' ? 6 : 7] == 0;
      }
    }
    if (polled && empty) {
      nd_log(first ? "%s Funci\xA2n de Hilo finalizada porque no hay billetes en la boca de salida"
                   : "%s Funci\xA2n de Hilo finalizada por Recogida de billetes",
             tag);
      break;
    }
    if (polled && w->abort) {
      nd_log("%s Funci\xA2n de HILO Abortada", tag);
      break;
    }
    first = false;
    nd_log(w->side == 'L' ? "<WaitThreadleft> Funci\xA2n de HILO Esperando timeout"
                          : "<WaitThreadRight> Funci\xA2n de Hilo Esperando timeout");
    if (c.now() - start >= std::chrono::seconds(w->seconds)) {
      timed_out = true;
      break;
    }
  }
  if (!w->abandoned) {
    const bool aborted = w->abort.exchange(false);
    const uint16_t value = aborted ? w->error : w->signal;
    if (pm_postMsg(w->window, ndp_message, static_cast<PM_MP>(value), 0) == 0)
      nd_log("%s Error al enviar el mensaje: %ld", tag, static_cast<long>(w->window));
    nd_log(timed_out && !aborted ? "%s Fin por Timeout" : "%s Fin", tag);
  }
  {
    std::lock_guard lk(wmu());
    w->running = false;
    w->abort = false;
    w->id = -1;
    self->done = true;
  }
  wcv().notify_all();
}

// Waits (real time) until no thread of the given sets runs, at most `d`.
bool wait_ended(std::chrono::milliseconds d) {
  std::unique_lock lk(wmu());
  return wcv().wait_for(lk, d, [] {
    const nd_state &s = nd_st();
    for (const auto &w : s.watch)
      if (w && w->running) return false;
    return true;
  });
}

}  // namespace

void nd_reap(bool all) {
  std::vector<std::unique_ptr<runner>> finished;
  {
    std::lock_guard lk(wmu());
    auto &l = rs().list;
    for (auto it = l.begin(); it != l.end();) {
      if (all || (*it)->done) {
        if (all) (*it)->w->abandoned = true;
        finished.push_back(std::move(*it));
        it = l.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto &r : finished) r->t.join();
}

bool nd_any_watch_running() {
  std::lock_guard lk(wmu());
  for (const auto &w : nd_st().watch)
    if (w && w->running) return true;
  return false;
}

void nd_wait_done(std::chrono::milliseconds d) {
  std::unique_lock lk(wmu());
  wcv().wait_for(lk, d, [] {
    for (const auto &r : rs().list)
      if (!r->done && !r->w->abandoned) return false;
    return true;
  });
}

void nd_abort_watches() {
  std::lock_guard lk(wmu());
  for (const auto &w : nd_st().watch)
    if (w) {
      w->running = false;
      w->abort = true;
    }
}

void nd_reset() {
  nd_reap(true);
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  s.error_state = 0;
  s.window = 0;
  s.tmp.clear();
  s.verbose = 5;
  s.last_side = 0;
  s.cash_in = false;
  std::memset(s.pending, 0, sizeof s.pending);
  std::memset(s.dispensed, 0, sizeof s.dispensed);
  s.watch[0].reset();
  s.watch[1].reset();
}

}  // namespace notedsp

using namespace notedsp;

extern "C" {

VEQ_API int16_t NdpMoveNotes(int32_t handle, char side, int16_t *c1, int16_t *c2, int16_t *c3, int16_t *c4,
                             int16_t *c5, int16_t *c6) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  int16_t *counts[6] = {c1, c2, c3, c4, c5, c6};
  int16_t asked[6];
  for (int i = 0; i < 6; ++i) asked[i] = counts[i] ? *counts[i] : 0;
  auto zero = [&] {
    for (int16_t *c : counts)
      if (c) *c = 0;
  };
  nd_log("<NdpMoveNotes> Inicio -> Par\xA0metro: handle: %d, Lado: %c, %d, %d, %d, %d, %d, %d", handle, side, asked[0],
         asked[1], asked[2], asked[3], asked[4], asked[5]);
  const char mapped = nd_side(side);
  if (!mapped) {
    zero();
    return 102;
  }
  const int16_t start = nd_session("<NdpMoveNotes>", mapped);
  if (start != 0) {
    zero();
    nd_log("Salimos sin dispensar Billetes por InicioSesion");
    return start;
  }
  if (nd_closures() != 0) {
    nd_close();
    zero();
    nd_log("Salimos sin dispensar Billetes por CierresCX80");
    return 103;
  }
  if (nd_notes_in_mouth() || nd_notes_in_reject()) {
    nd_close();
    zero();
    nd_log("Salimos sin dispensar Billetes por CierresCX80 o BilletesEnRechazo");
    return 104;
  }
  std::memset(s.pending, 0, sizeof s.pending);
  uint8_t table[8 * 16] = {};
  const int16_t rc = nd_drv().cassettes_status(table);
  if (rc != 0) {
    nd_close();
    return nd_treat("<NdpMoveNotes> CX80CX80GetCassettesStatus", rc);
  }
  int32_t values[8];
  int16_t want[8];
  int notes[8];
  for (int i = 0; i < 8; ++i) {
    const nd_cass c = nd_cass_at(table, i);
    values[i] = c.value;
    want[i] = i < 6 ? asked[i] : 0;
    notes[i] = c.count;
  }
  if (const uint16_t dis = nd_disabled(table, values, want)) {
    s.error_state = dis;
    nd_log("<NdpMoveNotes> Rodillos Deshabilitados: %d", s.error_state + 89);
    zero();
    nd_close();
    return 103;
  }
  int left[8];
  for (int i = 0; i < 8; ++i) {
    left[i] = want[i];
    if (left[i] == 0) continue;
    for (int p = 7; p >= 0 && left[i] > 0; --p) {
      const nd_cass c = nd_cass_at(table, p);
      if (c.enabled != 'Y' || notes[p] <= 0 || c.value != values[i]) continue;
      const int take = std::min(left[i], notes[p]);
      nd_note_put(s.pending, p, c.value, static_cast<int16_t>(nd_note_count(s.pending, p) + take));
      left[i] -= take;
      notes[p] -= take;
    }
  }
  for (int i = 0; i < 6; ++i)
    if (counts[i]) *counts[i] = nd_note_count(s.pending, i);
  int16_t result = 0;
  for (int i = 0; i < 8; ++i)
    if (left[i] > 0) {
      std::memset(s.pending, 0, sizeof s.pending);
      result = nd_treat("<NdpMoveNotes> NdpMoveNotes", 57);
      break;
    }
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<NdpMoveNotes> CX80Close", c);
  nd_log("<NdpMoveNotes> Fin: %d, Billetes: %d, %d, %d, %d, %d, %d", result, c1 ? *c1 : 0, c2 ? *c2 : 0,
         c3 ? *c3 : 0, c4 ? *c4 : 0, c5 ? *c5 : 0, c6 ? *c6 : 0);
  return result;
}

VEQ_API int16_t NdpDeliverNotes(int32_t, char side, int16_t *c1, int16_t *c2, int16_t *c3, int16_t *c4, int16_t *c5,
                                int16_t *c6) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  int16_t *counts[6] = {c1, c2, c3, c4, c5, c6};
  for (int16_t *c : counts)
    if (c) *c = 0;
  nd_log("<NdpDeliverNotes> Inicio -> Par\xA0metros: Lado: %c, %d, %d, %d, %d, %d, %d", side,
         nd_note_count(s.pending, 0), nd_note_count(s.pending, 1), nd_note_count(s.pending, 2),
         nd_note_count(s.pending, 3), nd_note_count(s.pending, 4), nd_note_count(s.pending, 5));
  const char mapped = nd_side(side);
  if (!mapped) return 102;
  s.last_side = mapped;
  const int16_t start = nd_session("<RclDeliverNotes>", mapped);
  if (start != 0) {
    nd_log("Salimos de NdpDeliverNotes por Iniciosesion");
    return start;
  }
  if (nd_closures() != 0) {
    nd_log("Salimos de NdpDeliverNotes por CierresCX80");
    nd_close();
    return 103;
  }
  const nd_driver &d = nd_drv();
  uint8_t before[8 * 16] = {}, after[8 * 16] = {};
  int16_t rc = d.cassettes_status(before);
  if (rc != 0) {
    nd_log("Salimos de NdpDeliverNotes por Iniciosesion");
    nd_close();
    return nd_treat("<NdpDeliverNotes> CX80GetCassettesStatus", rc);
  }
  int32_t values[8];
  int16_t want[8];
  for (int i = 0; i < 8; ++i) {
    values[i] = nd_note_value(s.pending, i);
    want[i] = nd_note_count(s.pending, i);
  }
  if (const uint16_t dis = nd_disabled(before, values, want)) {
    s.error_state = dis;
    nd_log("<NdpDeliverNotes> Rodillos Deshabilitados: %d", s.error_state + 89);
    nd_close();
    return 103;
  }
  std::memset(s.dispensed, 0, sizeof s.dispensed);
  const int16_t disp = d.dispense(s.pending, s.dispensed);
  int16_t result = disp != 0 ? nd_treat("<NdpDeliverNotes> CX80Dispense", disp) : 0;
  rc = d.cassettes_status(after);
  const bool have_after = rc == 0;
  if (have_after) {
    for (int i = 0; i < 6; ++i)
      if (counts[i]) *counts[i] = static_cast<int16_t>(nd_cass_at(before, i).count - nd_cass_at(after, i).count);
  } else {
    nd_log("<NdpDeliverNotes> CX80GetCassettesStatus: %d", rc);
    nd_treat("<NdpDeliverNotes> CX80GetCassettesStatus", rc);
    for (int j = 0; j < 8; ++j) nd_log("<NdpDeliverNotes> Antes[%d].Value: %d", j, nd_cass_at(before, j).value);
    for (int i = 0; i < 8; ++i) {
      const int16_t n = nd_note_count(s.dispensed, i);
      if (n == 0) continue;
      for (int j = 0; j < 8; ++j) {
        const int32_t v = nd_cass_at(before, j).value;
        if (v == 0 || v != nd_note_value(s.dispensed, i)) continue;
        nd_log("<NdpDeliverNotes> ENTRA i = %d; j = %d", i, j);
        if (j < 6 && counts[j]) *counts[j] = n;
        nd_log("<NdpDeliverNotes> Dispensado[%d].Notes: %d", i, n);
        nd_log("<NdpDeliverNotes> Antes[%d].Value: %d", j, v);
        break;
      }
    }
  }
  if (disp == 55) {
    result = 103;
    s.error_state = 15;
  } else if (disp == 0 && s.error_state != 66 && s.error_state != 67 && have_after) {
    for (int i = 0; i < 6; ++i)
      if (nd_cass_at(after, i).count < 25 && nd_cass_at(after, i).value != 0) {
        result = 103;
        s.error_state = 41;
        nd_log("<NdpDeliverNotes> nivel bajo en Rodillo: %d", i);
      }
  }
  nd_log("<NdpDeliverNotes> NdpDeliverNotes: %d", result);
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<NdpDeliverNotes> CX80Close", c);
  return result;
}

VEQ_API int16_t NdpSupvNotesTaken(int32_t, uint16_t signal, uint16_t error, int32_t seconds) {
  nd_reap(false);
  std::shared_ptr<nd_watch> w;
  int side;
  {
    std::lock_guard lk(nd_line());
    nd_state &s = nd_st();
    nd_log("<NdpSupvNotesTaken> Inicio ->: Handle: %ld, Se\xA4" "al: %d, Error: %d, Tiempo: %d, Operador: %c",
           static_cast<long>(s.window), signal, error, seconds, s.last_side == 'L' ? 'I' : 'D');
    side = s.last_side == 'L' ? 0 : 1;
    if (s.watch[side] && s.watch[side]->running) {
      nd_log("<NdpSupvNotesTaken> Un HILO del operador %s est\xA0 vivo", side == 0 ? "Izquierdo" : "Derecho");
      return 104;
    }
    w = std::make_shared<nd_watch>();
    w->side = side == 0 ? 'L' : 'R';
    w->window = s.window;
    w->seconds = seconds < 0 ? 0 : seconds;
    w->error = error;
    w->signal = signal;
    auto r = std::make_unique<runner>();
    r->w = w;
    runner *self = r.get();
    std::lock_guard wl(wmu());
    if (r->t.start([w, self] { watch_loop(w, self); }, k::min_stack) != k::err::ok) {
      nd_log("<NdpSupvNotesTaken> Error al crear el HILO: %d", -1);
      return 105;
    }
    w->id = r->t.tid();
    s.watch[side] = w;
    rs().list.push_back(std::move(r));
    nd_log("<NdpSupvNotesTaken> HILO creado");
  }
  // The thread says it started; one that has not within a second is given up.
  bool started;
  {
    std::unique_lock lk(wmu());
    started = wcv().wait_for(lk, std::chrono::seconds(1), [&] { return w->started.load(); });
    if (!started && w->id != -1) {
      w->abandoned = true;
      w->id = -1;
      nd_st().watch[side].reset();
    }
  }
  if (!started) {
    std::lock_guard lk(nd_line());
    nd_log(side == 0 ? "<NdpSupvNotesTaken> Matando Thread Left: %d" : "<NdpSupvNotesTaken> Matando Thread Right: %d", 0);
  }
  return 0;
}

VEQ_API int16_t NdpAbortSupvNotes(void) {
  {
    std::lock_guard lk(nd_line());
    nd_log("<NdpAbortSupvNotes> Inicio");
  }
  if (!nd_any_watch_running()) {
    std::lock_guard lk(nd_line());
    nd_log("<NdpAbortSupvNotes> No Existen HILOS Activos");
    return 0;
  }
  {
    std::lock_guard lk(wmu());
    for (const auto &w : nd_st().watch)
      if (w) w->abort = true;
  }
  for (int i = 0; i < 20 && !wait_ended(std::chrono::milliseconds(3000)); ++i) {
  }
  bool stuck = false;
  {
    std::lock_guard lk(wmu());
    nd_state &s = nd_st();
    for (int side : {1, 0}) {
      auto &w = s.watch[side];
      if (w && w->id != -1) {
        // Given up: it ends at its next check without posting.
        w->abandoned = true;
        w->id = -1;
        stuck = stuck || w->running;
        w.reset();
      }
    }
  }
  std::lock_guard lk(nd_line());
  if (stuck) nd_log("<NdpAbortSupvNotes> No puedo matar el HILO");
  else nd_log("<NdpAbortSupvNotes> Fin: 0");
  return 0;
}

}  // extern "C"

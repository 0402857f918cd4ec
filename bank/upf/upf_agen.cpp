// Date differences and the task agenda.
//
// Dates are digits DDMMYY ("dif_fechas"; years 50-99 are 1950-1999, 00-49
// 2000-2049) or DDMMYYYY ("dif_fechas_aaaa"), padded with '0' on the left.
//
// The agenda keeps up to 20 tasks (name, interval in seconds, the time it
// was last planned for, 0 at start) for the life of the process; each call
// plans the most overdue task (the later one on equal delays) and answers
// how long to wait for it. Times are 64-bit seconds of the services' clock.
#include <climits>
#include <cstdlib>
#include <vector>

#include "upf_int.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr int kTasks = 20;

struct task {
  std::string name;
  int64_t interval = 0;
  int64_t planned = 0;  // kept across new task lists
};

struct agenda_state {
  task slots[kTasks];
  int count = 0;
  bool listed = false;  // a task list has been loaded
};

agenda_state &ag() {
  static agenda_state a;
  return a;
}

bool allDigits(const std::string &s) { return s.find_first_not_of("0123456789") == std::string::npos; }

// Day, month and year of a date text padded to its width; false when it
// holds anything but digits.
bool parseDate(const std::string &text, std::size_t width, int &d, int &m, int &y) {
  if (!allDigits(text)) return false;
  d = std::atoi(text.substr(0, 2).c_str());
  m = std::atoi(text.substr(2, 2).c_str());
  y = std::atoi(text.substr(4).c_str());
  if (width == 6) y += y >= 50 ? 1900 : 2000;
  return true;
}

int16_t difference(int argc, std::size_t width) {
  const char *step = "dif_fechas";
  const char *a = argc == 4 ? upf_get_string(2) : nullptr;
  const char *b = a ? upf_get_string(3) : nullptr;
  if (!b) return 4;
  std::string dates[2] = {a, b};
  bool valid[2] = {false, false};
  int d[2] = {}, m[2] = {}, y[2] = {};
  for (int k = 0; k < 2; ++k) {
    if (dates[k].size() > width) {
      report(step, format("Fecha '%s': demasiado larga", dates[k].c_str()));
      return 10;
    }
    upf_pad_zeros(dates[k], static_cast<int>(width));
    valid[k] = parseDate(dates[k], width, d[k], m[k], y[k]) && y[k] > 0 && upf_valid_date(d[k], m[k], y[k], 0);
  }
  const int flags = (valid[1] ? 0 : 2) + (valid[0] ? 0 : 1);
  if (upf_pack_retd("fechas_validas", format("%+d", flags).c_str()) != 0) return 11;
  if (flags == 0) {
    const long days = upf_days_between(d[0], m[0], y[0], d[1], m[1], y[1], 0);
    if (upf_pack_retd("diferencia", format("%+ld", days).c_str()) != 0) return 11;
  }
  return 0;
}

// A whole decimal number of the task buffer, or false.
bool wholeNumber(const std::string &s, int64_t &out) {
  char *end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end) return false;
  out = v;
  return true;
}

// Reads the task list of the buffer at parameter 2: 0, 15 an item is
// missing, 10 a count or interval that is no number or too many tasks. A
// failed reading leaves no tasks.
int loadTasks() {
  const char *step = "agenda";
  agenda_state &a = ag();
  for (task &t : a.slots) {
    t.name.clear();
    t.interval = 0;
  }
  a.count = 0;
  a.listed = true;
  std::string v;
  if (upf_get_field(2, "tareas", v) != 0) {
    report(step, UPF_T("No se pudo tomar el parámetro 'tareas' del buffer de referencia"));
    return 15;
  }
  int64_t n = 0;
  if (!wholeNumber(v, n) || n < 0 || n > kTasks) {
    report(step, format(UPF_T("'%s' no vale como número de tareas (de 0 a %d)"), v.c_str(), kTasks));
    return 10;
  }
  for (int i = 1; i <= n; ++i) {
    task &t = a.slots[i - 1];
    for (const std::string &item : {format("tarea_%d", i), format("intervalo_%d", i)}) {
      if (upf_get_field(2, item.c_str(), v) != 0) {
        report(step, format(UPF_T("No se pudo tomar el parámetro '%s' del buffer de referencia"), item.c_str()));
        return 15;
      }
      if (item[0] == 't') {
        t.name = v;
      } else if (!wholeNumber(v, t.interval)) {
        report(step, format("'%s' no vale como intervalo de '%s'", v.c_str(), t.name.c_str()));
        return 10;
      }
    }
  }
  a.count = static_cast<int>(n);
  return 0;
}

}  // namespace

void agenda_reset() { ag() = agenda_state{}; }

}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

int16_t dif_fechas(int argc, char **, int, char **) { return difference(argc, 6); }
int16_t dif_fechas_aaaa(int argc, char **, int, char **) { return difference(argc, 8); }

int16_t agenda(int argc, char **, int, char **) {
  const char *step = "agenda";
  if (argc != 3 && argc != 4) {
    report(step, format(UPF_T("Hay %d parámetros. Sólo se admiten 3 o 4"), argc));
    return 4;
  }
  const char *buffer = upf_get_string(argc - 1);
  if (!buffer || (argc == 4 && !upf_get_buffer(2))) {
    report(step, UPF_T("Parámetros erróneos"));
    return 4;
  }
  agenda_state &a = ag();
  if (argc == 4)
    if (int rc = loadTasks()) return static_cast<int16_t>(rc);
  if (a.count == 0) {
    report(step, a.listed ? "No hay tareas en la agenda" : "No se ha dado la lista de tareas de la agenda");
    return 13;
  }
  const int64_t now = upf_now();
  upf_log(5, "Ahora=%lld\n", static_cast<long long>(now));
  upf_log(5, "n_tareas=%d\n", a.count);
  int chosen = 0;
  int64_t largest = 0;
  for (int i = 0; i < a.count; ++i) {
    const int64_t next = a.slots[i].planned + a.slots[i].interval;
    const int64_t delay = now - next;
    upf_log(5, "i=%d;proxima_ejecucion=%lld;retraso=%lld\n", i, static_cast<long long>(next),
            static_cast<long long>(delay));
    if (i == 0 || delay >= largest) {
      chosen = i;
      largest = delay;
    }
  }
  const int64_t pause = largest < 0 ? -largest : 0;
  a.slots[chosen].planned = now + pause;
  const long long shown = pause > INT_MAX ? INT_MAX : pause;
  if (upf_pack_buffer(buffer, "proxima_tarea", a.slots[chosen].name.c_str()) != 0 ||
      upf_pack_buffer(buffer, "pausa", format("%+lld", shown).c_str()) != 0)
    return 11;
  return 0;
}

}  // extern "C"

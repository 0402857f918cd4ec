// Date differences (against Python's datetime for random dates) and the
// task agenda on a clock of the test.
#include <unistd.h>

#include <fstream>
#include <random>

#include "upf_local_fixture.h"

namespace {

using upflocal::call;
using upflocal::image;

class Dates : public upflocal::Local {};

TEST_F(Dates, DifferencesOfShortAndLongDates) {
  struct Case {
    std::string fn, a, b;
    int rc;
    std::string valid, diff;
  } cases[] = {
      {"dif_fechas", "010199", "010100", 0, "+0", "+365"},
      {"dif_fechas", "010100", "010199", 0, "+0", "-365"},
      {"dif_fechas", "1299", "010100", 0, "+1", "<none>"},  // 001299: day 0
      {"dif_fechas", "010100", "320100", 0, "+2", "<none>"},
      {"dif_fechas", "000000", "991399", 0, "+3", "<none>"},
      {"dif_fechas", "311249", "010150", 0, "+0", "-36524"},  // 2049 and 1950
      {"dif_fechas", "01a199", "010199", 0, "+1", "<none>"},
      {"dif_fechas", "1234567", "010199", 10, "<none>", "<none>"},
      {"dif_fechas_aaaa", "29022001", "01012001", 0, "+1", "<none>"},
      {"dif_fechas_aaaa", "29022000", "01032000", 0, "+0", "+1"},
      {"dif_fechas_aaaa", "01010000", "01012000", 0, "+1", "<none>"},  // year 0
      {"dif_fechas_aaaa", "1012000", "01012001", 0, "+0", "+366"},
      {"dif_fechas_aaaa", "010120000", "01012001", 10, "<none>", "<none>"},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call({c.fn, c.a, c.b}), c.rc) << c.fn << " " << c.a << " " << c.b;
    EXPECT_EQ(get("retd", "fechas_validas"), c.valid) << c.a << " " << c.b;
    EXPECT_EQ(get("retd", "diferencia"), c.diff) << c.a << " " << c.b;
  }
  reply.clear();
  EXPECT_EQ(call({"dif_fechas", "1234567", "010199"}), 10);
  EXPECT_EQ(get("retd", "mensaje"), "Fecha '1234567': demasiado larga");
  reply.clear();
  EXPECT_EQ(call({"dif_fechas", "010199"}), 4);
  EXPECT_EQ(call({"dif_fechas_aaaa", "01011999", "01011999", "x"}), 4);
  EXPECT_TRUE(reply.list("retd").empty());
}

TEST_F(Dates, LongDatesAgainstPython) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::printf("dif_fechas_aaaa seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> year(1, 9999), month(1, 12), day(1, 31);
  struct Pair {
    int d1, m1, y1, d2, m2, y2;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < 300; ++i) pairs.push_back({day(rng), month(rng), year(rng), day(rng), month(rng), year(rng)});
  const std::string cases = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/dates" +
                            std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(cases);
    for (const Pair &p : pairs) {
      out << "V " << p.d1 << " " << p.m1 << " " << p.y1 << "\nV " << p.d2 << " " << p.m2 << " " << p.y2 << "\n";
      out << "V 1 1 1\n";  // a valid pair to ask for the difference below
    }
  }
  FILE *py = popen(("python3 '" + std::string(VEQ_TEST_DATA) + "/dates.py' < '" + cases + "'").c_str(), "r");
  ASSERT_NE(py, nullptr);
  std::vector<int> valid;
  for (int v = 0; std::fscanf(py, "%d", &v) == 1;) valid.push_back(v);
  pclose(py);
  ASSERT_EQ(valid.size(), pairs.size() * 3);
  {
    std::ofstream out(cases);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const Pair &p = pairs[i];
      if (valid[3 * i] && valid[3 * i + 1])
        out << "B " << p.d1 << " " << p.m1 << " " << p.y1 << " " << p.d2 << " " << p.m2 << " " << p.y2 << "\n";
    }
  }
  py = popen(("python3 '" + std::string(VEQ_TEST_DATA) + "/dates.py' < '" + cases + "'").c_str(), "r");
  ASSERT_NE(py, nullptr);
  std::vector<long> diffs;
  for (long v = 0; std::fscanf(py, "%ld", &v) == 1;) diffs.push_back(v);
  pclose(py);
  std::size_t next = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair &p = pairs[i];
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%02d%02d%04d", p.d1, p.m1, p.y1);
    std::snprintf(b, sizeof b, "%02d%02d%04d", p.d2, p.m2, p.y2);
    reply.clear();
    ASSERT_EQ(call({"dif_fechas_aaaa", a, b}), 0);
    const int flags = (valid[3 * i + 1] ? 0 : 2) + (valid[3 * i] ? 0 : 1);
    EXPECT_EQ(get("retd", "fechas_validas"), "+" + std::to_string(flags)) << a << " " << b;
    if (flags == 0) {
      ASSERT_LT(next, diffs.size());
      const long d = diffs[next++];
      EXPECT_EQ(get("retd", "diferencia"), (d < 0 ? "" : "+") + std::to_string(d)) << a << " " << b;
    }
  }
}

class Agenda : public upflocal::Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    clock_.advance(std::chrono::seconds(1'700'000'000));
    veq::upf::upf_set_clock(&clock_);
  }
  // "proxima_tarea" and "pausa" of one call.
  std::string next(const std::vector<std::string> &params) {
    reply.clear();
    const int rc = call(params);
    if (rc != 0) return "rc " + std::to_string(rc) + " " + get("retd", "mensaje");
    return get(params.back(), "proxima_tarea") + " " + get(params.back(), "pausa");
  }
  veq::kernel::manual_clock clock_;
};

TEST_F(Agenda, PlansTheMostOverdueTask) {
  const std::string tasks = image({{"tareas", "2"}, {"tarea_1", "larga"}, {"intervalo_1", "60"},
                                   {"tarea_2", "corta"}, {"intervalo_2", "30"}});
  EXPECT_EQ(next({"agenda", tasks, "plan"}), "corta +0");
  EXPECT_EQ(next({"agenda", "plan"}), "larga +0");
  EXPECT_EQ(next({"agenda", "plan"}), "corta +30");
  clock_.advance(std::chrono::seconds(45));  // corta is due at +60, larga at +60: the later one wins
  EXPECT_EQ(next({"agenda", "plan"}), "corta +15");
  clock_.advance(std::chrono::seconds(20));
  EXPECT_EQ(next({"agenda", "plan"}), "larga +0");
  // A new list keeps the planned times of the slots.
  EXPECT_EQ(next({"agenda", image({{"tareas", "1"}, {"tarea_1", "otra"}, {"intervalo_1", "10"}}), "plan"}), "otra +10");
}

TEST_F(Agenda, TimesPast2038) {
  clock_.advance(std::chrono::seconds(4'102'444'800LL - 1'700'000'000LL));  // 2100-01-01
  const std::string tasks = image({{"tareas", "2"}, {"tarea_1", "a"}, {"intervalo_1", "100"},
                                   {"tarea_2", "b"}, {"intervalo_2", "200"}});
  EXPECT_EQ(next({"agenda", tasks, "plan"}), "a +0");
  EXPECT_EQ(next({"agenda", "plan"}), "b +0");
  EXPECT_EQ(next({"agenda", "plan"}), "a +100");
  EXPECT_EQ(next({"agenda", "plan"}), "b +200");
}

TEST_F(Agenda, BadTaskLists) {
  EXPECT_EQ(next({"agenda", "plan"}), "rc 13 No se ha dado la lista de tareas de la agenda");
  struct Case {
    std::vector<std::string> params;
    std::string answer;
  } cases[] = {
      {{"agenda", image({{"tareas", "0"}}), "plan"}, "rc 13 No hay tareas en la agenda"},
      {{"agenda", image({{"tareas", "21"}}), "plan"}, UPF_T("rc 10 '21' no vale como número de tareas (de 0 a 20)")},
      {{"agenda", image({{"tareas", "x"}}), "plan"}, UPF_T("rc 10 'x' no vale como número de tareas (de 0 a 20)")},
      {{"agenda", image({{"n", "1"}}), "plan"},
       UPF_T("rc 15 No se pudo tomar el parámetro 'tareas' del buffer de referencia")},
      {{"agenda", image({{"tareas", "1"}, {"tarea_1", "a"}}), "plan"},
       UPF_T("rc 15 No se pudo tomar el parámetro 'intervalo_1' del buffer de referencia")},
      {{"agenda", image({{"tareas", "1"}, {"tarea_1", "a"}, {"intervalo_1", "1m"}}), "plan"},
       "rc 10 '1m' no vale como intervalo de 'a'"},
      {{"agenda", "plan"}, "rc 13 No hay tareas en la agenda"},  // a failed list leaves none
      {{"agenda", "a", "b", "c"}, UPF_T("rc 4 Hay 5 parámetros. Sólo se admiten 3 o 4")},
      {{"agenda"}, UPF_T("rc 4 Hay 2 parámetros. Sólo se admiten 3 o 4")},
      {{"agenda", "texto", "plan"}, UPF_T("rc 4 Parámetros erróneos")},
  };
  for (const Case &c : cases) EXPECT_EQ(next(c.params), c.answer);
}

}  // namespace

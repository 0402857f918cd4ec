// The screen operations on a recorded EHLLAPI entry: which functions they
// call with which variables, how the answers become results, and the waits
// on an injected calendar clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sc_int.h"

namespace sc_ops_test {

using namespace veq::scrnsrv;

struct Call {
  int32_t fn, len, rc;
  std::string data;
};

std::vector<Call> g_calls;
// The answer of the fake: sets data, length and return code for a call.
std::function<void(int32_t fn, char *data, int32_t *len, int32_t *rc)> g_answer;

void fake(int32_t *fn, char *data, int32_t *len, int32_t *rc) {
  g_calls.push_back({*fn, *len, *rc, data});
  if (g_answer) g_answer(*fn, data, len, rc);
}

long g_ticks = 0;
int g_same = 3;  // clock readings before the second changes
std::time_t ticking() { return g_ticks++ < g_same ? 100 : 101; }

class ScrnsrvOps : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_answer = [](int32_t, char *, int32_t *, int32_t *rc) { *rc = 0; };
    g_ticks = 0;
    sc_hllapi_entry = &fake;
    sc_clock = &ticking;
    sc_muted = true;
    sc_empty_data();
  }
};

void lineIs(const std::string &text) {
  g_answer = [text](int32_t fn, char *data, int32_t *, int32_t *rc) {
    if (fn == 8) std::snprintf(data, 81, "%-80s", text.c_str());
    *rc = 0;
  };
}

TEST_F(ScrnsrvOps, LinesOutsideTheScreenMakeNoCall) {
  for (const char *line : {"0", "25", "abc", "-3", "99999999999999999999", ""}) {
    EXPECT_EQ(leer_linea(line, "b", "i"), 2) << line;
    EXPECT_EQ(ver_si_hay(line, "x"), 2) << line;
    EXPECT_EQ(wait_aparece("5", line, "x"), 2) << line;
    EXPECT_EQ(wait_desaparece_cursor("5", line), 2) << line;
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ScrnsrvOps, CopyLineAsksPositionAndLength) {
  EXPECT_EQ(copia_linea(3), 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].fn, 8);
  EXPECT_EQ(g_calls[0].rc, 161);
  EXPECT_EQ(g_calls[0].len, 80);
  // 4 after a copy is taken as 0; other codes pass.
  g_answer = [](int32_t, char *, int32_t *, int32_t *rc) { *rc = 4; };
  EXPECT_EQ(copia_linea(24), 0);
  EXPECT_EQ(g_calls.back().rc, 1841);
  g_answer = [](int32_t, char *, int32_t *, int32_t *rc) { *rc = 9; };
  EXPECT_EQ(leer_linea("1", "b", "i"), 9);
}

TEST_F(ScrnsrvOps, WriteAtPositions) {
  EXPECT_EQ(escribe_en("1920", "Z"), 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].fn, 15);
  EXPECT_EQ(g_calls[0].rc, 1920);
  EXPECT_EQ(g_calls[0].len, 1);
  EXPECT_EQ(g_calls[0].data, "Z");
  for (const char *p : {"1921", "0", "-5", "abc", "99999999999999999999"}) EXPECT_EQ(escribe_en(p, "Z"), 7) << p;
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ScrnsrvOps, SearchAndKeysAndConnect) {
  g_answer = [](int32_t, char *, int32_t *len, int32_t *rc) {
    *len = 0;
    *rc = 24;
  };
  EXPECT_EQ(busca_string("NADA", "b", "i"), 0);
  EXPECT_EQ(g_calls.back().fn, 6);
  EXPECT_EQ(g_calls.back().len, 4);
  g_answer = [](int32_t, char *, int32_t *, int32_t *rc) { *rc = 0; };
  EXPECT_EQ(escribir("AB@E"), 0);
  EXPECT_EQ(g_calls.back().fn, 3);
  EXPECT_EQ(g_calls.back().data, "AB@E");
  EXPECT_EQ(g_calls.back().len, 4);
  EXPECT_EQ(conecta_sesion("BCD"), 0);
  EXPECT_EQ(g_calls.back().fn, 1);
  EXPECT_EQ(g_calls.back().data, "B");
  EXPECT_EQ(g_calls.back().len, 1);
  EXPECT_EQ(reset_sistema(), 0);
  EXPECT_EQ(g_calls.back().fn, 21);
}

TEST_F(ScrnsrvOps, CursorLines) {
  auto cursorAt = [](int32_t pos) {
    g_answer = [pos](int32_t, char *, int32_t *len, int32_t *rc) {
      *len = pos;
      *rc = 0;
    };
  };
  cursorAt(160);
  EXPECT_EQ(wait_aparece_cursor("0", "2"), 0);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].fn, 7);
  cursorAt(161);
  g_calls.clear();
  EXPECT_EQ(wait_aparece_cursor("0", "3"), 0);
  EXPECT_EQ(wait_desaparece_cursor("0", "2"), 0);
  EXPECT_EQ(g_calls.size(), 2u);
  g_ticks = 0;
  EXPECT_EQ(wait_aparece_cursor("0", "2"), 21);  // once the second changes
  g_answer = [](int32_t, char *, int32_t *, int32_t *rc) { *rc = 9; };
  EXPECT_EQ(wait_aparece_cursor("0", "2"), 9);
}

TEST_F(ScrnsrvOps, WaitsForAText) {
  // Time-out 0: the line is read at least once, 21 once the second changes.
  lineIs(" SIGN ON");
  EXPECT_EQ(wait_aparece("0", "1", "MENU"), 21);
  EXPECT_GE(g_calls.size(), 1u);
  for (const auto &c : g_calls) EXPECT_EQ(c.fn, 8);
  // Found at once: the Wait follows, its code not examined.
  g_calls.clear();
  lineIs(" MAIN MENU");
  g_ticks = 0;
  EXPECT_EQ(wait_aparece("99999999999999999999999999999999999999", "1", "MENU"), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].fn, 4);
  // Gone after two reads.
  g_calls.clear();
  int reads = 0;
  g_answer = [&reads](int32_t fn, char *data, int32_t *, int32_t *rc) {
    if (fn == 8) std::snprintf(data, 81, "%-80s", ++reads < 3 ? " NOTICE" : " MENU");
    *rc = 0;
  };
  g_ticks = 0;
  EXPECT_EQ(wait_desaparece("30", "1", "NOTICE"), 0);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(g_calls.back().fn, 4);
  lineIs(" NOTICE");
  g_ticks = 0;
  EXPECT_EQ(wait_desaparece("0", "1", "NOTICE"), 21);
  EXPECT_EQ(ver_si_hay("1", "TIC"), 0);
  EXPECT_EQ(ver_si_hay("1", "MENU"), 20);
}

}  // namespace sc_ops_test

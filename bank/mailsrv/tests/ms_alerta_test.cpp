// MAILSRV's alert queues: the length limits, first in first out, anula,
// and the broadcasts with the workstations they skip.
#include "ms_fixture.h"

namespace ms_alerta_test {

using namespace mstest;

class MailsrvAlerta : public Mailsrv {
 protected:
  // A registered workstation (l, f) of a type.
  void puesto(int l, int f, int tipo) {
    ASSERT_EQ(call({"alta", "0", std::to_string(f)}), 0);
    fisico(f)->tipo_puesto = tipo;
    if (l) {
      ASSERT_EQ(call({"alta", std::to_string(l), std::to_string(f)}), 0);
    }
  }
  std::vector<std::string> cola(int32_t f) {
    std::vector<std::string> out;
    for (const auto &a : fisico(f)->cola) out.push_back(a.tipo + ":" + a.texto);
    return out;
  }
};

TEST_F(MailsrvAlerta, LengthLimitsOfTipoAndTexto) {
  puesto(7, 5, 3);
  const std::string t30(30, 't'), x255(255, 'x');
  struct Case {
    std::string tipo, texto;
    int rc;
  } cases[] = {
      {t30, x255, 0},
      {t30 + "t", "x", 2},
      {"T", x255 + "x", 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"put", "7", c.tipo, c.texto}), c.rc) << c.tipo.size() << "/" << c.texto.size();
    EXPECT_EQ(call({"broad", c.tipo, c.texto}), c.rc);
    EXPECT_EQ(call({"nomasters", c.tipo, c.texto}), c.rc);
  }
  EXPECT_EQ(cola(5).size(), 3u);  // only the accepted ones, once per service
  ASSERT_EQ(call({"get", "7", "r"}), 0);
  EXPECT_EQ(get("r", "ALERTA"), t30);
  EXPECT_EQ(get("r", "TEXTO"), x255);
}

TEST_F(MailsrvAlerta, PutsAndGetsInOrder) {
  puesto(7, 5, 3);
  EXPECT_EQ(call({"get", "7", "r"}), 4);
  advance(5);
  ASSERT_EQ(call({"put", "7", "AVISO", "uno"}), 0);
  EXPECT_EQ(logico(7)->tiempo, now());  // the first alert of an empty queue
  advance(5);
  ASSERT_EQ(call({"put", "7", "OTRO", "dos\ny"}), 0);
  EXPECT_EQ(logico(7)->tiempo, now() - 5);
  ASSERT_EQ(call({"get", "7", "r"}), 0);
  EXPECT_EQ(list("r"), (std::vector<std::string>{"ALERTA=AVISO", "TEXTO=uno"}));
  ASSERT_EQ(call({"get", "7", "retd"}), 0);
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"ALERTA=OTRO", "TEXTO=dos\ny"}));
  advance(5);
  EXPECT_EQ(call({"get", "7", "r"}), 4);
  EXPECT_EQ(logico(7)->tiempo, now());  // also when the queue is empty
  EXPECT_EQ(call({"put", "8", "T", "x"}), 3);
  EXPECT_EQ(call({"get", "8", "r"}), 3);
  EXPECT_EQ(call({"put", "7", "T"}), 2);
  EXPECT_EQ(call({"get", "7"}), 2);
}

TEST_F(MailsrvAlerta, AnulaRemovesOneTipoExactly) {
  puesto(7, 5, 3);
  for (const char *t : {"A", "B", "a", "A", "C"}) ASSERT_EQ(call({"put", "7", t, t}), 0);
  EXPECT_EQ(call({"anula", "7", "Z"}), 0);  // not queued
  EXPECT_EQ(cola(5).size(), 5u);
  EXPECT_EQ(call({"anula", "7", std::string(31, 'A')}), 0);  // longer than any tipo: nothing
  EXPECT_EQ(cola(5).size(), 5u);
  EXPECT_EQ(call({"anula", "7", "A"}), 0);
  EXPECT_EQ(cola(5), (std::vector<std::string>{"B:B", "a:a", "C:C"}));
  EXPECT_EQ(call({"anula", "8", "A"}), 3);
  EXPECT_EQ(call({"anula", "7"}), 2);
}

TEST_F(MailsrvAlerta, BroadcastsSkipTheirWorkstations) {
  EXPECT_EQ(call({"broad", "T", "x"}), 0);  // an empty table
  EXPECT_EQ(call({"nomasters", "T", "x"}), 0);
  puesto(1, 1, 0);    // the master
  puesto(2, 999, 0);  // the Taroff
  puesto(3, 3, 1);    // master types
  puesto(4, 4, 2);
  puesto(5, 5, 3);
  puesto(0, 6, 3);  // physical only
  ASSERT_EQ(call({"broad", "B", "todos"}), 0);
  ASSERT_EQ(call({"broad", "E", "tipo3", "3"}), 0);
  ASSERT_EQ(call({"broad", "N", "nadie", "77"}), 0);  // no workstation of that type
  ASSERT_EQ(call({"nomasters", "M", "no"}), 0);
  EXPECT_EQ(cola(1), (std::vector<std::string>{"B:todos"}));
  EXPECT_EQ(cola(999), (std::vector<std::string>{}));
  EXPECT_EQ(cola(3), (std::vector<std::string>{"B:todos"}));
  EXPECT_EQ(cola(4), (std::vector<std::string>{"B:todos"}));
  EXPECT_EQ(cola(5), (std::vector<std::string>{"B:todos", "E:tipo3", "M:no"}));
  EXPECT_EQ(cola(6), (std::vector<std::string>{"B:todos", "E:tipo3", "M:no"}));
  EXPECT_EQ(call({"broad", "T"}), 2);
  EXPECT_EQ(call({"nomasters", "T", "x", "3"}), 2);
}

}  // namespace ms_alerta_test

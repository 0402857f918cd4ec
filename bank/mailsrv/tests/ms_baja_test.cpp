// MAILSRV's removal of workstations and sign-off: what stays of a removed
// workstation, the master removal, the Taroff, the clean-up of the entries
// of a workstation and the "SIGOFF" message on its pipe.
#include "ms_fixture.h"

namespace ms_baja_test {

using namespace mstest;

class MailsrvBaja : public Mailsrv {
 protected:
  void SetUp() override {
    Mailsrv::SetUp();
    ASSERT_EQ(k::pipe_listener::create(name_, 0, listener_), k::err::ok);
  }
  void TearDown() override {
    ms::reset();
    listener_.stop();
    Mailsrv::TearDown();
  }
  // A registered workstation (l, f) of a type, optionally with flags.
  void puesto(int l, int f, int tipo, const std::string &flags = {}) {
    ASSERT_EQ(call({"alta", "0", std::to_string(f)}), 0);
    fisico(f)->tipo_puesto = tipo;
    if (flags.empty()) {
      ASSERT_EQ(call({"alta", std::to_string(l), std::to_string(f)}), 0);
    } else {
      ASSERT_EQ(call({"alta", std::to_string(l), std::to_string(f), flags}), 0);
    }
  }
  // A presented workstation: its pipe, with the monitor's end returned.
  k::pipe_end &monitor(int f) {
    auto inst = std::make_unique<k::pipe_instance>();
    EXPECT_EQ(listener_.new_instance(*inst), k::err::ok);
    auto &client = clients_[f];
    std::thread t([&] { EXPECT_EQ(k::pipe_open(name_, client, std::chrono::seconds(10)), k::err::ok); });
    EXPECT_EQ(inst->connect(std::chrono::seconds(10)), k::err::ok);
    t.join();
    const uint16_t key = static_cast<uint16_t>(100 + f);
    ms::mb().pipes[key] = std::move(inst);
    fisico(f)->hp = key;
    return client;
  }
  // The next message on a monitor's end, "<closed>" when it is closed.
  static std::string lee(k::pipe_end &e) {
    char b[64];
    std::size_t got = 0;
    if (e.read(b, sizeof b, got, nullptr, std::chrono::seconds(10)) != k::err::ok) return "<error>";
    return got ? std::string(b, got) : "<closed>";
  }
  static std::vector<std::string> mcola() {
    std::vector<std::string> out;
    for (const auto &[n, v] : ms::mb().mcola) out.push_back(n + "=" + v);
    std::sort(out.begin(), out.end());
    return out;
  }
  void write(const std::vector<std::pair<std::string, std::string>> &entries) {
    for (const auto &[n, v] : entries) ASSERT_EQ(call({"write", n, v}), 0);
  }

  std::string name_ = "\\PIPE\\mstest\\baja" + std::to_string(getpid());
  k::pipe_listener listener_;
  std::map<int, k::pipe_end> clients_;
};

TEST_F(MailsrvBaja, RemovalKeepsAWorkstationWithAlertsAndALogicalNumber) {
  puesto(7, 5, 3);
  puesto(8, 6, 3);
  k::pipe_end &m5 = monitor(5);
  ASSERT_EQ(call({"put", "7", "T", "x"}), 0);
  advance(3);
  EXPECT_EQ(call({"baja", "5"}), 0);
  const ms::Puesto *p = logico(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pid, 0);
  EXPECT_EQ(p->estado, 8);
  EXPECT_EQ(p->hp, 0);
  EXPECT_EQ(p->ultimoaviso, now());
  EXPECT_EQ(p->cola.size(), 1u);
  EXPECT_EQ(lee(m5), "<closed>");  // its pipe closed
  ASSERT_EQ(call({"whopid", "r"}), 0);
  EXPECT_EQ(list("r"), (std::vector<std::string>{"p1=6", "puestos=1"}));
  EXPECT_EQ(call({"bajapid", "6"}), 0);  // no alerts: gone
  EXPECT_EQ(logico(8), nullptr);
  EXPECT_EQ(call({"bajacomp", "6"}), 3);
  EXPECT_EQ(call({"baja"}), 2);
}

TEST_F(MailsrvBaja, TheMasterLeavesOnlyMasterTypesInReverseOrder) {
  puesto(1, 1, 1);
  puesto(2, 2, 1);
  puesto(3, 3, 3, "bloq,lista");
  puesto(4, 4, 2);
  puesto(5, 5, 3);
  puesto(6, 6, 2);
  k::pipe_end &m3 = monitor(3);
  write({{"a18170", "3"},
         {"a18171", "9"},
         {"a18172", "9"},
         {"a18173", "1"},
         {"a18174", "1"},
         {"grab_aut", "2"},
         {"bloq03", "x"},
         {"lista03", "y"},
         {"bloq04", "z"},
         {"estado05", "e"},
         {"global_estado", "2"},
         {"tipo_bloqueo_global", "1"},
         {"cierre", "1"},
         {"1000p", "1"},
         {"FMP", "1"},
         {"diario_taroff", "1"},
         {"otra", "1"}});
  EXPECT_EQ(call({"baja", "1"}), 6);
  // The walk visits 6, 5, 4, 3, 2: the kept ones 6, 4, 2 come in reverse.
  EXPECT_EQ(tabla(), (std::vector<std::pair<int, int>>{{2, 2}, {4, 4}, {6, 6}}));
  EXPECT_EQ(lee(m3), "<closed>");
  // a18172 stays (its value names no workstation removed); the flags of 3
  // and the per-workstation names of 5 went.
  EXPECT_EQ(mcola(), (std::vector<std::string>{"FMT=100", "a18172=9", "bloq04=z", "otra=1"}));
}

TEST_F(MailsrvBaja, A18172IsResetWhenItNamesTheRemovedWorkstation) {
  puesto(9, 9, 3);
  write({{"a18172", "9"},
         {"a18170", "4"},
         {"grab_aut", "9"},
         {"lis_pto09", "0"},
         {"bloqueo00", "b"},
         {"lis_gen09", "1"},
         {"global_estado", "0"}});
  EXPECT_EQ(call({"baja", "9"}), 0);
  // A "0" lis_pto goes without touching any bloqueo; the decrease of a 0
  // global_estado leaves 0.
  EXPECT_EQ(mcola(),
            (std::vector<std::string>{"a18170=4", "a18172=0", "bloqueo00=b", "global_estado=0", "grab_aut=0"}));
  puesto(9, 9, 3);
  write({{"lis_pto09", "4"}, {"lis_gen09", "0"}, {"global_estado", "3"}});
  EXPECT_EQ(call({"baja", "9"}), 0);
  EXPECT_EQ(mcola(), (std::vector<std::string>{"a18170=4", "a18172=0", "bloqueo00=b", "bloqueo04=0", "global_estado=3",
                                               "grab_aut=0"}));
}

TEST_F(MailsrvBaja, TheTaroffDeletesItsOwnEntriesOnly) {
  puesto(30, 999, 3, "tf");
  write({{"poff", "1"}, {"FMT", "1"}, {"diario_taroff", "1"}, {"estado30", "1"}, {"tf30", "1"}, {"bloqueo30", "1"}});
  EXPECT_EQ(call({"baja", "999"}), 0);
  EXPECT_EQ(mcola(), (std::vector<std::string>{"bloqueo30=1", "estado30=1"}));
}

TEST_F(MailsrvBaja, SignOffOfOneWorkstationKeepsItsRecord) {
  puesto(7, 5, 3, "fl");
  k::pipe_end &m = monitor(5);
  write({{"fl07", "1"}, {"estado07", "1"}});
  EXPECT_EQ(call({"sign_off", "5"}), 0);
  char b[16];
  std::size_t got = 0;
  ASSERT_EQ(m.read(b, sizeof b, got, nullptr, std::chrono::seconds(10)), k::err::ok);
  EXPECT_EQ(std::string(b, got), std::string("SIGOFF\0", 7));
  EXPECT_TRUE(mcola().empty());
  ASSERT_NE(fisico(5), nullptr);
  EXPECT_NE(fisico(5)->hp, 0);
  EXPECT_EQ(call({"sign_off", "6"}), 3);
  EXPECT_EQ(call({"sign_off"}), 2);
}

TEST_F(MailsrvBaja, MasterSignOffTellsAndClosesEveryNonMaster) {
  puesto(1, 1, 1);
  puesto(3, 3, 3);
  puesto(4, 4, 2);
  puesto(5, 5, 0);
  k::pipe_end &m1 = monitor(1);
  k::pipe_end &m3 = monitor(3);
  k::pipe_end &m4 = monitor(4);
  k::pipe_end &m5 = monitor(5);
  EXPECT_EQ(call({"sign_off", "1"}), 0);
  EXPECT_EQ(tabla(), (std::vector<std::pair<int, int>>{{4, 4}, {1, 1}}));
  for (k::pipe_end *m : {&m3, &m5}) {
    EXPECT_EQ(lee(*m), std::string("SIGOFF\0", 7));
    EXPECT_EQ(lee(*m), "<closed>");  // the server's end closed with the record
  }
  EXPECT_EQ(ms::mb().pipes.size(), 2u);
  std::size_t got = 0;
  char b[8];
  for (k::pipe_end *m : {&m1, &m4})
    EXPECT_EQ(m->read(b, sizeof b, got, nullptr, std::chrono::milliseconds(50)), k::err::timeout);
}

}  // namespace ms_baja_test

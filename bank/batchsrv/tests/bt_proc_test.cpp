// BATCHSRV as a server process: the sample session under the real
// ambassador with the mailbox MAILSRV, and, under the test ambassador, the
// mailbox notice as MAILSRV sees it (a close after prim_act, a disconnect
// after act_ind_lote), a mailbox that does not run, the start without
// VEQ_INDIV, and bad input answered with the services' codes while the
// server goes on.
#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

std::string puestoLine(int lot) {
  char n[8];
  std::snprintf(n, sizeof n, "%03d", lot);
  return "200123407OFICINA CENTRAL               100698ABC1230012" + std::string(n) + "0003N120000000000";
}

TEST(BatchsrvSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = scratch("btsample");
  const std::string root = treeRoot();
  std::system(("mkdir -p '" + tmp + "/FICHEROS' && cp '" + root + "/bank/batchsrv/sample/PUESTO' '" + tmp +
               "/FICHEROS/PUESTO'").c_str());
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_DRIVE_T", tmp}, {"VEQ_INDIV", "T:\\"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = srvtestResults("BATCHSRV", root + "/bank/batchsrv/sample/demo.srv");
  EXPECT_EQ(got, readFile(root + "/bank/batchsrv/sample/demo.out"));
  EXPECT_EQ(readFile(tmp + "/FICHEROS/PUESTO"), puestoLine(1) + "\n");
  const std::string idx = readFile(tmp + "/FICHEROS/IND_LOT");
  ASSERT_EQ(idx.size(), 220u);
  EXPECT_EQ(idx.substr(0, 20), std::string("3160\0\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0", 20));
  EXPECT_EQ(readFile(tmp + "/L3160001").size(), 5u * 3075);
  const std::string log = readFile(tmp + "/BATCHSR1.log");
  EXPECT_TRUE(contains(log, "VERSION UPS: BATCHSRV.20 - UPS de gesti")) << log;
  EXPECT_TRUE(contains(log, "): << act_ind_lote(0)")) << log;
}

class BatchsrvProceso : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("btp");
    std::system(("mkdir -p '" + dir_ + "/FICHEROS'").c_str());
    writeFile(dir_ + "/FICHEROS/PUESTO", puestoLine(0) + "\n");
    runtimeLog_ = dir_ + "/mailsrv.rt";
    writeFile(dir_ + "/logon", "");
  }
  std::vector<std::string> env() const { return {"TMP=" + dir_, "VEQ_INDIV=" + dir_}; }
  // MAILSRV on the pipe "mailsrv", its central pipe of this case, with
  // the runtime's log of requests.
  std::unique_ptr<Server> mailbox() {
    return std::make_unique<Server>("MAILSRV", "mailsrv", std::vector<std::string>{"-n" + uniq("bt")},
                                    std::vector<std::string>{"TMP=" + dir_, "TAM_LOGFILE=" + runtimeLog_,
                                                             "TAM_LOGON=" + dir_ + "/logon"});
  }
  int call(const std::string &fn, const std::vector<Param> &params) { return callWith("bt", fn, params); }
  Param indice(const std::string &pto) const {
    return Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND"}, {"transa", "3160"}, {"lote_inc", "1"}, {"estado", "2"},
                 {"pto", pto}};
  }

  Ambassador tam_{{"bt", "mailsrv"}};
  std::string dir_, runtimeLog_;
};

TEST_F(BatchsrvProceso, MailboxNoticeCloseAndDisconnect) {
  auto mbx = mailbox();
  Server s("BATCHSRV", "bt", {"-V", "-l", "bt"}, env());
  ASSERT_EQ(call("busca_lote_sus_des", {Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND"}, {"transa", "3160"}}}), 0);
  ASSERT_EQ(call("busca_lote_sus_des", {Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND"}, {"transa", "4106"}}}), 0);
  ASSERT_EQ(call("prim_act", {indice("7")}), 0);
  EXPECT_EQ(field("lotes", "max_lote_sus"), "2");
  const std::string afterPrim = readFile(runtimeLog_);
  EXPECT_TRUE(contains(afterPrim, "Close request from")) << afterPrim;
  ASSERT_EQ(callWith("mailsrv", "read", {"lad07", "retd"}), 0);
  EXPECT_EQ(field("retd", "value"), "2");

  ASSERT_EQ(call("act_ind_lote", {Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND"}, {"transa", "4106"}, {"lote_inc", "2"},
                                        {"estado", "0"}, {"pto", "12"}}}), 0);
  EXPECT_EQ(field("lotes", "max_lote_sus"), "1");
  const std::string afterAct = readFile(runtimeLog_).substr(afterPrim.size());
  EXPECT_TRUE(contains(afterAct, "Disconnect request from")) << afterAct;
  EXPECT_FALSE(contains(afterAct, "Close request from")) << afterAct;
  ASSERT_EQ(callWith("mailsrv", "read", {"lad12", "retd"}), 0);
  EXPECT_EQ(field("retd", "value"), "1");
  // A second notice after the disconnect reaches the mailbox again.
  ASSERT_EQ(call("act_ind_lote", {indice("12")}), 0);
  ASSERT_EQ(callWith("mailsrv", "read", {"lad12", "retd"}), 0);
  EXPECT_EQ(field("retd", "value"), "1");
  const std::string log = readFile(dir_ + "/bt.log");
  EXPECT_TRUE(contains(log, "Puesto='7', valor='7',max_lote_sus='2'\nVoy a llamarr.......\nHe llamao......\n")) << log;
}

// An ambassador that knows no mailbox: the notice fails, the results stay.
TEST(BatchsrvSinBuzon, MailboxThatDoesNotRunChangesNoResult) {
  Ambassador tam({"btsolo"});
  ASSERT_TRUE(tam.ok());
  const std::string dir = scratch("btsolo");
  std::system(("mkdir -p '" + dir + "/FICHEROS'").c_str());
  writeFile(dir + "/FICHEROS/PUESTO", puestoLine(0) + "\n");
  Server s("BATCHSRV", "btsolo", {}, {"TMP=" + dir, "VEQ_INDIV=" + dir});
  const std::string idx = dir + "/IND";
  ASSERT_EQ(callWith("btsolo", "busca_lote_sus_des", {Param{{"PATH_LOTE_ESTADOS", idx}, {"transa", "3160"}}}), 0);
  EXPECT_EQ(callWith("btsolo", "prim_act", {Param{{"PATH_LOTE_ESTADOS", idx}, {"pto", "7"}}}), 0);
  EXPECT_EQ(field("lotes", "max_lote_sus"), "1");
  const Param act{{"PATH_LOTE_ESTADOS", idx}, {"transa", "3160"}, {"lote_inc", "1"}, {"estado", "2"}, {"pto", "7"}};
  EXPECT_EQ(callWith("btsolo", "act_ind_lote", {act}), 0);
  EXPECT_EQ(field("lotes", "max_lote_sus"), "1");
  EXPECT_EQ(readFile(idx).substr(16, 1), "\2");
}

TEST_F(BatchsrvProceso, WithoutIndivEveryRequestAnswers2) {
  unsetenv("VEQ_INDIV");
  Server s("BATCHSRV", "bt", {"-V", "-l", "bt"}, {"TMP=" + dir_});
  for (const char *fn : {"lote_close", "monta_buffer_ascii", "prim_act", "no_existe"})
    EXPECT_EQ(call(fn, {}), 2) << fn;
  EXPECT_TRUE(contains(readFile(dir_ + "/bt.log"), " UPS-INIT >> Variable de entorno VEQ_INDIV no encontrada\n"));
}

TEST_F(BatchsrvProceso, ResultsAndBadInputNeverStopTheServer) {
  Server s("BATCHSRV", "bt", {}, env());
  EXPECT_EQ(call("lote_close", {"a", "b"}), 4);
  EXPECT_EQ(call("no_existe", {}), 1);
  std::string odd(3075 * 3 + 17, '\0');
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<char>(i * 13);
  writeFile(dir_ + "/ODD", odd);
  writeFile(dir_ + "/IND19", std::string(19, '\x7f'));
  std::string lote;
  for (int i = 0; i < 1000; ++i) lote += "x" + std::to_string(i) + "=" + std::string(5, 'v') + "&";
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
  } cases[] = {
      {"lee_lote", {Param{{"PATH_LOTES", dir_ + "/"}, {"fichero", "ODD"}, {"num_det", "cab"}}}, 0},
      {"lee_lote", {Param{{"PATH_LOTES", dir_ + "/"}, {"fichero", "ODD"}, {"num_det", "ult"}}}, 0},
      {"sumatorio_campos", {Param{{"PATH_LOTES", dir_ + "/"}, {"fichero", "ODD"}}}, 0},
      {"carta_3106", {Param{{"PATH_LOTES", dir_ + "/"}, {"fichero", "ODD"}}, "x", "1e400"}, 0},
      {"sumar_importe", {"PATH_LOTES"}, 10},
      {"act_lote", {Param{{"PATH_LOTES", dir_ + "/"}, {"fichero", "N"}, {"CAMPOS", std::string(5000, 'c')}, {"buffercon", "b"}}}, 301},
      {"busca_lote_sus_des", {Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND19"}, {"transa", "ABCDEFGHIJ"}}}, 0},
      {"busca_lote_1001", {dir_ + "/IND19"}, 0},
      {"mira_lote_sus_des", {Param{{"PATH_LOTE_ESTADOS", dir_ + "/IND19"}, {"lote_inc", "99999999999"}}}, 200},
      {"desmonta_buffer_ascii", {Param{{"LOTE_TOT", lote}, {"fillst", "=&=x&&&"}}, "cab"}, 0},
      {"carga_fillst_lotes", {lote}, 0},
      {"carga_fillst_lotes", {Param{{"a", "b"}}}, 0},
      {"monta_buffer_ascii", {"texto", "T"}, 0},
      {"desmonta_buffer_ascii", {"texto", "det"}, 10},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call(c.fn, c.params), c.rc) << c.fn;
    EXPECT_EQ(upx_call("bt", "upf_getpid", nullptr), 0) << "after " << c.fn;
    EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid())) << "after " << c.fn;
  }
}

}  // namespace

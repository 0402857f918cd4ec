// The pool of transaction definitions: single-file and pool mode, loading
// on demand, the size limit by load time (on a clock of the test), and the
// services' refusals.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"
#include "veq/kernel/clock.h"

using namespace upflocal;
using namespace veq::upf;
using namespace std::chrono_literals;

namespace {

class TrnPool : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    upf_trn_clock(&clock_);
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/pool" +
           std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
  }
  void TearDown() override {
    upf_trn_clock(nullptr);
    Local::TearDown();
  }
  // A definition file of transactions with a one-field send part each.
  void dft(const std::string &file, const std::vector<std::string> &names, const std::string &extra = "") {
    std::ofstream out(dir_ + "/" + file);
    out << extra;
    for (const auto &n : names) out << "TRANSACCION " << n << " 10 ?\nENVIA\nCAMPO A 1:1\nRECIBE\n";
  }
  std::vector<std::string> pool() const {
    std::vector<std::string> out;
    for (const auto &t : DefinicionesPool()) out.push_back(t->nombre);
    return out;
  }
  bool found(const char *name) {
    const Transaccion *t = nullptr;
    return ExisteTransaccion(name, &t) == 1 && t;
  }
  veq::kernel::manual_clock clock_;
  std::string dir_;
};

TEST_F(TrnPool, InitRefusesSizesAndKeepsThePool) {
  ASSERT_EQ(call({"inittrnpool", dir_ + "/", "2", "4"}), 0);
  dft("TX12.DFT", {"TX12_ALTA"});
  ASSERT_TRUE(found("TX12_ALTA"));
  struct Case {
    std::string size, header, message;
  } cases[] = {
      {"0", "4", UPF_T("Tamaño de pool=0, no permitido. Valores válidos entre 1 y 50")},
      {"51", "4", UPF_T("Tamaño de pool=51, no permitido. Valores válidos entre 1 y 50")},
      {"5", "3", UPF_T("Tamaño de cabecera=3, no permitido. Valores válidos entre 4 y 50")},
      {"5", "51", UPF_T("Tamaño de cabecera=51, no permitido. Valores válidos entre 4 y 50")},
      {"x", "4", UPF_T("Tamaño de pool=0, no permitido. Valores válidos entre 1 y 50")},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call({"inittrnpool", dir_ + "/other\\", c.size, c.header}), 4);
    EXPECT_EQ(get("retd", "mensaje"), c.message);
    EXPECT_EQ(pool(), (std::vector<std::string>{"TX12_ALTA"}));
    EXPECT_EQ(std::pair(TamanyoMaximoPool(), PosicionesCabecera()), std::pair(2, 4));
  }
  // Only the directory was replaced.
  EXPECT_EQ(TrnNomFich("TX12_ALTA"), dir_ + "/other/TX12.DFT");
  for (auto params : {std::vector<std::string>{"inittrnpool", dir_, "2"},
                      std::vector<std::string>{"inittrnpool", dir_, "2", image({{"a", "1"}})}}) {
    reply.clear();
    EXPECT_EQ(call(params), 4);
    EXPECT_EQ(get("retd", "mensaje"), UPF_T("Número erróneo de parámetros"));
  }
}

TEST_F(TrnPool, LoadsOnDemandAndFindsWithoutRegardToCase) {
  ASSERT_EQ(call({"inittrnpool", dir_, "10", "8"}), 0);
  dft("TX12.DFT", {"TX12_ALTA", "TX12_BAJA"});
  EXPECT_TRUE(found("TX12_ALTA"));
  std::remove((dir_ + "/TX12.DFT").c_str());
  EXPECT_TRUE(found("TX12_BAJA")) << "read with TX12_ALTA";
  EXPECT_TRUE(found("tx12_alta"));
  reply.clear();
  EXPECT_FALSE(found("TX13_X"));
  EXPECT_EQ(get("retd", "mensaje"),
            UPF_T("No se pudo abrir el fichero de definición de formato de transacciones '") + dir_ + "/TX13.DFT'");
  dft("TX14.DFT", {"TX14_A"});
  reply.clear();
  EXPECT_FALSE(found("TX14_B"));
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Se encontró el fichero '") + dir_ +
                                        UPF_T("/TX14.DFT', pero no se pudo cargar de él la transacción 'TX14_B'"));
  // A name that holds a path separator names no file of the directory.
  dft("ESC.DFT", {"../ESC_X"});
  reply.clear();
  EXPECT_FALSE(found("sub/ESC_X"));
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se encontró la definición de transacción 'sub/ESC_X'"));
}

TEST_F(TrnPool, EvictsByLoadTime) {
  ASSERT_EQ(call({"inittrnpool", dir_, "2", "4"}), 0);
  dft("A.DFT", {"A_1"});
  dft("B.DFT", {"B_1"});
  dft("C.DFT", {"C_1"});
  EXPECT_TRUE(found("B_1"));
  clock_.advance(5s);
  EXPECT_TRUE(found("A_1"));
  clock_.advance(5s);
  EXPECT_TRUE(found("B_1")) << "using a definition does not renew it";
  EXPECT_TRUE(found("C_1"));
  EXPECT_EQ(pool(), (std::vector<std::string>{"A_1", "C_1"}));
  clock_.advance(5s);
  EXPECT_TRUE(found("B_1"));
  EXPECT_EQ(pool(), (std::vector<std::string>{"C_1", "B_1"}));
}

TEST_F(TrnPool, ALoadOnDemandKeepsTheDefinitionItWasFor) {
  ASSERT_EQ(call({"inittrnpool", dir_, "2", "4"}), 0);
  dft("TR.DFT", {"TR_1", "TR_2", "TR_3"});
  EXPECT_TRUE(found("TR_1"));
  EXPECT_EQ(pool(), (std::vector<std::string>{"TR_1", "TR_3"})) << "the next earliest went";
  EXPECT_TRUE(found("TR_2"));
  EXPECT_EQ(pool().size(), 2u);
}

TEST_F(TrnPool, ErrorsEmptyThePoolAndLoadsReplace) {
  ASSERT_EQ(call({"inittrnpool", dir_, "10", "4"}), 0);
  dft("OK.DFT", {"OK_1"});
  dft("BAD.DFT", {"BAD_1"}, "TRANSACCION\n");
  dft("HDR.DFT", {"HDR_1"}, "CABECERA MULTISEGMENTO 6\n");
  ASSERT_TRUE(found("OK_1"));
  EXPECT_FALSE(found("BAD_1"));
  EXPECT_TRUE(pool().empty()) << "a syntax error drops every definition";
  reply.clear();
  EXPECT_FALSE(found("HDR_1"));
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error, línea 1: la cabecera multisegmento ya está definida"));
  EXPECT_TRUE(found("OK_1")) << "read again";

  // cargadeftrn switches to single-file mode; a second file replaces the first.
  dft("S1.DFT", {"S1_A", "S1_B"}, "CABECERA MULTISEGMENTO 6\n");
  dft("S2.DFT", {"S2_A"});
  EXPECT_EQ(call({"cargadeftrn", dir_ + "/S1.DFT"}), 0);
  EXPECT_EQ(pool(), (std::vector<std::string>{"S1_A", "S1_B"}));
  EXPECT_EQ(PosicionesCabecera(), 6);
  EXPECT_EQ(call({"cargadeftrn", dir_ + "/S2.DFT"}), 0);
  EXPECT_EQ(pool(), (std::vector<std::string>{"S2_A"}));
  EXPECT_EQ(PosicionesCabecera(), 0) << "a new file starts without a header size";
  reply.clear();
  EXPECT_FALSE(found("S1_A"));
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se encontró la definición de transacción 'S1_A'"));
  EXPECT_EQ(call({"cargadeftrn", dir_ + "/S1.DFT"}), 0);
  EXPECT_EQ(call({"descarga_transacciones"}), 0);
  EXPECT_TRUE(pool().empty());
  EXPECT_EQ(PosicionesCabecera(), 0);
}

TEST_F(TrnPool, LoadingServiceRefusals) {
  reply.clear();
  EXPECT_EQ(call({"cargadeftrn"}), 4);
  EXPECT_EQ(call({"cargadeftrn", image({{"a", "b"}})}), 4);
  EXPECT_EQ(get("retd", "mensaje"), "<none>");
  EXPECT_EQ(call({"cargadeftrn", dir_ + "/none.DFT"}), 5);
  EXPECT_EQ(get("retd", "mensaje"),
            UPF_T("No se pudo abrir el fichero de definición de formato de transacciones '") + dir_ + "/none.DFT'");
  reply.clear();
  EXPECT_EQ(call({"cargadeftrn", dir_}), 7) << "a directory cannot be read";
  EXPECT_EQ(get("retd", "mensaje"),
            UPF_T("Error de lectura del fichero de definición de formato de transacciones '") + dir_ + "'");
}

}  // namespace

// The office profile and "carga_ini": the four applications of the
// workstation into "CONSTAN", the private configuration, composition and
// dictionary loaded from it; missing settings, applications and files; a
// profile locked by a writer.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "upf_local_fixture.h"

namespace {

using upflocal::call;
using upflocal::image;

const char *kProfile =
    "; oficina de prueba\n"
    "[GENERAL_OF]\n"
    "OFICINA=0123\n"
    "  NOMBRE = \"Oficina Central\"  \n"
    "sin igual\n"
    "[ tpcom_of ]\n"
    "HOST=$(VEQ_TEST_HOST)\n"
    "OFICINA=9999\n"
    "[GENERAL_P01]\n"
    "PUESTO=01\n"
    "[GENERAL_P07]\n"
    "PUESTO=07\n"
    "[TPCOM_P07]\n"
    "IMPRESORA=LPT1\n";

class Profile : public upflocal::Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/ofic" + std::to_string(getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    write("attr.txt", "XXXXCLAVE1!0A*0100!\nXXXXCLAVE2!0A*0000!\n");
    write("prop.txt", "0ANUMC1005012\n0BALFA0000010\n");
    write("dic.txt", "CTA [cuenta] = NUMC\n");
    write("ofic.ini", kProfile);
    config("");
    setenv("PTO", "07", 1);
    setenv("CONFIG_OFIC", (dir_ + "/ofic.ini").c_str(), 1);
    setenv("VEQTPC_APPL", (dir_ + "/tpc.cfg").c_str(), 1);
    setenv("VEQ_TEST_HOST", "HOST01", 1);
    veq::upf::upf_set_clock(&clock_);
  }
  void TearDown() override {
    for (const char *v : {"PTO", "CONFIG_OFIC", "VEQTPC_APPL", "VEQ_TEST_HOST"}) unsetenv(v);
    Local::TearDown();
  }
  void write(const std::string &name, const std::string &text) { std::ofstream(dir_ + "/" + name, std::ios::binary) << text; }
  // The private configuration; without is a variable to leave out.
  void config(const std::string &without) {
    std::string text = "!OTRA\nX = 1\n!general  ficheros\n";
    for (const char *v : {"FICHERO_ATRIBUTOS", "FICHERO_PROPIEDADES", "FICHERO_DICCIONARIO"}) {
      const std::string file = std::string(v) == "FICHERO_ATRIBUTOS" ? "attr.txt"
                               : std::string(v) == "FICHERO_PROPIEDADES" ? "prop.txt"
                                                                          : "dic.txt";
      if (without != v) text += std::string(v) + " = " + dir_ + "/" + file + "\n";
    }
    write("tpc.cfg", text);
  }
  static std::string withoutLastApplication() {
    const std::string all = kProfile;
    return all.substr(0, all.find("[TPCOM_P07]"));
  }
  int cargaIni() {
    reply.clear();
    return call({"carga_ini"});
  }

  std::string dir_;
  veq::kernel::manual_clock clock_;
};

TEST_F(Profile, CargaIniReadsTheWorkstationsApplicationsAndInitialises) {
  ASSERT_EQ(cargaIni(), 0) << get("retd", "mensaje");
  EXPECT_EQ(reply.list("CONSTAN"),
            (std::vector<std::string>{"OFICINA=0123", "NOMBRE=Oficina Central", "HOST=HOST01", "OFICINA=9999", "PUESTO=07",
                                      "IMPRESORA=LPT1", "FICHERO_ATRIBUTOS=" + dir_ + "/attr.txt",
                                      "FICHERO_PROPIEDADES=" + dir_ + "/prop.txt", "FICHERO_DICCIONARIO=" + dir_ + "/dic.txt"}));
  EXPECT_EQ(clock_.now().count(), 0) << "no wait after a reading that succeeds";
  reply.clear();
  EXPECT_EQ(call({"compbuf", "CLAVE1", "1", image({{"NUMC", "42"}})}), 0);
  EXPECT_EQ(get("retd", "mensaje"), "^\x0A" "00042^\xFF");
  reply.clear();
  EXPECT_EQ(call({"traduce_con_denom", image({{"NUMC", "42"}})}), 0);
  EXPECT_EQ(reply.list("retd"), (std::vector<std::string>{"CTA=42", "denom_CTA=cuenta"}));

  // A second call reads everything again: the composition reports its
  // first load, the dictionary is read anew.
  write("dic.txt", "OTRA = NUMC\n");
  ASSERT_EQ(cargaIni(), 0) << get("retd", "mensaje");
  reply.clear();
  EXPECT_EQ(call({"traduce", image({{"NUMC", "42"}})}), 0);
  EXPECT_EQ(reply.list("retd"), (std::vector<std::string>{"OTRA=42"}));
}

TEST_F(Profile, Failures) {
  struct Case {
    std::string what;
    std::function<void()> prepare;
    int rc;
    std::string mensaje;
  } cases[] = {
      {"no PTO", [] { unsetenv("PTO"); }, 8, "No existe la variable de entorno 'PTO'"},
      {"no CONFIG_OFIC", [] { unsetenv("CONFIG_OFIC"); }, 8, "No existe la variable de entorno CONFIG_OFIC"},
      {"no VEQTPC_APPL", [] { unsetenv("VEQTPC_APPL"); }, 8, "No existe la variable de entorno VEQTPC_APPL"},
      {"no TPCOM_P07", [this] { write("ofic.ini", withoutLastApplication()); }, 9, "Error 6 en lee_ini de TPCOM_P07"},
      {"PTO is text", [] { setenv("PTO", "7", 1); }, 9, "Error 6 en lee_ini de GENERAL_P7"},
      {"unknown variable", [] { unsetenv("VEQ_TEST_HOST"); }, 9, "Error 1101 en lee_ini de TPCOM_OF"},
      {"no dictionary file", [this] { config("FICHERO_DICCIONARIO"); }, 9, "<none>"},
      {"no such configuration", [this] { setenv("VEQTPC_APPL", (dir_ + "/none.cfg").c_str(), 1); }, 9,
       "No se pudo abrir '" + dir_ + "/none.cfg'"},
      {"attributes missing", [this] { write("attr.txt", "XXXXCLAVE1!0A*0100!\n"); }, 7,
       UPF_T("Error físico al inicializar composición buffer envío\n")},
      {"dictionary missing", [this] { write("dic.txt", "X = A(\n"); }, 6,
       UPF_T("Diccionario, línea 1: Hay un paréntesis sin cerrar en el campo destino 'X'")},
  };
  for (const Case &c : cases) {
    SetUp();
    c.prepare();
    EXPECT_EQ(cargaIni(), c.rc) << c.what;
    const auto all = reply.list("retd");
    EXPECT_EQ(all.empty() ? "<none>" : all.back(), c.mensaje == "<none>" ? c.mensaje : "mensaje=" + c.mensaje) << c.what;
  }
  // Applications read before a failure stay in "CONSTAN".
  SetUp();
  write("ofic.ini", withoutLastApplication());
  EXPECT_EQ(cargaIni(), 9);
  EXPECT_EQ(reply.list("CONSTAN"), (std::vector<std::string>{"OFICINA=0123", "NOMBRE=Oficina Central", "HOST=HOST01",
                                                              "OFICINA=9999", "PUESTO=07"}));
  // A syntax error of the composition files stays: later calls report it.
  SetUp();
  write("prop.txt", "0ANUMC100501\n0BALFA0000010\n");
  EXPECT_EQ(cargaIni(), 6);
  write("prop.txt", "0ANUMC1005012\n0BALFA0000010\n");
  EXPECT_EQ(cargaIni(), 6);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error de sintaxis al inicializar composición buffer envío\n"));
  EXPECT_EQ(call({"carga_ini", "x"}), 4);
}

TEST_F(Profile, LockedOrMissingProfileGivesUpAfterAHundredAttempts) {
  const std::string path = dir_ + "/ofic.ini";
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // a writer holds the profile
  EXPECT_EQ(cargaIni(), 9);
  EXPECT_EQ(get("retd", "mensaje"), "Error 2 en lee_ini de GENERAL_OF");
  // 99 pauses of 100 ms between the 100 attempts.
  EXPECT_EQ(clock_.now(), std::chrono::milliseconds(9900));
  ::close(fd);
  EXPECT_EQ(cargaIni(), 0) << get("retd", "mensaje");

  reply.clear();
  EXPECT_EQ(lee_ini((dir_ + "/none.ini").c_str(), "GENERAL_OF", "CONSTAN"), 2);
  EXPECT_EQ(lee_ini(path.c_str(), "NADA", "CONSTAN"), 6);
  write("empty.ini", "[VACIA]\n[OTRA]\nA=1\n");
  EXPECT_EQ(lee_ini((dir_ + "/empty.ini").c_str(), "VACIA", "CONSTAN"), 6);  // no keys: no application
}

TEST_F(Profile, BadProfileLines) {
  // Lines without a name or without '=', a long value, a NUL byte ending a
  // line, quoted names and values; the keys of the first section of a name
  // only; "[sin cerrar" names a section without its ']'.
  write("bad.ini", "[GENERAL_OF]\n=sin nombre\nsin igual\nB=" + std::string(5000, 'b') + "\nC=x" + std::string(1, '\0') +
                       "y\n'D'='4'\n[sin cerrar\nA=1\n[general_of]\nF=6\n");
  reply.clear();
  EXPECT_EQ(lee_ini((dir_ + "/bad.ini").c_str(), "GENERAL_OF", "CONSTAN"), 0);
  EXPECT_EQ(reply.list("CONSTAN"), (std::vector<std::string>{"B=" + std::string(5000, 'b'), "C=x", "D=4"}));
  reply.clear();
  EXPECT_EQ(lee_ini((dir_ + "/bad.ini").c_str(), "SIN CERRAR", "CONSTAN"), 0);
  EXPECT_EQ(reply.list("CONSTAN"), (std::vector<std::string>{"A=1"}));
}

}  // namespace

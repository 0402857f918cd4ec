// SNDALERT through the real ambassador: the text's '@' as line feeds in
// the queue, the pre-registration of an unknown workstation, the limits
// checked before any call, the exit codes of the failures, and the header
// lines.
#include <regex>

#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/bind_misc.h"
#include "veq/upf.h"
#include "veq/upx.h"

namespace sndalert_test {

const char *const kCap =
    "MAILSRV : fn=MAILSRV : us=multi : as=all : du=permanent : cl=bank\n"
    "ALTASRV : fn=sndaltsrv : us=multi : as=all : cl=bank\n";

struct Salida {
  int exit;
  std::string out;
};

// SNDALERT with its arguments (each quoted for the shell).
Salida sndalert(const std::vector<std::string> &args) {
  std::string cmd = upftest::stageBin() + "SNDALERT";
  for (const auto &a : args) cmd += " '" + a + "'";
  FILE *p = popen(cmd.c_str(), "r");
  Salida r{-1, {}};
  if (!p) return r;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) r.out += line;
  const int st = pclose(p);
  r.exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class Sndalert : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = upftest::scratch("snd");
    tam_ = std::make_unique<tamtest::Tam>(kCap, std::vector<std::pair<std::string, std::string>>{{"TMP", tmp_}});
    ASSERT_TRUE(tam_->ok()) << tam_->early();
  }
  void TearDown() override { upx_end(); }
  std::string tmp_;
  std::unique_ptr<tamtest::Tam> tam_;
};

TEST_F(Sndalert, AnUnknownWorkstationIsPreRegisteredAndTheTextKeepsItsLineFeeds) {
  const Salida r = sndalert({"MAILSRV", "7", "AVISO", "a@b"});
  EXPECT_EQ(r.exit, 0) << r.out;
  EXPECT_TRUE(upftest::contains(
      r.out, "Retorno=3\n" + std::string(UPF_T("El puesto '7' no está dado de alta. Realizando prealta...\n")) +
                 "Prealta efectuada. Reintentando...\nRetorno=0\n"
                 "La llamada se ha realizado satisfactoriamente\n"))
      << r.out;
  EXPECT_TRUE(upftest::contains(r.out, "         Texto de alerta:'a@b'\n")) << r.out;
  ASSERT_EQ(upx_call("MAILSRV", "get", "7", "retd", nullptr), 0);
  EXPECT_EQ(upftest::field("retd", "ALERTA"), "AVISO");
  EXPECT_EQ(upftest::field("retd", "TEXTO"), "a\nb");
  // A known workstation: one put.
  const Salida again = sndalert({"MAILSRV", "7", "OTRA", "c"});
  EXPECT_EQ(again.exit, 0);
  EXPECT_FALSE(upftest::contains(again.out, "prealta")) << again.out;
}

TEST_F(Sndalert, CommandLineErrorsEndBeforeAnyCall) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string text;
  } cases[] = {
      {{"MAILSRV", "7", "AVISO"}, 10, "Uso: SNDALERT <NombreMailsrv> <Puesto> <Tipo> <Texto>\n"},
      {{"MAILSRV", "7", "AVISO", "x", "y"}, 10, "Uso: SNDALERT <NombreMailsrv> <Puesto> <Tipo> <Texto>\n"},
      {{"MAILSRV", std::string(11, '7'), "AVISO", "x"}, 11, UPF_T("Longitud excesiva de parámetros\n")},
      {{std::string(31, 'M'), "7", "AVISO", "x"}, 11, UPF_T("Longitud excesiva de parámetros\n")},
      {{"MAILSRV", "7", std::string(31, 'T'), "x"}, 11, UPF_T("Longitud excesiva de parámetros\n")},
      {{"MAILSRV", "7", "AVISO", std::string(256, 'x')}, 11, UPF_T("Longitud excesiva de parámetros\n")},
  };
  for (const Case &c : cases) {
    const Salida r = sndalert(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.out;
    EXPECT_TRUE(upftest::contains(r.out, c.text)) << r.out;
    EXPECT_FALSE(upftest::contains(r.out, "Retorno=")) << r.out;
  }
  EXPECT_TRUE(tam_->servers().empty());  // no server was started
}

TEST_F(Sndalert, FailuresOfTheServerExitWithTen) {
  const Salida alta = sndalert({"ALTASRV", "7", "AVISO", "x"});
  EXPECT_EQ(alta.exit, 10) << alta.out;
  EXPECT_TRUE(upftest::contains(alta.out, "Retorno=3\n")) << alta.out;
  EXPECT_TRUE(upftest::contains(alta.out, "No se pudo dar de alta el puesto\n")) << alta.out;
  EXPECT_FALSE(upftest::contains(alta.out, "Reintentando")) << alta.out;
  const Salida none = sndalert({"NOSUCHSRV", "7", "AVISO", "x"});  // the ambassador cannot start it
  EXPECT_EQ(none.exit, 10) << none.out;
  EXPECT_TRUE(std::regex_search(none.out, std::regex("Retorno=-[1-5]\n"))) << none.out;
}

TEST_F(Sndalert, HeaderLinesWithTheDateAndTheIdentItems) {
  const std::time_t before = std::time(nullptr);
  const Salida r = sndalert({"MAILSRV", "7", "AVISO", "x"});
  const std::time_t after = std::time(nullptr);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 9u) << r.out;
  EXPECT_EQ(lines[0], std::string(24, '='));
  EXPECT_EQ(lines[2], std::string(24, '='));
  // As Python's time.ctime writes it: "Fri Dec  4 04:27:58 2026".
  bool match = false;
  for (std::time_t t = before; t <= after && !match; ++t) {
    char want[64] = "";
    ctime_r(&t, want);
    want[24] = '\0';
    match = lines[1] == want;
  }
  EXPECT_TRUE(match) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] \d\d:\d\d:\d\d \d{4})")))
      << lines[1];
  EXPECT_EQ(lines[3], UPF_T("SNDALERT - Envío de mensajes por el buzón de VEQ"));
  auto id = [](int n) { return std::string(veq_ident(n) ? veq_ident(n) : ""); };
  EXPECT_EQ(lines[4],
            UPF_T("Preparado para versión VEQ: ") + id(2) + " " + id(3) + " " + id(4) + " " + id(5) + " " + id(6));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "              Nombre UPS:'MAILSRV'");
  EXPECT_EQ(lines[7], UPF_T("Puesto lógico de destino:'7'"));
  EXPECT_EQ(lines[8], "          Tipo de alerta:'AVISO'");
}

}  // namespace sndalert_test

// Shared state and trace log: first values, log numbers of processes
// attached at once, the trace levels, the depth of nested operations, the
// masked password, and the log made anew without following a link.
#include "tc_fixture.h"

namespace tc_state_test {

using namespace tc_test;

TEST_F(TelctiTest, FirstValuesAndOneNumberedLogPerProcess) {
  helper a = start();
  EXPECT_EQ(a.ask("seg"),
            "attached=1 verbose=1 socket=0 invoke=0 listener=0 runtime=0 call=0 transfers=0 line=OFF logon=OFF "
            "evcall=0 evkind=0 error=");
  EXPECT_EQ(a.ask("log"), (dir / "TELCTI.001").string());
  helper b = start();
  EXPECT_EQ(b.ask("log"), (dir / "TELCTI.002").string());
  EXPECT_TRUE(has_line(log(1), "DLL_INIT: Abriendo fichero de Log..."));
  EXPECT_TRUE(has_line(log(2), "DLL_INIT: Abriendo fichero de Log..."));
  EXPECT_EQ(b.ask("exit"), "bye");
  b.finish();
  // B's detach only counted down and closed its log.
  EXPECT_TRUE(has_line(log(2), "DLL_TERM: Usuarios activos: 1. Proceso: "));
  EXPECT_TRUE(has_line(log(2), "DLL_TERM: Cerrando fichero de Log... Proceso: "));
  EXPECT_EQ(a.ask("seg").substr(0, 10), "attached=1");

  // The count gives 2 again, a number free now; while B2 writes it, the
  // next process gets 3 even when the count says 2.
  helper b2 = start();
  EXPECT_EQ(b2.ask("log"), (dir / "TELCTI.002").string());
  EXPECT_EQ(a.ask("exit"), "bye");
  a.finish();
  helper c = start();
  EXPECT_EQ(c.ask("seg").substr(0, 10), "attached=2");
  EXPECT_EQ(c.ask("log"), (dir / "TELCTI.003").string());
}

TEST_F(TelctiTest, LevelZeroMakesTheFileEmptyAndWritesNothing) {
  std::ofstream(dir / "TELCTI.002") << "lines of an older run\n";
  helper a = start();
  EXPECT_EQ(a.ask("verbose 0"), "0");
  helper b = start();
  EXPECT_EQ(b.ask("linea"), "OFF\\x00\\x00");
  EXPECT_EQ(b.ask("exit"), "bye");
  b.finish();
  ASSERT_TRUE(fs::exists(dir / "TELCTI.002"));
  EXPECT_EQ(fs::file_size(dir / "TELCTI.002"), 0u);
}

TEST_F(TelctiTest, LevelFourIndentsTheInnerOperationTwoBlanksDeeper) {
  helper a = start();
  EXPECT_EQ(a.ask("verbose 4"), "0");
  a.ask("window");
  EXPECT_EQ(a.ask("init"), "0");
  const auto ls = lines_of(log(1));
  auto indent_of = [&](const std::string &text) -> int {
    for (const auto &l : ls)
      if (body(l) == cp850(text)) return static_cast<int>(l.size() - cp850(text).size() - 14);
    return -1;
  };
  // "hh:mm:ss.mmm -" then a blank in a field of twice the depth.
  const int outer = indent_of("VEQInit: Entrada en la función");
  const int inner = indent_of("LISTACrear: Entrada en la función");
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(inner, outer + 2);
  EXPECT_EQ(indent_of("VEQInit: Salida de la función"), outer);
  // The level is shared: the next process traces at 4 from its attach.
  helper b = start();
  b.ask("linea");
  EXPECT_TRUE(has_line(log(2), cp850("VEQEstadoLinea: Entrada en la función")));
}

TEST_F(TelctiTest, LevelFiveShowsStarsForThePasswordInEveryLine) {
  helper a = start();
  EXPECT_EQ(a.ask("verbose 5"), "0");
  EXPECT_EQ(a.ask("setsocket 7"), "0");
  EXPECT_EQ(a.ask("conectar 1.0 CTI PUESTO7 2.1 agente1 s3cr3tPw rec1"), "0");
  const std::string l = log(1);
  EXPECT_EQ(l.find("s3cr3tPw"), std::string::npos);
  EXPECT_NE(l.find("VEQConectar: Trama de logon: "), std::string::npos);
  EXPECT_NE(l.find("<pwd>********</pwd>"), std::string::npos);
  EXPECT_NE(l.find(cp850("Password: ********, Recurso: rec1")), std::string::npos);
  EXPECT_NE(l.find(cp850("Contraseña: ********")), std::string::npos);
  // The frame itself still carries it to the server.
  const auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[1].find("<pwd>s3cr3tPw</pwd>"), std::string::npos);
}

TEST_F(TelctiTest, ALinkPlantedUnderTheLogNameIsNotWrittenThrough) {
  const fs::path target = dir / "elsewhere.txt";
  std::ofstream(target) << "keep me\n";
  fs::create_symlink(target, dir / "TELCTI.001");
  helper a = start();
  EXPECT_EQ(a.ask("log"), (dir / "TELCTI.001").string());
  EXPECT_EQ(slurp(target), "keep me\n");
  EXPECT_FALSE(fs::is_symlink(dir / "TELCTI.001"));
  struct stat st{};
  ASSERT_EQ(lstat((dir / "TELCTI.001").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(has_line(log(1), "DLL_INIT: Abriendo fichero de Log..."));
}

}  // namespace tc_state_test

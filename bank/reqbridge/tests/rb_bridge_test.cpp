// REQBRIDGE as a process between a file and the distributor: a message in
// the file becomes a request, a delivered request goes into the file, a
// "DESCONEXION" stops the bridge; one bridge per name; the start-up
// failures with their pop-up texts, log lines and the answer "ERRORES AL
// ARRANCAR"; the start command per request; a locked file; the stand-in
// distributor that answers 5 every time.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>

#include <cstdio>
#include <string>

#include "rq_fixture.h"
#include "veq/reqdist.h"

namespace rb_bridge_test {

namespace k = veq::kernel;
using rq_test::eventually;
using rq_test::read_file;
using rq_test::write_file;

class Bridge : public rq_test::run_case {
 protected:
  void SetUp() override {
    run_case::SetUp();
    setenv("REQDIST_CMDPATH", base().c_str(), 1);
    write_file(base() + "/ARRANQUE.CMD", "");
  }
  void TearDown() override {
    for (auto &c : bridges_)
      if (c.running()) c.kill(SIGKILL);
    run_case::TearDown();
  }

  std::string comm() const { return base() + "/tele.txt"; }
  std::string log() const { return read_file(tmp() + "/TELE.log"); }
  std::string err_text(int n) const { return read_file(base() + "/err" + std::to_string(n) + ".txt"); }

  // Starts a bridge with the arguments, in a session of its own (no
  // terminal: the pop-ups go to standard error, err<n>.txt). Its index.
  int start(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    const int n = static_cast<int>(bridges_.size());
    k::unique_fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    k::unique_fd err(open((base() + "/err" + std::to_string(n) + ".txt").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    k::spawn_options o;
    o.program = REQBRIDGE;
    o.argv = {"REQBRIDGE"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    // The given entries replace those of this process.
    for (const std::string &e : k::environment_copy()) {
      const std::string key = e.substr(0, e.find('=') + 1);
      bool replaced = false;
      for (const std::string &mine : env) replaced = replaced || mine.rfind(key, 0) == 0;
      if (!replaced) o.env.push_back(e);
    }
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.stdin_fd = null.get();
    o.stdout_fd = null.get();
    o.stderr_fd = err.get();
    o.new_session = true;
    bridges_.emplace_back();
    EXPECT_EQ(k::spawn(o, bridges_.back()), k::err::ok);
    return n;
  }
  int wait_end(int n) {
    k::exit_status st;
    EXPECT_EQ(bridges_[n].wait(st, kn_test::patience), k::err::ok);
    return st.exited ? st.code : -1;
  }
  std::vector<std::string> standard() const { return {"-aTELE", "-f" + comm(), "-pARRANQUE", "-t20", "-v6"}; }

  // The handle of the registration named `name`, 0 while there is none.
  static uint32_t handle_of(const std::string &name) {
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    rd_list(out);
    std::fclose(out);
    const std::string l(text, size);
    std::free(text);
    const std::size_t at = l.find(": '" + name + "' pid");
    if (at == std::string::npos) return 0;
    const std::size_t start = l.rfind(' ', at) + 1;
    return static_cast<uint32_t>(std::stoul(l.substr(start, at - start)));
  }
  uint32_t client(const char *name) {
    uint32_t h = 0;
    const PM_HWND w = window();
    EXPECT_EQ(APLICACION_crear(name, w, 4200, 101, w, 4200, 102, w, 4200, 103, 1, &h), RD_OK);
    return h;
  }
  static uint32_t req_of(const std::string &post) {
    return static_cast<uint32_t>(std::stoul(post.substr(post.find(' ') + 1)));
  }

  std::vector<k::child> bridges_;
};

TEST_F(Bridge, ExchangesRequestsAndStopsAtDesconexion) {
  const uint32_t apl1 = client("APL1");
  const int b = start(standard());
  ASSERT_TRUE(eventually([] { return handle_of("TELE") != 0; }));
  const uint32_t tele = handle_of("TELE");

  // The application's three lines become a request to APL1; the file is
  // emptied.
  write_file(comm(), "APL1\nCONSULTA\nCUENTA 1234");
  const std::string post = wait_post();
  ASSERT_EQ(post.substr(0, 4), "101 ");
  const uint32_t req = req_of(post);
  char name[256], data[256], answer[256];
  uint32_t c = 0, s = 0, u1, u2;
  ASSERT_EQ(PETICION_consultar(req, name, &c, &s, &u1, &u2, data, answer), RD_OK);
  EXPECT_STREQ(name, "CONSULTA");
  EXPECT_EQ(c, tele);
  EXPECT_EQ(s, apl1);
  EXPECT_STREQ(data, "CUENTA 1234");
  EXPECT_EQ(read_file(comm()), "");
  // The answer reaches the bridge as 102: it deletes the request.
  ASSERT_EQ(PETICION_modificar(req, 1, "HECHO"), RD_OK);
  EXPECT_TRUE(eventually([&] { return PETICION_borrar(req) == RD_UNKNOWN; }));

  // A request sent to TELE is written for the application and answered;
  // the bridge leaves a file that starts with its own name alone.
  char buf[256] = {};
  uint32_t mine = 0;
  ASSERT_EQ(PETICION_crear("SALDO", apl1, "TELE", "DATOS DEL SALDO", buf, &mine), RD_OK);
  EXPECT_EQ(wait_post(), "102 " + std::to_string(mine));
  EXPECT_EQ(read_file(comm()), "TELE\nSALDO\nDATOS DEL SALDO");
  ASSERT_EQ(PETICION_borrar(mine), RD_OK);
  // A general message goes into the file with an empty third line.
  write_file(comm(), "");
  ASSERT_EQ(MGP_crear("CIERRE A LAS 15"), RD_OK);
  EXPECT_TRUE(eventually([&] { return read_file(comm()) == "TELE\nCIERRE A LAS 15\n"; }));

  // "DESCONEXION" is written and answered, then the bridge stops.
  ASSERT_EQ(PETICION_crear("DESCONEXION", apl1, "TELE", "", buf, &mine), RD_OK);
  std::string got = wait_post();
  while (got.rfind("103 ", 0) == 0) got = wait_post();
  EXPECT_EQ(got, "102 " + std::to_string(mine));
  EXPECT_EQ(read_file(comm()), "TELE\nDESCONEXION\n");
  EXPECT_EQ(wait_end(b), 0);
  EXPECT_EQ(handle_of("TELE"), 0u);
  const std::string l = log();
  for (const char *line : {"-------------  Primera entrada -------------\n", "Inicio: Nombre aplicación asociada=TELE\n",
                           "Inicio: Frecuencia de muestreo=20 milisegundos\n", ">PeticionTele2Dist\n",
                           "Recibida petición de desconexión\n", "ControlMensajes: Recibido mensaje: 4200(1068h)\n",
                           "PeticionMGP: Mensaje General Preferente recibido: CIERRE A LAS 15\n",
                           "------------- Programa terminado -------------\n"})
    EXPECT_NE(l.find(line), std::string::npos) << line << l;
  EXPECT_EQ(l.substr(0, 1), "[");
  EXPECT_EQ(l.substr(19, 2), ":-");  // "[dd/mm]hh:mm:ss.mmm:"
}

TEST_F(Bridge, OwnNameAndLockedFilesAreLeftAlone) {
  client("APL1");
  start(standard());
  ASSERT_TRUE(eventually([] { return handle_of("TELE") != 0; }));
  write_file(comm(), "TELEFONO\nX\nY");  // begins with TELE: still for the application
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read_file(comm()), "TELEFONO\nX\nY");
  // Locked by the application: busy until it lets go.
  k::unique_fd held(open(comm().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
  const std::string text = "APL1\nPIDE\nD";
  ASSERT_EQ(ftruncate(held.get(), 0), 0);
  ASSERT_EQ(write(held.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(no_post());
  EXPECT_EQ(read_file(comm()), "APL1\nPIDE\nD");
  held.reset();
  EXPECT_EQ(wait_post().substr(0, 4), "101 ");
  EXPECT_EQ(read_file(comm()), "");
}

TEST_F(Bridge, SecondBridgeOfTheNameTouchesNothing) {
  start(standard());
  ASSERT_TRUE(eventually([] { return handle_of("TELE") != 0; }));
  const uint32_t first = handle_of("TELE");
  write_file(comm(), "TELE\nESPERA\n");
  const std::string before = log();
  const int second = start({"-aTELE", "-f" + base() + "/otro.txt", "-pARRANQUE"});
  EXPECT_EQ(wait_end(second), 0);
  EXPECT_EQ(err_text(second), "¡Ya existe otro proceso TELE activo!\n");
  EXPECT_FALSE(rq_test::fs::exists(base() + "/otro.txt"));
  EXPECT_EQ(read_file(comm()), "TELE\nESPERA\n");
  EXPECT_EQ(log().substr(0, before.size()), before);  // not truncated
  EXPECT_EQ(handle_of("TELE"), first);
}

TEST_F(Bridge, StartUpFailuresAnswerThePendingRequest) {
  const uint32_t apl1 = client("APL1");
  struct row {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string popup, log_line;
  } rows[] = {
      {"wrong option", {"-aTELE", "-f" + comm(), "-pARRANQUE", "-x1"}, {},
       "Se ha llamado al proceso 'REQBRIDGE' con parámetros erróneos (ver log)\n",
       "Inicio: Parámetro incorrecto (argv[4]='-x1')\n"},
      {"missing options", {"-aTELE", "-t0"}, {}, "Se ha llamado al proceso 'REQBRIDGE' con parámetros erróneos (ver log)\n",
       "*** No se ha encontrado parámetro(s) obligatorio(s): '-f' '-p'\n"},
      {"file", {"-aTELE", "-f" + base() + "/no/hay/tele.txt", "-pARRANQUE"}, {},
       "No se puede acceder al fichero '" + base() + "/no/hay/tele.txt'\n", "No se puede acceder al fichero"},
      {"distributor", standard(), {"VEQ_LIBPATH=" + base() + "/nodist"}, "",
       "CargaDistribuidor: No se ha podido cargar la dll REQDIST\n"},
      {"start command", {"-aTELE", "-f" + comm(), "-pFALLA", "-t20"}, {}, "", "*** Resultado de '"},
  };
  rq_test::fs::create_directories(base() + "/nodist");
  write_file(base() + "/nodist/libreqdist.so", "no es una biblioteca");
  write_file(base() + "/FALLA.CMD", "exit 3\n");
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    char buf[256] = {};
    uint32_t req = 0;
    ASSERT_EQ(PETICION_crear("PIDE", apl1, "TELE", "", buf, &req), RD_OK);
    const int b = start(r.args, r.env);
    EXPECT_EQ(wait_end(b), 0);
    EXPECT_EQ(err_text(b), r.popup);
    const std::string l = log();
    EXPECT_NE(l.find(r.log_line), std::string::npos) << l;
    EXPECT_NE(l.find("La aplicación no puede continuar\n"), std::string::npos) << l;
    if (r.log_line.rfind("*** No se ha", 0) == 0 || r.log_line.rfind("Inicio: Par", 0) == 0) {
      for (const char *usage : {"*** Parámetros válidos:\n",
                                "***    -a<aplic.>  - Nombre de la aplicación asociada (p.ej.TELE)\n",
                                "***    -f<fichero> - Nombre del fichero de comunicación (path completo)\n",
                                "***    -p<fichero> - Nombre del fichero de arranque de la aplicación remota\n",
                                "***    -t<tiempo>  - Tiempo (en ms) entre muestreos del fichero de comunicaciones\n",
                                "***    -v<nivel>   - Nivel de detalle del fichero de log\n",
                                "***    -g          - Volver a llamar el cmd de arranque al recibir GETFOCUS\n"})
        EXPECT_NE(l.find(usage), std::string::npos) << usage;
    }
    if (std::string(r.what) == "missing options") {
      EXPECT_NE(l.find("Inicio: Frecuencia de muestreo=1000 milisegundos\n"), std::string::npos) << l;
    }
    if (std::string(r.what) == "start command") {
      EXPECT_NE(l.find("*** Resultado de '" + base() + "\\FALLA.CMD': 3\n"), std::string::npos) << l;
    }
    if (std::string(r.what) == "distributor") {
      // Without a distributor nobody can be answered.
      EXPECT_EQ(PETICION_borrar(req), RD_OK);
      continue;
    }
    // The requester learns of the failure.
    EXPECT_EQ(wait_post(), "102 " + std::to_string(req));
    char name[256], data[256], answer[256];
    uint32_t c, s, u1, u2;
    ASSERT_EQ(PETICION_consultar(req, name, &c, &s, &u1, &u2, data, answer), RD_OK);
    EXPECT_STREQ(answer, "ERRORES AL ARRANCAR");
    ASSERT_EQ(PETICION_borrar(req), RD_OK);
  }
}

TEST_F(Bridge, PendingRequestAtStartIsDeliveredAndAnsweredOnce) {
  const uint32_t apl1 = client("APL1");
  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear("PIDE", apl1, "TELE", "PRIMERA", buf, &req), RD_OK);
  start(standard());
  EXPECT_EQ(wait_post(), "102 " + std::to_string(req));
  EXPECT_EQ(read_file(comm()), "TELE\nPIDE\nPRIMERA");
  ASSERT_EQ(PETICION_borrar(req), RD_OK);  // the client deletes the answered request
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(no_post());  // no second answer
  EXPECT_NE(handle_of("TELE"), 0u);
}

TEST_F(Bridge, PopUpOnATerminalWaitsForOneKey) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  k::unique_fd m(master), s(slave);
  k::spawn_options o;
  o.program = REQBRIDGE;
  o.argv = {"REQBRIDGE", "-aTELE", "-x"};
  o.inherit_env = true;
  o.stdin_fd = slave;
  o.new_session = true;
  k::child c;
  ASSERT_EQ(k::spawn(o, c), k::err::ok);
  const std::string text = "Se ha llamado al proceso 'REQBRIDGE' con parámetros erróneos (ver log)";
  const int chars = 70;  // á and ó are one character each
  std::string screen;
  ASSERT_TRUE(eventually([&] {
    pollfd p{master, POLLIN, 0};
    char b[512];
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = read(master, b, sizeof b);
      if (n <= 0) break;
      screen.append(b, static_cast<std::size_t>(n));
    }
    return screen.find(text) != std::string::npos;
  })) << screen;
  // Rows 9 to 19 (10 to 20 counted from 1) in reverse video, the text on row 11.
  EXPECT_NE(screen.find("\x1b[7m\x1b[10;1H" + std::string(80, ' ')), std::string::npos);
  EXPECT_NE(screen.find("\x1b[20;1H" + std::string(80, ' ')), std::string::npos);
  EXPECT_EQ(screen.find("\x1b[21;1H"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[12;" + std::to_string((80 - chars) / 2 + 1) + "H" + text), std::string::npos);
  // Waiting for the key: still running until one comes.
  k::exit_status st;
  EXPECT_EQ(c.wait(st, std::chrono::milliseconds(200)), k::err::timeout);
  ASSERT_EQ(write(master, "x", 1), 1);
  EXPECT_EQ(c.wait(st, kn_test::patience), k::err::ok);
  EXPECT_TRUE(st.exited && st.code == 0);
  EXPECT_NE(log().find(std::string("Inicio: Parámetro incorrecto (argv[2]='-x')")), std::string::npos) << log();
}

TEST_F(Bridge, LogIsMadePrivateAndNeverOpenedThroughALink) {
  // A link planted under the log's name in a shared TMP is not followed.
  write_file(base() + "/victim.txt", "keep me");
  rq_test::fs::create_symlink(base() + "/victim.txt", tmp() + "/TELE.log");
  int b = start({"-aTELE"});
  EXPECT_EQ(wait_end(b), 0);
  EXPECT_EQ(read_file(base() + "/victim.txt"), "keep me");
  EXPECT_NE(err_text(b).find("REQBRIDGE: el log " + tmp() + "/TELE.log no se puede abrir"), std::string::npos)
      << err_text(b);
  // The lines go to standard error instead.
  EXPECT_NE(err_text(b).find("*** No se ha encontrado parámetro(s) obligatorio(s)"), std::string::npos);
  rq_test::fs::remove(tmp() + "/TELE.log");
  b = start({"-aTELE"});
  EXPECT_EQ(wait_end(b), 0);
  struct stat st {};
  ASSERT_EQ(stat((tmp() + "/TELE.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Bridge, AgainRunsTheStartCommandPerRequest) {
  const uint32_t apl1 = client("APL1");
  write_file(base() + "/CUENTA.CMD", "echo x >> '" + base() + "/veces.txt'\n");
  std::vector<std::string> args = standard();
  args[2] = "-pCUENTA";
  args.push_back("-gS");
  start(args);
  ASSERT_TRUE(eventually([] { return handle_of("TELE") != 0; }));
  EXPECT_EQ(read_file(base() + "/veces.txt"), "x\n");
  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear("PIDE", apl1, "TELE", "", buf, &req), RD_OK);
  EXPECT_EQ(wait_post(), "102 " + std::to_string(req));
  EXPECT_EQ(read_file(base() + "/veces.txt"), "x\nx\n");
}

TEST_F(Bridge, FiveUnattendedAnswersEndWithZero) {
  const std::string calls = base() + "/calls.txt";
  std::vector<std::string> args = standard();
  args.back() = "-v5";
  start(args, {"VEQ_LIBPATH=" + std::string(RQFIVE_DIR), "RQFIVE_FILE=" + calls});
  ASSERT_TRUE(eventually([&] { return read_file(calls).find("consultar 5") != std::string::npos; }));
  write_file(comm(), "APL1\nPIDE\nD");
  // Five attempts, each followed by the deletion of the unattended request.
  const std::string five = "crear 5\nconsultar 5\nborrar 77\n";
  ASSERT_TRUE(eventually([&] {
    const std::string c = read_file(calls);
    return c.find(five + five + five + five + five) != std::string::npos;
  })) << read_file(calls);
  const std::string l = log();
  std::size_t count = 0;
  for (std::size_t at = 0; (at = l.find("Existe una petición no atendida. La intentamos eliminar", at)) != std::string::npos;
       ++at)
    ++count;
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(l.find("al comunicarse con el distribuidor"), std::string::npos) << l;
  // The missing PETICION_modificar answered 0 at start-up.
  EXPECT_NE(l.find("CargaFuncion: Error durante la carga de las funciones de la dll REQDIST\n"), std::string::npos);
  EXPECT_NE(l.find("Llamada a función no soportada\n"), std::string::npos) << l;
}

}  // namespace rb_bridge_test

// The journal, file information and the forms-server pipe, on a clock of
// the test in UTC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "upf_local_fixture.h"
#include "veq/kernel/pipe.h"

namespace {

using upflocal::call;

// 2024-03-05 10:20:30 UTC.
constexpr int64_t kStamp = 1709634030;

class Files : public upflocal::Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("PTO", "07", 1);
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/jr" + std::to_string(getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    veq::upf::upf_set_clock(&clock_);
  }
  void TearDown() override {
    unsetenv("PTO");
    Local::TearDown();
  }
  void at(int64_t seconds) { clock_.advance(std::chrono::seconds(seconds) - clock_.now()); }
  static std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
  static void stamp(const std::string &path, int64_t access, int64_t write) {
    const timespec t[2] = {{static_cast<time_t>(access), 0}, {static_cast<time_t>(write), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
  }
  int request(const std::vector<std::string> &params) {
    reply.clear();
    return call(params);
  }

  std::string dir_;
  veq::kernel::manual_clock clock_;
};

TEST_F(Files, JournalLines) {
  const std::string journal = dir_ + "/diario.log";
  EXPECT_EQ(request({"log", "1", "antes"}), 5);  // no journal yet
  EXPECT_EQ(get("retd", "mensaje"), "No se pudo abrir ''");
  at(kStamp);
  ASSERT_EQ(request({"initlog", journal, "3"}), 0);
  EXPECT_EQ(request({"log", "4", "demasiado detalle"}), 0);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(request({"log", "3", "una"}), 0);
  EXPECT_EQ(request({"diario", "dos\nlineas"}), 0);
  setenv("PTO", "123", 1);
  EXPECT_EQ(request({"diario", "ancho"}), 0);
  EXPECT_EQ(read(journal),
            "9 07  L          10:20:30 una\n"
            "4 07  D          10:20:30 dos@lineas\n"
            "4 123  D          10:20:30 ancho\n");

  const struct {
    std::vector<std::string> params;
    int rc;
    std::string mensaje;
  } cases[] = {
      {{"log", "1"}, 4, UPF_T("Hay 3 parámetros. Sólo se admiten 4")},
      {{"diario", "a", "b"}, 4, UPF_T("Hay 4 parámetros. Sólo se admiten 3")},
      {{"diario", upflocal::image({{"a", "b"}})}, 4, UPF_T("Hay 3 parámetros. Sólo se admiten 3")},
      {{"initlog", journal}, 4, UPF_T("Hay 3 parámetros. Sólo se admiten 4")},
      {{"actualiza_log", "x"}, 4, UPF_T("Hay 3 parámetros. Sólo se admiten 2")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(request(c.params), c.rc) << c.params[0];
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.params[0];
  }
  unsetenv("PTO");
  EXPECT_EQ(request({"diario", "x"}), 8);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se encontró la variable de entorno PTO"));
  ASSERT_EQ(request({"initlog", dir_ + "/no/such/dir/diario.log", "5"}), 0);
  setenv("PTO", "07", 1);
  EXPECT_EQ(request({"log", "1", "x"}), 5);
}

TEST_F(Files, FileInformation) {
  const std::string file = dir_ + "/datos.txt";
  write(file, "hola!");
  stamp(file, kStamp - 86400, kStamp);
  at(kStamp + 10);
  ASSERT_EQ(request({"infofich", file}), 0);
  for (const auto &[item, value] : std::vector<std::pair<std::string, std::string>>{
           {"DiaModif", "05"}, {"MesModif", "03"}, {"AnyoModif", "2024"}, {"HoraModif", "10"}, {"MinutoModif", "20"},
           {"SegundoModif", "30"}, {"TiempoModif", "2024-03-05 10:20:30"}, {"EdadModif", "+10"},
           {"DiaAcceso", "04"}, {"TiempoAcceso", "2024-03-04 10:20:30"}, {"EdadAcceso", "+86410"}, {"Longitud", "+5"}})
    EXPECT_EQ(get("retd", item), value) << item;
  // Creation: the file system's birth time where it keeps one, else the
  // last write.
  struct statx sx{};
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx), 0);
  const time_t born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  std::tm t{};
  gmtime_r(&born, &t);
  char want[32];
  std::strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S", &t);
  EXPECT_EQ(get("retd", "TiempoCreacion"), want);
  EXPECT_EQ(reply.list("retd").size(), 25u);

  // Ages count whole days from the date and the time of day.
  stamp(file, kStamp, kStamp - 10 * 3600 - 20 * 60 - 40);  // 2024-03-04 23:59:50
  at(kStamp - 10 * 3600 - 20 * 60 - 20);                   // 2024-03-05 00:00:10
  ASSERT_EQ(request({"infofich", file}), 0);
  EXPECT_EQ(get("retd", "EdadModif"), "+20");
  EXPECT_EQ(get("retd", "DiaModif"), "04");

  const struct {
    std::vector<std::string> params;
    std::string mensaje;
    int rc;
  } cases[] = {
      {{"infofich", dir_ + "/nada.txt"}, "Fichero '" + dir_ + "/nada.txt' no encontrado", 5},
      {{"infofich", dir_ + "/nada/x.txt"}, UPF_T("No se encontró el path de '") + dir_ + "/nada/x.txt'", 5},
      {{"infofich", dir_}, "Error 21 al abrir el fichero '" + dir_ + "'", 5},
      {{"infofich"}, UPF_T("Número erróneo de parámetros"), 4},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(request(c.params), c.rc) << c.params.back();
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje);
  }
}

TEST_F(Files, ActualizaLogSetsTheLastWrite) {
  const std::string journal = dir_ + "/diario.log";
  ASSERT_EQ(request({"initlog", journal, "5"}), 0);
  EXPECT_EQ(request({"actualiza_log"}), 5);
  EXPECT_EQ(get("retd", "mensaje"), "Fichero '" + journal + "' no encontrado");
  write(journal, "x\n");
  stamp(journal, kStamp - 500, kStamp - 1000);
  at(kStamp);
  ASSERT_EQ(request({"actualiza_log"}), 0);
  struct stat st{};
  ASSERT_EQ(::stat(journal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kStamp);
  EXPECT_EQ(st.st_atime, kStamp - 500);
  EXPECT_EQ(read(journal), "x\n");
}

TEST_F(Files, FormsFileToThePipe) {
  std::string forms;
  for (int i = 0; i < 600; ++i) forms += i % 3 ? static_cast<char>('a' + i % 26) : '\xE9';
  const std::string file = dir_ + "/FORMS.ASG";
  write(file, forms);
  std::string sent = forms;
  for (char &c : sent)
    if (c == '\xE9') c = '\x82';

  const std::string name = "\\PIPE\\VEQTEST\\FORMS" + std::to_string(getpid());
  // Nobody serves the name yet.
  EXPECT_EQ(request({"nmpipe", file, name}), 16);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se pudo establecer comunicación con el servidor de formularios"));

  veq::kernel::pipe_listener listener;
  ASSERT_EQ(veq::kernel::pipe_listener::create(name, 1, listener), veq::kernel::err::ok);
  std::vector<std::string> messages;
  std::thread server([&] {
    veq::kernel::pipe_instance inst;
    if (listener.new_instance(inst) != veq::kernel::err::ok || inst.connect() != veq::kernel::err::ok) return;
    char buf[4096];
    for (std::size_t got = 0; inst.read(buf, sizeof buf, got) == veq::kernel::err::ok && got > 0;)
      messages.emplace_back(buf, got);
  });
  EXPECT_EQ(request({"nmpipe", file, name}), 0);
  server.join();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].size(), 256u);
  EXPECT_EQ(messages[1].size(), 256u);
  EXPECT_EQ(messages[2].size(), 88u);
  EXPECT_EQ(messages[0] + messages[1] + messages[2], sent);

  // Any other name is an existing file, opened for writing.
  const std::string target = dir_ + "/printer.out";
  write(target, "");
  EXPECT_EQ(request({"nmpipe", file, target}), 0);
  EXPECT_EQ(read(target), sent);
  EXPECT_EQ(request({"nmpipe", file, dir_ + "/missing.out"}), 16);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.out"));
  EXPECT_EQ(request({"nmpipe", dir_ + "/none.asg", target}), 5);
  EXPECT_EQ(get("retd", "mensaje"),
            UPF_T("No se pudo abrir el fichero de asignación de formularios '") + dir_ + "/none.asg'");
  EXPECT_EQ(request({"nmpipe", file}), 4);
}

}  // namespace

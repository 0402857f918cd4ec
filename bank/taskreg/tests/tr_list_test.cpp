// TASKREG in a process of its own (the task list belongs to the process):
// the entry and the registration, a key that sends the option list's name
// to "APL1", the name kept by the library, the end of the thread, and the
// library without a distributor.
#include <string>

#include "rq_fixture.h"
#include "veq/reqdist.h"

namespace tr_list_test {

using kn_test::helper;
using rq_test::eventually;
using rq_test::read_file;
using rq_test::write_file;

class TaskList : public rq_test::run_case {
 protected:
  void SetUp() override {
    run_case::SetUp();
    // C:\TMP is the folder TMP below the case's folder.
    setenv("VEQ_DRIVE_C", base().c_str(), 1);
    rq_test::fs::create_directories(base() + "/TMP");
  }
  std::string listopc() const { return base() + "/TMP/listopc.txt"; }
  // The registration of "APL1" in this process.
  uint32_t server() {
    uint32_t h = 0;
    const PM_HWND w = window();
    EXPECT_EQ(APLICACION_crear("APL1", w, 4200, 101, w, 4200, 102, w, 4200, 103, 1, &h), RD_OK);
    return h;
  }
  struct entry {
    int rc = -1;
    std::string sw, app, name;
  };
  static entry insert(helper &h, const std::string &name, const std::string &title) {
    std::istringstream in(h.ask("insert|" + name + "|" + title));
    entry e;
    in >> e.rc >> e.sw >> e.app >> e.name;
    return e;
  }
  // The request the key sent: "name|client|data".
  std::string request_of(const std::string &post) {
    const uint32_t req = static_cast<uint32_t>(std::stoul(post.substr(post.find(' ') + 1)));
    char name[256], data[256], answer[256];
    uint32_t c = 0, s = 0, u1, u2;
    EXPECT_EQ(PETICION_consultar(req, name, &c, &s, &u1, &u2, data, answer), RD_OK);
    EXPECT_EQ(PETICION_modificar(req, 1, "OK"), RD_OK);
    return std::string(name) + "|" + std::to_string(c) + "|" + data;
  }
};

TEST_F(TaskList, KeySendsTheNameAfterTheStarToApl1) {
  server();
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const entry e = insert(h, "TELE", "Caja Rapida");
  ASSERT_EQ(e.rc, 0);
  EXPECT_NE(e.sw, "0");
  EXPECT_NE(e.app, "0");
  EXPECT_EQ(h.ask("title|" + e.sw), "[Caja Rapida]");

  // A found line ending with '*' and four letters.
  write_file(listopc(), "Otra opcion *ZZZZ\nCAJA RAPIDA de la sucursal *CJR1\n");
  ASSERT_EQ(h.ask("key|" + e.sw), "ok");
  EXPECT_EQ(request_of(wait_post()), "CJR1|" + e.app + "|BorrarPet");
  EXPECT_EQ(read_file(base() + "/TMP/taskreg.txt"), "CAJA RAPIDA de la sucursal *CJR1\n");
  // The caller's buffer was read during the call only.
  EXPECT_EQ(h.ask("name"), "TELE");

  // No '*' in the lines found (or nothing after it): the name stays.
  for (const char *list : {"caja rapida sin estrella\n", "caja rapida *", "caja rapida *\n"}) {
    SCOPED_TRACE(list);
    write_file(listopc(), list);
    ASSERT_EQ(h.ask("key|" + e.sw), "ok");
    EXPECT_EQ(request_of(wait_post()), "CJR1|" + e.app + "|BorrarPet");
  }
  // A name shorter than four letters ends at the line end.
  write_file(listopc(), "caja rapida *AB\r\nmas\n");
  ASSERT_EQ(h.ask("key|" + e.sw), "ok");
  EXPECT_EQ(request_of(wait_post()), "AB|" + e.app + "|BorrarPet");
  EXPECT_EQ(h.ask("remove|" + e.sw + "|" + e.app), "0");
  EXPECT_EQ(h.ask("title|" + e.sw), "none");
  char name[256];
  uint32_t u1, u2, un, pe;
  EXPECT_EQ(APLICACION_consultar(static_cast<uint32_t>(std::stoul(e.app)), name, &u1, &un, &pe, &u2), RD_UNKNOWN);
  h.finish();
  const std::string log = read_file(tmp() + "/TASKREG.LOG");
  EXPECT_NE(log.find("Empezamos..."), std::string::npos) << log;
  EXPECT_NE(log.find("Nombre de la aplicación  CJR1"), std::string::npos) << log;
  EXPECT_NE(log.find("Retorno PETICION_crear(rc=0)"), std::string::npos) << log;
  EXPECT_NE(log.find("Terminamos..."), std::string::npos) << log;
}

TEST_F(TaskList, ShellCharactersInTheTitleAreOnlySearchedFor) {
  server();
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const std::string title = "$(touch " + base() + "/PWNED); `touch " + base() + "/PWNED2` \"' && ls;";
  const entry e = insert(h, "TELE", title);
  ASSERT_EQ(e.rc, 0);
  write_file(listopc(), "x " + title + " y *SHEL\n");
  ASSERT_EQ(h.ask("key|" + e.sw), "ok");
  EXPECT_EQ(request_of(wait_post()), "SHEL|" + e.app + "|BorrarPet");
  EXPECT_FALSE(rq_test::fs::exists(base() + "/PWNED"));
  EXPECT_FALSE(rq_test::fs::exists(base() + "/PWNED2"));
}

TEST_F(TaskList, MissingOptionListEndsTheThreadAndDeregisters) {
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const entry e = insert(h, "TELE", "Caja");
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(h.ask("key|" + e.sw), "ok");
  const uint32_t app = static_cast<uint32_t>(std::stoul(e.app));
  EXPECT_TRUE(eventually([&] {
    char name[256];
    uint32_t u1, u2, un, pe;
    return APLICACION_consultar(app, name, &u1, &un, &pe, &u2) == RD_UNKNOWN;
  }));
  EXPECT_TRUE(eventually([&] { return h.ask("title|" + e.sw) == "none"; }));
  h.finish();
  const std::string log = read_file(tmp() + "/TASKREG.LOG");
  EXPECT_NE(log.find("No se puede abrir el fichero LISTOPC.TXT"), std::string::npos) << log;
  EXPECT_NE(log.find("Eliminamos la aplicación, handle " + e.app), std::string::npos) << log;
}

TEST_F(TaskList, WithoutADistributorOnlyTheTaskList) {
  // A file of the distributor's name that is no library comes first.
  rq_test::fs::create_directories(base() + "/nodist");
  write_file(base() + "/nodist/libreqdist.so", "no es una biblioteca");
  setenv("VEQ_LIBPATH", (base() + "/nodist;" + VEQ_STAGE_DIR + "/lib").c_str(), 1);
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const entry e = insert(h, "TELE", "Sin distribuidor");
  EXPECT_EQ(e.rc, 0);
  EXPECT_NE(e.sw, "0");
  EXPECT_EQ(e.app, "0");
  EXPECT_EQ(h.ask("title|" + e.sw), "[Sin distribuidor]");
  EXPECT_EQ(h.ask("remove|" + e.sw + "|0"), "0");
  EXPECT_EQ(h.ask("title|" + e.sw), "none");
  h.finish();
  const std::string log = read_file(tmp() + "/TASKREG.LOG");
  EXPECT_NE(log.find("No se ha podido cargar la dll REQDIST"), std::string::npos) << log;
  EXPECT_NE(log.find("Llamada a función no soportada"), std::string::npos) << log;
}

TEST_F(TaskList, NoTaskListEntryAnswersFourAndDeregisters) {
  // A window system that cannot start: the thread makes no entry.
  unsetenv("DISPLAY");
  setenv("VEQ_DISPLAY", "x11", 1);
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const entry e = insert(h, "TELE", "Caja");
  EXPECT_EQ(e.rc, 4);
  EXPECT_EQ(e.sw, "0");
  EXPECT_EQ(e.app, "0");
  uint32_t again = 0;
  EXPECT_EQ(APLICACION_crear("TELE", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &again), RD_OK);  // the name is free
  h.finish();
  EXPECT_NE(read_file(tmp() + "/TASKREG.LOG").find("No se ha podido añadir la entrada de la lista de tareas"),
            std::string::npos);
}

TEST_F(TaskList, AnotherLiveRegistrationOfTheNameAnswersThree) {
  uint32_t h0 = 0;
  ASSERT_EQ(APLICACION_crear("TELE", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &h0), RD_OK);
  helper h = helper::start({});
  ASSERT_EQ(h.ask("load|TASKREG"), "ok");
  const entry e = insert(h, "TELE", "Caja");
  EXPECT_EQ(e.rc, 3);
  EXPECT_EQ(e.sw, "0");
}

}  // namespace tr_list_test

// DLLSTAT against TASKREG used by helper processes: the listing, the mark
// and change of one user's level, the argument counts, a library without
// the registry and a missing library.
#include <fcntl.h>

#include <string>

#include "rq_fixture.h"

namespace dllstat_test {

namespace k = veq::kernel;
using kn_test::helper;

class DllStat : public rq_test::run_case {
 protected:
  struct result {
    int code = -1;
    std::string out;
  };
  result run(const std::vector<std::string> &args) {
    const std::string out_path = base() + "/out.txt";
    k::unique_fd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    k::spawn_options o;
    o.program = DLLSTAT;
    o.argv = {"DLLSTAT"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.inherit_env = true;
    o.stdout_fd = out.get();
    k::child c;
    EXPECT_EQ(k::spawn(o, c), k::err::ok);
    k::exit_status st;
    EXPECT_EQ(c.wait(st, kn_test::patience), k::err::ok);
    return result{st.exited ? st.code : -1, rq_test::read_file(out_path)};
  }
  static std::string head() {
    return std::string("Nombre completo de la DLL: '") + VEQ_STAGE_DIR + "/lib/libtaskreg.so'\n\n" +
           "La DLL incluye características DLLF\n\n";
  }
};

const char usage[] = "Uso: dllstat <nombre de la DLL> [ <indice> <verbose> ]\n";

TEST_F(DllStat, ArgumentCountsAndLibrariesThatCannotServe) {
  EXPECT_EQ(run({}).out, usage);
  EXPECT_EQ(run({"TASKREG", "1"}).code, 1);
  EXPECT_EQ(run({"TASKREG", "1"}).out, usage);
  EXPECT_EQ(run({"TASKREG", "1", "2", "3"}).code, 1);
  // The distributor has no user registry.
  const auto no_registry = run({"REQDIST"});
  EXPECT_EQ(no_registry.code, 2);
  EXPECT_NE(no_registry.out.find("La DLL no incluye características DLLF\n"), std::string::npos) << no_registry.out;
  const auto missing = run({"NOEXISTE"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out, "Error 2 en llamada a DosLoadModule (¿Existe la DLL 'NOEXISTE'?)\n");
  // Alone: nobody to list, nothing changed even with an index and a level.
  const auto alone = run({"TASKREG", "1", "5"});
  EXPECT_EQ(alone.code, 0);
  EXPECT_EQ(alone.out, head() + "No hay usuarios activos en este momento.\n");
}

TEST_F(DllStat, ListsTheOtherUsersAndChangesOneLevel) {
  helper a = helper::start({});
  ASSERT_EQ(a.ask("load|TASKREG"), "ok");
  helper b = helper::start({});
  ASSERT_EQ(b.ask("load|TASKREG"), "ok");
  const std::string pa = a.ask("pid"), pb = b.ask("pid");
  auto row = [](int index, const std::string &pid, int level, char mark) {
    char line[128];
    const int p = std::stoi(pid);
    std::snprintf(line, sizeof line, "   %3d       %5d      %4x        %2d%c  ", index, p, static_cast<unsigned>(p),
                  level, mark);
    return std::string(line);
  };
  const std::string heading =
      "Usuarios activos:2\n\n"
      "Indice     Pid(dec)  Pid(hex)  Verbose         Fecha/hora entrada\n" +
      std::string(65, '-') + "\n";

  const auto list = run({"TASKREG"});
  EXPECT_EQ(list.code, 0);
  ASSERT_EQ(list.out.substr(0, head().size() + heading.size()), head() + heading) << list.out;
  EXPECT_NE(list.out.find(row(1, pa, 1, ' ')), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(row(2, pb, 1, ' ')), std::string::npos) << list.out;

  // User 1 marked and changed; the listing still shows the old level.
  const auto change = run({"TASKREG", "1", "5"});
  EXPECT_EQ(change.code, 0);
  EXPECT_NE(change.out.find(row(1, pa, 1, '*')), std::string::npos) << change.out;
  EXPECT_NE(change.out.find("\n* Ahora al usuario 1 se le ha asignado el verbose 5\n"), std::string::npos);
  const auto next = run({"TASKREG"});
  EXPECT_NE(next.out.find(row(1, pa, 5, ' ')), std::string::npos) << next.out;

  // Indexes that name no user listed change nothing.
  for (const char *bad : {"500", "-3", "7"}) {
    SCOPED_TRACE(bad);
    const auto r = run({"TASKREG", bad, "9"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(std::string("* No hay ningún usuario activo con el índice ") + bad), std::string::npos);
  }
  // Letters read as index 0: a listing without change.
  const auto letters = run({"TASKREG", "abc", "9"});
  EXPECT_EQ(letters.code, 0);
  EXPECT_EQ(letters.out.find("* Ahora"), std::string::npos);

  // A user that has detached is skipped.
  a.finish();
  const auto after = run({"TASKREG"});
  EXPECT_NE(after.out.find("Usuarios activos:1\n"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find(row(1, pa, 5, ' ')), std::string::npos) << after.out;
  EXPECT_NE(after.out.find(row(2, pb, 1, ' ')), std::string::npos) << after.out;
}

}  // namespace dllstat_test

// REQADMIN with a stand-in distributor that records its calls by ordinal,
// and with the real one: the usage, the check before every command, the
// deletion by handle, the listing, and LOAD keeping the state alive.
#include <fcntl.h>

#include <string>

#include "rq_fixture.h"
#include "veq/reqdist.h"

namespace reqadmin_test {

namespace k = veq::kernel;
using kn_test::helper;
using rq_test::read_file;
using rq_test::run_case;

class Admin : public run_case {
 protected:
  struct result {
    int code = -1;
    std::string out;
  };
  // Runs REQADMIN with the arguments; with `stand_in` against the
  // recording distributor.
  result run(const std::vector<std::string> &args, bool stand_in) {
    const std::string out_path = base() + "/out.txt";
    k::unique_fd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    k::spawn_options o;
    o.program = REQADMIN;
    o.argv = {"REQADMIN"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = k::environment_copy();
    if (stand_in) {
      o.env.push_back(std::string("LD_LIBRARY_PATH=") + RQREC_DIR);
      o.env.push_back("RQREC_FILE=" + calls_path());
    }
    o.stdout_fd = out.get();
    k::child c;
    EXPECT_EQ(k::spawn(o, c), k::err::ok);
    k::exit_status st;
    EXPECT_EQ(c.wait(st, kn_test::patience), k::err::ok);
    return result{st.exited ? st.code : -1, read_file(out_path)};
  }
  std::string calls_path() const { return base() + "/calls.txt"; }
  std::string calls() const { return read_file(calls_path()); }
};

const char usage_text[] =
    "Uso: REQADMIN <comando> <handle>\n"
    "Valores de <comando>:\n"
    "    LOAD    Carga la DLL REQDIST. Espera\n"
    "            pulsación de tecla para descargarla.\n"
    "    INFO    Produce un listado de los objetos activos.\n"
    "    DELETE  Elimina el objeto de handle <handle> de los objetos activos.\n"
    "\n   <handle> Sólo tiene sentido si <comando> = DELETE.\n"
    "            Representa el handle a ser borrado.\n";

TEST_F(Admin, CommandsReachTheDistributorByOrdinal) {
  struct row {
    std::vector<std::string> args;
    int code;
    std::string out, calls;
  } rows[] = {
      {{}, 1, usage_text, ""},  // the distributor is not called
      {{"delete", "12"}, 0, "Borrando handle 12, resultado 7\n", "23 0 5\n6 12 0\n"},
      {{"DELETE", "abc"}, 1, usage_text, "23 0 5\n"},
      {{"DELETE"}, 1, usage_text, "23 0 5\n"},
      {{"DELETE", "3", "4"}, 1, usage_text, "23 0 5\n"},
      {{"Info"}, 0, "listado\n", "23 0 5\n37 1 0\n"},
      {{"MOVE"}, 1, usage_text, "23 0 5\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
    rq_test::fs::remove(calls_path());
    const result got = run(r.args, true);
    EXPECT_EQ(got.code, r.code);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(calls(), r.calls);
  }
}

TEST_F(Admin, LoadKeepsTheStateAliveAndInfoListsIt) {
  // LOAD runs on; a registration made by another process outlives it.
  const std::string out_path = base() + "/load.txt";
  k::unique_fd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  k::spawn_options o;
  o.program = REQADMIN;
  o.argv = {"REQADMIN", "LOAD"};
  o.inherit_env = true;
  o.stdout_fd = out.get();
  k::child load;
  ASSERT_EQ(k::spawn(o, load), k::err::ok);
  ASSERT_TRUE(rq_test::eventually([&] { return read_file(out_path) == "DLL cargada............... \n"; }));

  helper h = helper::start({});
  h.ask("win");
  const std::string reg = h.ask("app|TELE");
  const std::string handle = reg.substr(2);
  const std::string sent = h.ask("send|PIDE|" + handle + "|APL1|D");
  const std::string req = sent.substr(2);
  h.finish();
  // The request of the ended process's registration goes with it at the
  // next sweep; a request left by a deleted registration is not listed.
  result info = run({"INFO"}, false);
  EXPECT_EQ(info.code, 0);
  EXPECT_EQ(info.out, "No hay objetos activos.\n");

  // A registration in this process, listed and deleted through REQADMIN.
  uint32_t tele = 0;
  ASSERT_EQ(APLICACION_crear("TELE", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &tele), RD_OK);
  EXPECT_GT(tele, static_cast<uint32_t>(std::stoul(req)));  // handles go on counting
  info = run({"INFO"}, false);
  EXPECT_EQ(info.out, "Aplicación " + std::to_string(tele) + ": 'TELE' pid " + std::to_string(getpid()) + "\n");
  result del = run({"DELETE", std::to_string(tele)}, false);
  EXPECT_EQ(del.out, "Borrando handle " + std::to_string(tele) + ", resultado 0\n");
  del = run({"DELETE", std::to_string(tele)}, false);
  EXPECT_EQ(del.out, "Borrando handle " + std::to_string(tele) + ", resultado 1\n");
  load.kill(SIGTERM);
  k::exit_status st;
  load.wait(st, kn_test::patience);
}

}  // namespace reqadmin_test

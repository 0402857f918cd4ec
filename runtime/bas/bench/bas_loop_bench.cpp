// Nanoseconds per pass of one loop in VEQ-Basic (a routine run through
// bas_ip), in Regina REXX (one program through RexxStart) and in Lua 5.4
// (embedded; the loop with local variables, and with global ones, which are
// looked up by name like VEQ-Basic's items):
//   A  i = i + 1, s = s + i * 7, and i < 100000 jumps back
//   B  the same with s = s + i / 7, kept with 20 decimals ("ba2" 20; REXX
//      NUMERIC DIGITS 30; Lua floating point)
//   T  texts: a substring made capitals and joined with the counter, a
//      search in it and an expansion of it into a letter's line (Lua:
//      string.sub, string.upper, .., string.find and string.gsub)
//   C  file_op copy of a tree of 1,000 files (ten folders of 100 files of
//      1 KB) into an empty folder, against std::filesystem::copy of the
//      same tree (one item is one file)
// VEQ-Basic runs each loop twice: as the interpreter runs it (numeric
// statements on their quick path) and with every statement on the general
// path of the value stack.
// Each benchmark iteration runs all 100,000 passes; the items processed are
// the passes, so the time per item is the time per pass.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_cexp.h"
#include "bas_env.h"
#include "veq/bas_ip.h"

#include "bas_rexx.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int kPasses = 100000;

std::string veqLoop(const char *step) {
  return std::string("  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + ") + step +
         "\n  if i < 100000 then goto top\n";
}

// Runs the routine source kPasses times per iteration; the label is the
// item named result (or the end state when the run failed). n holds the
// name loop T works on.
void veqRun(benchmark::State &state, const std::string &source, const char *result, bool quick = true) {
  basx::setQuickStatements(quick);
  BasEnv env;
  if (!env.open(nullptr, "20")) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<uint8_t> code;
  if (bas_croutine(source.c_str(), code) != 0) {
    state.SkipWithError("does not compile");
    env.close();
    return;
  }
  tlv_witem(env.sect, TLV_TEXT, "n", 0, "john smith");
  BasicParamBlock pb{};
  for (auto _ : state) {
    pb = BasicParamBlock{};
    pb.dial = env.dial;
    pb.sect = env.sect;
    pb.step = env.local;
    pb.codeStart = code.data();
    pb.codeEnd = code.data() + code.size();
    bas_ip(&pb);
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  TLV_ITEMREF *r = tlv_hsitem(env.sect, TLV_BYTES, result, 0);
  state.SetLabel(pb.state != 0 ? "state " + std::to_string(pb.state)
                 : r != nullptr    ? std::string(reinterpret_cast<const char *>(r->value))
                                   : std::string("no ") + result);
  env.close();
  basx::setQuickStatements(true);
}

void veq(benchmark::State &state, const char *step, bool quick = true) { veqRun(state, veqLoop(step), "s", quick); }

// Loop T in VEQ-Basic.
constexpr const char *kVeqText =
    "  i = 0\ntop:\n  i = i + 1\n  w = toupper(n(6:5)) & \"-\" & ustr(i)\n  p = pos(w, \"-\")\n"
    "  e = expand(\"Dear &w;, thanks\")\n  if i < 100000 then goto top\n";

void BM_VeqTextLoop(benchmark::State &state) { veqRun(state, kVeqText, "e"); }

void BM_VeqLoopA(benchmark::State &state) { veq(state, "i * 7"); }
void BM_VeqLoopB(benchmark::State &state) { veq(state, "i / 7"); }
void BM_VeqGeneralLoopA(benchmark::State &state) { veq(state, "i * 7", false); }
void BM_VeqGeneralLoopB(benchmark::State &state) { veq(state, "i / 7", false); }

void rexx(benchmark::State &state, const char *step, int digits) {
  const std::string program = "parse arg n\nnumeric digits " + std::to_string(digits) +
                              "\ni = 0\ns = 0\ndo until i >= n\ni = i + 1\ns = s + " + step + "\nend\nreturn s\n";
  std::string last;
  for (auto _ : state) {
    if (!basbench::rexxRun(program, std::to_string(kPasses), &last)) {
      state.SkipWithError("RexxStart failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  state.SetLabel(last);
}

void BM_RexxLoopA(benchmark::State &state) { rexx(state, "i * 7", 9); }
void BM_RexxLoopB(benchmark::State &state) { rexx(state, "i / 7", 30); }

void lua(benchmark::State &state, const std::string &chunk) {
  lua_State *L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  std::string last;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushinteger(L, kPasses);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    last = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  state.SetLabel(last);
  lua_close(L);
}

std::string luaLocal(const char *step) {
  return std::string("local n = ...\nlocal i, s = 0, 0\nrepeat\n  i = i + 1\n  s = s + ") + step +
         "\nuntil i >= n\nreturn s\n";
}
std::string luaGlobal(const char *step) {
  return std::string("n = ...\ni, s = 0, 0\nrepeat\n  i = i + 1\n  s = s + ") + step + "\nuntil i >= n\nreturn s\n";
}

void BM_LuaLoopA(benchmark::State &state) { lua(state, luaLocal("i * 7")); }
void BM_LuaLoopB(benchmark::State &state) { lua(state, luaLocal("i / 7")); }
void BM_LuaGlobalLoopA(benchmark::State &state) { lua(state, luaGlobal("i * 7")); }
void BM_LuaGlobalLoopB(benchmark::State &state) { lua(state, luaGlobal("i / 7")); }

void BM_LuaTextLoop(benchmark::State &state) {
  lua(state,
      "local n = ...\nlocal name = 'john smith'\nlocal i, w, p, e = 0\nrepeat\n  i = i + 1\n"
      "  w = string.upper(string.sub(name, 6, 10)) .. '-' .. i\n  p = string.find(w, '-', 1, true) or 0\n"
      "  e = string.gsub('Dear &w;, thanks', '&(%w+);', {w = w})\nuntil i >= n\nreturn e\n");
}

// Loop C: the tree, made once per process in the temporary folder.
constexpr int kTreeFiles = 1000;
struct Tree {
  std::filesystem::path root, src, dst;
  Tree() {
    const char *tmp = std::getenv("TMPDIR");
    root = std::filesystem::path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") /
           ("bas_tree_bench." + std::to_string(getpid()));
    src = root / "src";
    dst = root / "dst";
    const std::string bytes(1024, 'b');
    for (int d = 0; d < 10; ++d) {
      const auto folder = src / ("d" + std::to_string(d));
      std::filesystem::create_directories(folder);
      for (int f = 0; f < kTreeFiles / 10; ++f) std::ofstream(folder / ("f" + std::to_string(f) + ".dat")) << bytes;
    }
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void fresh() {
    std::error_code ec;
    std::filesystem::remove_all(dst, ec);
    std::filesystem::create_directories(dst);
  }
};
Tree &tree() {
  static Tree t;
  return t;
}

void BM_VeqTreeCopy(benchmark::State &state) {
  Tree &t = tree();
  BasEnv env;
  if (!env.open()) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<uint8_t> code;
  const std::string source = "  file_op copy, \"" + t.src.string() + "\", \"" + t.dst.string() + "\"\n  r = !basrc\n";
  if (bas_croutine(source.c_str(), code) != 0) {
    state.SkipWithError("does not compile");
    env.close();
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    t.fresh();
    state.ResumeTiming();
    BasicParamBlock pb{};
    pb.dial = env.dial;
    pb.sect = env.sect;
    pb.step = env.local;
    pb.codeStart = code.data();
    pb.codeEnd = code.data() + code.size();
    bas_ip(&pb);
  }
  state.SetItemsProcessed(state.iterations() * kTreeFiles);
  TLV_ITEMREF *r = tlv_hsitem(env.sect, TLV_BYTES, "r", 0);
  state.SetLabel(r != nullptr ? "!basrc " + std::string(reinterpret_cast<const char *>(r->value)) : "no !basrc");
  env.close();
}

void BM_FsTreeCopy(benchmark::State &state) {
  Tree &t = tree();
  for (auto _ : state) {
    state.PauseTiming();
    t.fresh();
    state.ResumeTiming();
    std::filesystem::copy(t.src, t.dst, std::filesystem::copy_options::recursive);
  }
  state.SetItemsProcessed(state.iterations() * kTreeFiles);
}

BENCHMARK(BM_VeqLoopA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeqGeneralLoopA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RexxLoopA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoopA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaGlobalLoopA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeqLoopB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeqGeneralLoopB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RexxLoopB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoopB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaGlobalLoopB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeqTextLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaTextLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeqTreeCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsTreeCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Compiler speed: lines compiled per second for a generated 10,000-line
// routine that mixes the statement kinds (assignments, conditions, jumps,
// on-goto, gosub, return, messages, comments, labels), and the reference:
// Lua 5.4's own compiler (luaL_loadbuffer) on the same routine written in
// Lua, in the same slices as the label form.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "bench_src.h"
#include "veq/bpa.h"

namespace {

constexpr int kLines = kBenchLines;

std::string sourceLine(int i, bool numbered) { return benchSourceLine(i, numbered); }

void BM_RoutineLabelForm(benchmark::State &state) {
  std::vector<uint8_t> out(65535);
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, 5, &format, nullptr, -1);
  // A routine area is at most 65,535 bytes: the routine is compiled in
  // slices of 500 lines, each jumping only to its own labels.
  std::vector<std::string> slices;
  for (int i = 0; i < kLines; i += 500) {
    std::string s;
    for (int j = i; j < i + 500; ++j) s += sourceLine(j, false) + "\n";
    slices.push_back(s);
  }
  int rc = 0;
  for (auto _ : state) {
    for (const std::string &s : slices) {
      uint16_t size = 65535;
      rc |= bpa_routine(s.c_str(), out.data(), &size, ctx);
      bpa_remove_label_list(ctx);
    }
  }
  bpa_close(ctx);
  if (rc) state.SkipWithError("compile error");
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RoutineLabelForm)->Unit(benchmark::kMillisecond);

void BM_NumberedLines(benchmark::State &state) {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(sourceLine(i, true));
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, 5, &format, nullptr, -1);
  uint8_t line[256];
  int rc = 0;
  for (auto _ : state) {
    for (const std::string &l : lines) {
      const char *cur = l.c_str();
      rc |= bpa_line(&cur, line, ctx);
    }
  }
  bpa_close(ctx);
  if (rc) state.SkipWithError("compile error");
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NumberedLines)->Unit(benchmark::kMillisecond);

// The i-th line of the routine in Lua: the same statements, names and
// constants; on-goto becomes an if-elseif chain, gosub a call, the
// statements with operands calls of globals of their names.
std::string luaLine(int i) {
  const std::string n = std::to_string(i);
  const std::string target = "L" + std::to_string(i / 10);
  switch (i % 10) {
    case 0: return "::" + target + "::";
    case 1: return "total = total + amount * 3 - math.abs(delta) / 2";
    case 2: return "name = string.upper(first) .. \" \" .. tostring(count); count = count + 1";
    case 3: return "if total > 1000 and flag == 0 then goto " + target + " end";
    case 4: return "if #name < 3 then msg_op(write, bz, \"short name \" .. name) end";
    case 5: return "if choice == 1 then goto " + target + " elseif choice == 2 then goto " + target + " end";
    case 6: return "lib.check" + n + "() -- call the checker";
    case 7: return "err(ul, \"value \" .. tostring(total) .. \" out of range\")";
    case 8: return "tab[idx + 1] = string.find(name, \"x\", 2) + rpos(name, \"y\", 1)";
    default: return "if x ~= 0 then return x * 2 end";
  }
}

void BM_LuaReference(benchmark::State &state) {
  std::vector<std::string> slices;
  for (int i = 0; i < kLines; i += 500) {
    std::string s;
    for (int j = i; j < i + 500; ++j) s += luaLine(j) + "\n";
    slices.push_back(s);
  }
  lua_State *L = luaL_newstate();
  int rc = 0;
  for (auto _ : state) {
    for (const std::string &s : slices) {
      rc |= luaL_loadbuffer(L, s.data(), s.size(), "routine");
      lua_settop(L, 0);
    }
  }
  if (rc) {
    luaL_loadbuffer(L, slices[0].data(), slices[0].size(), "routine");
    state.SkipWithError(lua_tostring(L, -1));
  }
  lua_close(L);
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LuaReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The generated VEQ-Basic source that the compiler's and the unparser's
// benchmarks share: 10,000 lines mixing the statement kinds (assignments,
// conditions, jumps, on-goto, gosub, return, messages, comments, labels).
#pragma once

#include <string>

inline constexpr int kBenchLines = 10000;

// The i-th source line; numbered adds a line number, otherwise labels name
// the jump targets.
inline std::string benchSourceLine(int i, bool numbered) {
  const std::string n = std::to_string(i);
  const std::string target = numbered ? std::to_string((i / 10) * 10 + 10) : "L" + std::to_string(i / 10);
  std::string s;
  switch (i % 10) {
    case 0: s = numbered ? "rem block " + n : "L" + std::to_string(i / 10) + ":"; break;
    case 1: s = "total = total + amount * 3 - abs(delta) / 2"; break;
    case 2: s = "name = toupper(first) & \" \" & str(count) ; count = count + 1"; break;
    case 3: s = "if total > 1000 and flag = 0 then goto " + target; break;
    case 4: s = "if len(name) < 3 then msg_op write, bz, \"short name \" & name"; break;
    case 5: s = "on choice goto " + target + ", " + target; break;
    case 6: s = "gosub lib.check" + n + "; rem call the checker"; break;
    case 7: s = "err ul, \"value \" & str(total) & \" out of range\""; break;
    case 8: s = "#tab[idx + 1] = pos(name, \"x\", 2) + rpos(name, \"y\", 1)"; break;
    default: s = "if x <> 0 then return x * 2"; break;
  }
  return numbered ? std::to_string(i + 1) + " " + s : s;
}

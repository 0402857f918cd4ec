// Both engines together: the sign overpunch against EBCDIC code page 037
// read through iconv, and generated definitions whose values, formatted and
// answered by the host simulator as the reply of a mirror receive part,
// come back in canonical form.
#include <iconv.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "host_sim.h"
#include "upf_local_fixture.h"

using namespace upflocal;

namespace {

class TrnRoundTrip : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    path_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/rt" +
            std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".DFT";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    Local::TearDown();
  }
  std::string path_;
};

// The character of an EBCDIC byte, through glibc's CP037 table.
char ebcdic(unsigned char byte) {
  iconv_t cd = iconv_open("ISO-8859-1", "CP037");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)}, out[4] = {};
  char *pin = in, *pout = out;
  std::size_t nin = 1, nout = sizeof out;
  const std::size_t rc = iconv(cd, &pin, &nin, &pout, &nout);
  iconv_close(cd);
  return rc == static_cast<std::size_t>(-1) ? 0 : out[0];
}

TEST_F(TrnRoundTrip, SignOverpunchIsZonedDecimalOfCodePage037) {
  for (int d = 0; d <= 9; ++d) {
    const char plus = ebcdic(static_cast<unsigned char>(0xC0 + d)), minus = ebcdic(static_cast<unsigned char>(0xD0 + d));
    ASSERT_NE(plus, 0) << "iconv has no CP037";
    for (auto [sign, zone] : {std::pair{'+', plus}, std::pair{'-', minus}}) {
      std::string v = std::string(1, sign) + "1" + std::to_string(d);
      ASSERT_EQ(veq::upf::TrataCampo(v, 2, 0, 1, 11), 0);
      EXPECT_EQ(v, std::string("1") + zone) << sign << d;
      ASSERT_EQ(veq::upf::UnformatCampo(v, 0, 1), 0);
      EXPECT_EQ(v, std::string(1, sign) + "1" + std::to_string(d));
    }
  }
}

// A value as the unformatter writes it, computed the way the host's
// numbers read: as a floating number, whole ones without decimals.
std::string canonical(bool negative, const std::string &integer, const std::string &decimal, int decimals,
                      bool signedField) {
  const double x = std::strtod(((negative ? "-0" : "0") + integer + "." + decimal + "0").c_str(), nullptr);
  char out[64];
  if (x == std::floor(x)) std::snprintf(out, sizeof out, signedField ? "%+lld" : "%lld", static_cast<long long>(x));
  else std::snprintf(out, sizeof out, signedField ? "%+.*f" : "%.*f", decimals, x);
  return out;
}

struct Field {
  std::string name;
  bool numeric = false, signedField = false;
  int length = 0, decimals = 0;
};

TEST_F(TrnRoundTrip, GeneratedDefinitionsComeBack) {
  const unsigned seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
  std::printf("round trip seed %u\n", seed);
  std::mt19937 rng(seed);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  const std::string chars = "ABCxyz0129 .,*/&";  // no '#' or '!': the header never recurs
  auto text = [&](int max) {
    std::string s(1, chars[static_cast<std::size_t>(uni(0, 8))]);  // no blank, sign or '*' first
    for (int n = uni(0, max - 1); n > 0; --n) s += chars[static_cast<std::size_t>(uni(0, static_cast<int>(chars.size()) - 1))];
    return s;
  };
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + uni(0, 9));
    return s;
  };
  auto field = [&](const std::string &name) {
    Field f;
    f.name = name;
    f.numeric = uni(0, 1);
    f.length = uni(1, 12);
    if (f.numeric) {
      f.decimals = uni(0, f.length - 1);
      f.signedField = uni(0, 1);
    }
    return f;
  };
  // A value for the item and what comes back.
  auto value = [&](const Field &f, Items &items, std::vector<std::pair<std::string, std::string>> &want,
                   const std::string &item) {
    if (!f.numeric) {
      std::string v = text(f.length);
      items.emplace_back(item, v);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      want.emplace_back(item, v);
      return;
    }
    const std::string in = digits(uni(0, f.length - f.decimals)), dec = digits(uni(0, f.decimals));
    const bool negative = f.signedField && uni(0, 1);
    std::string v = (negative ? "-" : f.signedField && uni(0, 1) ? "+" : "") + in + (dec.empty() && uni(0, 1) ? "" : "." + dec);
    items.emplace_back(item, v);
    want.emplace_back(item, canonical(negative, in, dec, f.decimals, f.signedField));
  };
  auto statement = [](const Field &f, const std::string &pos) {
    return f.numeric ? "NUMERICO " + f.name + " " + pos + ":" + std::to_string(f.length) + ":" +
                           std::to_string(f.decimals) + (f.signedField ? ":S" : "") + "\n"
                     : "CAMPO " + f.name + " " + pos + ":" + std::to_string(f.length) + "\n";
  };

  for (int round = 0; round < 200; ++round) {
    std::string part = "CAMPO HDR 1:4\n";
    Items items = {{"HDR", "H#Q!"}};
    std::vector<std::pair<std::string, std::string>> want = {{"HDR", "H#Q!"}};
    int at = 5;
    for (int i = uni(0, 4); i > 0; --i) {
      const Field f = field("F" + std::to_string(i));
      part += statement(f, std::to_string(at));
      at += f.length;
      value(f, items, want, f.name);
    }
    const int count = uni(2, 4);  // a count of 1 is no repetition: its positions count from the message's start
    std::vector<Field> block;
    int blockLength = 0;
    for (int i = uni(1, 3); i > 0; --i) {
      block.push_back(field("R" + std::to_string(i)));
      blockLength += block.back().length;
    }
    part += "REPITE " + std::to_string(count) + " VECES ?:" + std::to_string(blockLength) + "\n";
    int rel = 1;
    for (const Field &f : block) {
      part += statement(f, std::to_string(rel));
      rel += f.length;
    }
    part += "FINREPITE\n";
    for (int j = 1; j <= count; ++j)
      for (const Field &f : block) value(f, items, want, f.name + "_" + std::to_string(j));
    const Field last = field("Z");
    part += statement(last, "?");
    value(last, items, want, "Z");
    const int total = at - 1 + count * blockLength + last.length;
    const std::string recv = uni(0, 1) ? "?" : std::to_string(total);
    std::ofstream(path_, std::ios::binary) << "CABECERA MULTISEGMENTO 4\nTRANSACCION RT " << total << " " << recv
                                           << "\nENVIA\n" << part << "RECIBE\n" << part;
    reply.clear();
    ASSERT_EQ(call({"cargadeftrn", path_}), 0) << get("retd", "mensaje") << "\n" << part;
    reply.clear();
    ASSERT_EQ(call({"formatea", "RT", image(items), "out"}), 0) << get("retd", "mensaje") << "\n" << part;
    const std::string message = get("out", "message");
    ASSERT_EQ(message.size(), static_cast<std::size_t>(total)) << part;

    const std::size_t stars = static_cast<std::size_t>(std::count(message.begin(), message.end(), '*'));
    const int pieces = uni(1, 3);
    const std::size_t size = std::max<std::size_t>(2, (message.size() + stars + pieces - 1) / pieces + uni(0, 3));
    const Items ref = hostsim::answer(message, [](const std::string &m) { return m; }, size);
    reply.clear();
    ASSERT_EQ(call({"desformatea", "RT", image(ref), "back"}), 0) << get("retd", "mensaje") << "\n" << part;
    want.emplace_back("ultimo_mensaje", "1");
    std::vector<std::string> wanted;
    for (const auto &[n, v] : want) wanted.push_back(n + "=" + v);
    ASSERT_EQ(reply.list("back"), wanted) << "seed " << seed << " round " << round << "\n" << part;
  }
}

TEST_F(TrnRoundTrip, OldLayoutDelimitedMirror) {
  const std::string part = "CAMPO HDR 1:4\nREPITE\nCAMPO D\nNUMERICO N !:5:2:S\nFINREPITE\nCAMPO E\n";
  std::ofstream(path_, std::ios::binary) << "CABECERA MULTISEGMENTO 4\nTRANSACCION T 60 ? SEPAR_ANTIGUO\n"
                                         << "ENVIA DELIMITANDO MAS\n" << part << "RECIBE DELIMITANDO MAS\n" << part;
  ASSERT_EQ(call({"cargadeftrn", path_}), 0) << get("retd", "mensaje");
  const Items items = {{"HDR", "ABCD"}, {"D_1", "a"}, {"N_1", "-1.5"}, {"D_2", "b*b"}, {"N_2", "7"}, {"E", "e"}};
  ASSERT_EQ(call({"formatea", "T", image(items), "out"}), 0);
  const std::string message = get("out", "message");
  EXPECT_EQ(message, "ABCDa\x01" "15}\x02" "b*b\x01" "70{\x03" "e\xFF");
  ASSERT_EQ(call({"desformatea", "T", image(hostsim::answer(message, [](const std::string &m) { return m; }, 7)), "back"}), 0)
      << get("retd", "mensaje");
  EXPECT_EQ(reply.list("back"), (std::vector<std::string>{"HDR=ABCD", "D_1=a", "N_1=-1.50", "D_2=b*b", "N_2=+7", "E=e",
                                                          "MAS=+1", "ultimo_mensaje=1"}));
}

}  // namespace

// Counterpart and concept control: the loaders' syntax, order and limits,
// and the checks contrap and concept.
#include "kw_fixture.h"

using namespace kwtest;

namespace {

using Lines = std::vector<std::string>;

class KweupsCtrl : public Kwe {
 protected:
  int groups(const Lines &g, const Lines &k = {"010+02+3=05", "020+01+1=05"}) {
    return kwe::carga_contrapartidas(g, k);
  }
  int keys(const Lines &k) { return kwe::carga_contrapartidas({"05=120-121-305:", "07=305-120:"}, k); }
};

TEST_F(KweupsCtrl, GroupsFile) {
  const std::string sixty = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += veq::upf::format("%03d%c", 100 + i, i < 59 ? '-' : ':');
    return s;
  }();
  struct {
    Lines lines;
    int rc;
  } cases[] = {
      {{"05=120-121-305:", "07=305:"}, 0},
      {{"05=120-121-305", "07=305:"}, 2},     // no ':' after the last: counterpart 3 fails
      {{"05=120-121-30:", "07=305:"}, 2},     // a stray tail is refused, not dropped
      {{"5=120:", "07=305:"}, 2},              // code length
      {{"00=120:", "07=305:"}, 2},             // code 0
      {{"0A=120:", "07=305:"}, 2},             // letters for digits
      {{"05=", "07=305:"}, 2},                 // no counterparts
      {{"05=12A:", "07=305:"}, 2},
      {{"05=120:121:", "07=305:"}, 2},         // ':' before the last
      {{"05=120-121-", "07=305:"}, 2},
      {{"05=" + sixty, "07=305:"}, 0},
      {{"05=" + sixty.substr(0, 239) + "-100:", "07=305:"}, 2},  // 61 counterparts, 244 characters
      {{"07=305:", "05=120:"}, 2},             // out of order
      {{"05=305:", "05=120:"}, 2},             // twice
      {{"05=120:"}, 1},                        // one line
      {{}, 1},
  };
  for (const auto &c : cases) {
    kwe::control_reset();
    EXPECT_EQ(groups(c.lines), c.rc) << (c.lines.empty() ? "" : c.lines[0]);
  }
}

TEST_F(KweupsCtrl, KeysFile) {
  struct {
    Lines lines;
    int rc;
  } cases[] = {
      {{"010+02+3=0507", "020+01+1=07"}, 0},
      {{"010+02+3=0508", "020+01+1=07"}, 2},       // group 08 is not in the groups file
      {{"010+02+3=050", "020+01+1=07"}, 2},        // a stray tail
      {{"010-02+3=05", "020+01+1=07"}, 2},
      {{"01+02+3=05", "020+01+1=07"}, 2},
      {{"0A0+02+3=05", "020+01+1=07"}, 2},
      {{"010+02+3=", "020+01+1=07"}, 2},
      {{"010+02+3=0X", "020+01+1=07"}, 2},
      {{"010+02+3=" + std::string(60, '5') , "020+01+1=07"}, 2},  // 55 is no group
      {{"020+01+1=07", "010+02+3=05"}, 2},          // out of order
      {{"010+02+3=05", "010+02+3=07"}, 2},          // twice
  };
  for (const auto &c : cases) {
    kwe::control_reset();
    EXPECT_EQ(keys(c.lines), c.rc) << c.lines[0];
  }
  // 30 groups are allowed, 31 are not.
  Lines g;
  for (int i = 1; i <= 31; ++i) g.push_back(veq::upf::format("%02d=120:", i));
  std::string thirty, thirtyOne;
  for (int i = 1; i <= 30; ++i) thirty += veq::upf::format("%02d", i);
  thirtyOne = thirty + "31";
  EXPECT_EQ(kwe::carga_contrapartidas(g, {"010+02+3=" + thirty, "020+01+1=07"}), 0);
  EXPECT_EQ(kwe::carga_contrapartidas(g, {"010+02+3=" + thirtyOne, "020+01+1=07"}), 2);
}

TEST_F(KweupsCtrl, ContrapChecks) {
  EXPECT_EQ(call({"contrap", "010023", "120"}), 2) << "before any load";
  workstation();
  file("grupos.txt", "05=120-121:\n07=305-120:\n");
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  struct {
    std::string key, ctp;
    int rc;
    std::string grupo;
  } cases[] = {
      {"010023", "120", 0, "05"},   // in groups 5 and 7: the first of the key's list
      {"010023", "121", 0, "05"},
      {"010023", "305", 0, "07"},
      {"010023", "5", 1, ""},       // 005
      {"010023", "999", 1, ""},
      {"020011", "121", 1, ""},     // group 7 only
      {"020011", "120", 0, "07"},
      {"010023", "1234", 3, ""},
      {"010023", "12a", 3, ""},
      {"010023", "", 1, ""},        // 000
      {"999999", "120", 3, ""},
      {"01002", "120", 3, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(call({"contrap", c.key, c.ctp}), c.rc) << c.key << " " << c.ctp;
    if (c.rc == 0) {
      EXPECT_EQ(get("retd", "grupo"), c.grupo);
      EXPECT_EQ(get("retd", "ct" + c.grupo), c.grupo);
    } else {
      EXPECT_EQ(list("retd"), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(call({"contrap", "010023"}), 4);
  // Group 7 listed before group 5, both holding 120: 07 answers.
  file("claves.txt", "010+02+3=0705\n020+01+1=07\n");
  EXPECT_EQ(call({"kwe_init", "07"}), 4);
  EXPECT_EQ(call({"contrap", "010023", "120"}), 0);
  EXPECT_EQ(get("retd", "ct07"), "07");
  // A failed load: every check answers 2 until a load succeeds.
  file("claves.txt", "010+02+3=0708\n020+01+1=07\n");
  EXPECT_EQ(call({"kwe_init", "07"}), 2);
  EXPECT_EQ(call({"contrap", "010023", "120"}), 2);
}

TEST_F(KweupsCtrl, ConceptsFile) {
  const std::string hundred = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += veq::upf::format("%02d!", i);
    return s;
  }();
  struct {
    Lines lines;
    int rc;
  } cases[] = {
      {{"XXXX480275913!01!07!15", "XXXX480275914!02!"}, 0},
      {{"XXXX48027591!01", "XXXX480275914!02"}, 2},       // key part of 12
      {{"XXXX48027591A!01", "XXXX480275914!02"}, 2},      // letters for digits
      {{"XXXX480275913!", "XXXX480275914!02"}, 2},        // no concepts
      {{"XXXX480275913!01!7", "XXXX480275914!02"}, 2},    // a stray tail
      {{"XXXX480275913!01-07", "XXXX480275914!02"}, 2},
      {{"XXXX480275913!07!01", "XXXX480275914!02"}, 2},   // concepts out of order
      {{"XXXX480275914!01", "XXXX480275913!02"}, 2},      // keys out of order
      {{"XXXX480275913!" + hundred, "XXXX480275914!02"}, 0},
      {{"XXXX480275913!" + hundred + "99", "XXXX480275914!02"}, 2},  // 101
      {{"XXXX480275913!01"}, 1},
  };
  for (const auto &c : cases) {
    kwe::control_reset();
    EXPECT_EQ(kwe::carga_conceptos(c.lines), c.rc) << c.lines[0];
  }
  Lines many;
  for (int i = 0; i < 158; ++i) many.push_back(veq::upf::format("XXXX%09d!01", i));
  EXPECT_EQ(kwe::carga_conceptos(many), 3) << "158 lines";
  many.pop_back();
  EXPECT_EQ(kwe::carga_conceptos(many), 0) << "157 lines";
}

TEST_F(KweupsCtrl, ConceptChecks) {
  EXPECT_EQ(call({"concept", "480", "27", "591", "3", "7"}), 2) << "before any load";
  workstation();
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  struct {
    std::vector<std::string> parts;
    std::string cpt;
    int rc;
  } cases[] = {
      {{"480", "27", "591", "3"}, "7", 0},
      {{"480", "27", "591", "3"}, "07", 0},
      {{"480", "27", "591", "3"}, "1", 0},
      {{"480", "27", "591", "3"}, "15", 0},
      {{"480", "27", "591", "3"}, "8", 1},
      {{"480", "27", "591", "3"}, "715", 3},
      {{"480", "27", "591", "3"}, "x", 3},
      {{"480", "27", "591", "4"}, "2", 0},
      {{"480", "27", "591", "5"}, "2", 3},
      {{"48", "027", "591", "3"}, "7", 0},   // the parts are joined
  };
  for (const auto &c : cases)
    EXPECT_EQ(call({"concept", c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.cpt}), c.rc) << c.cpt;
  EXPECT_EQ(call({"concept", "480", "27", "591", "3"}), 4);
}

TEST_F(KweupsCtrl, BadFilesNeverHarm) {
  workstation();
  const std::string nul("05=120\0-121:", 12);
  struct {
    const char *file;
    std::string bytes;
    int rc;
  } cases[] = {
      {"grupos.txt", "05=120-121-305:\r\n07=305-120:\r\n", 0},  // CR-LF
      {"grupos.txt", nul + "\n07=305:\n", 2},
      {"grupos.txt", "05=" + std::string(2000, '1') + "\n07=305:\n", 2},
      {"grupos.txt", std::string(3000, '\xff') + "\n", 2},
      {"claves.txt", "010+02+3=0507   \n020+01+1=07\n", 0},   // trailing blanks
      {"conceptos.txt", "XXXX480275913!01!07!15\r\nXXXX480275914!02\r\n", 0},
      {"conceptos.txt", std::string(1000, '!') + "\n" + std::string(1000, '!') + "\n", 2},
  };
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  for (const auto &c : cases) {
    workstation();
    file(c.file, c.bytes);
    // A load that succeeds ends with the composition's 4: it loaded before.
    EXPECT_EQ(call({"kwe_init", "07"}), c.rc == 0 ? 4 : c.rc) << c.file << " " << c.bytes.substr(0, 20);
  }
}

}  // namespace

// Sectioned configuration files (openconf, readconf, getconf, closeconf,
// find_key) and Leer_msg, the message of a message file.
#include <dirent.h>

#include "k2_fixture.h"

namespace k2test {
namespace {

using Kweups2Conf = Kweups2;

int openFiles() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

const char *kMessages =
    "MENSAJE_05=before any header\n"
    "%%OTROS\n"
    "MENSAJE_01=x\n"
    "MENSAJE_07=otra seccion\n"
    "%%MENSAJES\n"
    "MENSAJE_01 = Operaci\xA2n anulada  \n"
    "comentario sin igual\n"
    "MENSAJE_1\t=\tprimero\n"
    "MENSAJE_10=diez\n"
    "MENSAJE_02=\t  dos\n"
    "\n"
    "MENSAJE_03=after the empty line\n";

TEST_F(Kweups2Conf, LeerMsgAnswers) {
  const std::string path = file("MSG.TXT", kMessages);
  struct Case {
    std::string start, text;
    int rc;
  } cases[] = {
      {"1", "Operaci\xA2n anulada  ", 0},   // leading blanks dropped, trailing kept
      {"01", "Operaci\xA2n anulada  ", 0},
      {"2", "dos", 0},
      {"7", "<none>", 301},                 // only in another section
      {"5", "<none>", 301},                 // only before the first header
      {"3", "<none>", 301},                 // after the empty line
      {"100", "primero", 0},                // MENSAJE_1 stands before MENSAJE_10 and answers MENSAJE_100
      {"10", "primero", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", c.start}})}), c.rc) << c.start;
    EXPECT_EQ(get("constan", "MENSAJE"), c.text) << c.start;
  }
}

TEST_F(Kweups2Conf, LeerMsgHundredAnsweredByTen) {
  const std::string path = file("M.TXT", "%%MENSAJES\nMENSAJE_10=diez\nMENSAJE_100=cien\n");
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "100"}})}), 0);
  EXPECT_EQ(get("constan", "MENSAJE"), "diez");
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "1"}})}), 301) << "MENSAJE_01 is no entry";
}

TEST_F(Kweups2Conf, LeerMsgFailures) {
  const std::string path = file("MSG.TXT", kMessages);
  const std::string lower = file("LOWER.TXT", "%%Mensajes\nMENSAJE_01=x\n");
  struct Case {
    std::vector<std::string> params;
    int rc;
    std::string log;
  } cases[] = {
      {{"Leer_msg"}, 10, "Leer Mensaje: Falta el buffer Constan\n"},
      {{"Leer_msg", image({{"Start", "1"}})}, 10, "Leer Mensaje: Falta la variable PATH_MENSAJES\n"},
      {{"Leer_msg", image({{"PATH_MENSAJES", ""}, {"Start", "1"}})}, 10, "Leer Mensaje: Falta la variable PATH_MENSAJES\n"},
      {{"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", ""}})}, 10, "Leer Mensaje: Falta la variable Start\n"},
      {{"Leer_msg", image({{"PATH_MENSAJES", dir + "/NONE.TXT"}, {"Start", "1"}})}, 300,
       "find_key: Configuration file can't be opened\nread_mess: Error in the config. file = 300\n"},
      {{"Leer_msg", image({{"PATH_MENSAJES", lower}, {"Start", "1"}})}, 301,
       "read_mess: Error in the config. file = 301\n"},
      {{"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "1"}}), "x"}, 10, "Leer Mensaje: Falta el buffer Constan\n"},
  };
  for (const Case &c : cases) {
    int rc = -1;
    const std::string log = logOf(1, [&] { rc = call(c.params); });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(get("constan", "MENSAJE"), "<none>");
  }
}

TEST_F(Kweups2Conf, EveryCallOpensAndClosesTheFile) {
  const std::string path = file("MSG.TXT", "%%MENSAJES\nMENSAJE_01=uno\n");
  const int before = openFiles();
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "1"}})}), 0);
  EXPECT_EQ(openFiles(), before);
  file("MSG.TXT", "%%MENSAJES\nMENSAJE_01=otro\n");
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "1"}})}), 0);
  EXPECT_EQ(get("constan", "MENSAJE"), "otro");
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", path}, {"Start", "2"}})}), 301);
  EXPECT_EQ(openFiles(), before);
}

TEST_F(Kweups2Conf, LongPathAndStartAreTakenWhole) {
  std::string sub = dir;
  for (int i = 0; i < 6; ++i) sub += "/" + std::string(30, static_cast<char>('a' + i));
  std::system(("mkdir -p '" + sub + "'").c_str());
  std::ofstream(sub + "/M.TXT") << "%%MENSAJES\nMENSAJE_42=lejos\n";
  EXPECT_EQ(call({"Leer_msg", image({{"PATH_MENSAJES", sub + "/M.TXT"}, {"Start", "42" + std::string(60, ' ')}})}), 0);
  EXPECT_EQ(get("constan", "MENSAJE"), "lejos");
}

TEST_F(Kweups2Conf, GetconfDefaultAndReadconf) {
  const std::string path = file("C.CFG", "%%A\nNAME = v1\n=empty name\nLONGER_NAME=v2\n%%B\nNAME=b\n");
  ASSERT_EQ(openconf(path.c_str(), "A", 0), 0);
  EXPECT_STREQ(getconf("NAME", "def"), "v1");
  EXPECT_STREQ(getconf("NAMES", "def"), "v1") << "a name answers every key it begins";
  EXPECT_STREQ(getconf("NAM", "def"), "def");
  EXPECT_STREQ(getconf("OTHER", "def"), "def") << "an entry without a name answers no key";
  EXPECT_EQ(getconf("OTHER", nullptr), nullptr);
  EXPECT_STREQ(getconf("LONGER_NAME", nullptr), "v2");
  const upf_confval hit = readconf("NAME");
  EXPECT_EQ(hit.status, 0);
  EXPECT_STREQ(hit.value, "v1");
  const upf_confval miss = readconf("ZZZ");
  EXPECT_EQ(miss.status, -1);
  EXPECT_EQ(miss.value, nullptr);
  EXPECT_EQ(closeconf(), 0);
  EXPECT_EQ(closeconf(), -1);
  EXPECT_STREQ(getconf("NAME", "closed"), "closed");
  EXPECT_EQ(openconf(path.c_str(), "C", 0), -2);
  EXPECT_EQ(openconf((dir + "/none").c_str(), "A", 0), -3);
  EXPECT_EQ(openconf(path.c_str(), "A", 2), -3) << "no such mode";
  EXPECT_EQ(openconf(dir.c_str(), "A", 0), -2) << "a folder holds no section";
}

TEST_F(Kweups2Conf, FindKeyCodesAndLevelFiveLines) {
  const std::string path = file("C.CFG", "%%A\nX=1\n");
  struct Case {
    std::string path, section;
    int rc;
    std::string log;
  } cases[] = {
      {path, "A", 0, ""},
      {path, "B", 301, "find_key: Main_key not found\n"},
      {dir + "/none", "A", 300, "find_key: Configuration file can't be opened\n"},
  };
  for (const Case &c : cases) {
    int rc = -1;
    const std::string log = logOf(5, [&] { rc = find_key(c.path.c_str(), c.section.c_str()); });
    closeconf();
    EXPECT_EQ(rc, c.rc) << c.section;
    EXPECT_EQ(log, "find_key: openconf config file = " + c.path + "\nfind_key: openconf main_key = " + c.section +
                       "\n" + c.log);
    EXPECT_EQ(logOf(4, [&] { find_key(c.path.c_str(), c.section.c_str()); }),
              c.rc == 300 ? "find_key: Configuration file can't be opened\n" : "");
    closeconf();
  }
}

TEST_F(Kweups2Conf, BadFiles) {
  const std::string l149(149, 'v'), l150(150, 'w');
  struct Case {
    const char *what;
    std::string bytes, key, want;
  } cases[] = {
      {"no final line end", "%%S\nK=last", "K", "last"},
      {"CR-LF lines", "%%S\r\nK = crlf \r\n", "K", "crlf "},
      {"a line of exactly 149 characters does not end the section", "%%S\nA=" + std::string(147, 'a') + "\nK=after\n",
       "K", "after"},
      {"a longer line reads as several", "%%S\nA=" + l150 + "\nK=after\n", "K", "after"},
      {"the piece of a long line is an entry of its own", "%%S\nA=" + std::string(147, 'a') + "K=piece\n", "K", "piece"},
      {"a NUL ends a line", std::string("%%S\nK=ab\0cd\n", 12), "K", "ab"},
      {"a %% line without a name ends the section", "%%S\n%%\nK=x\n", "K", "<none>"},
      {"a ** line ends the section", "%%S\n** c\nK=x\n", "K", "<none>"},
      {"a header with a trailing blank is another name", "%%S \nK=x\n", "K", "<closed>"},
      {"a header line with a NUL", std::string("%%S\0junk\nK=nul\n", 15), "K", "nul"},
  };
  (void)l149;
  for (const Case &c : cases) {
    const std::string path = file("B.CFG", c.bytes);
    const int rc = openconf(path.c_str(), "S", 0);
    if (c.want == "<closed>") {
      EXPECT_EQ(rc, -2) << c.what;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.what;
    const char *v = getconf(c.key.c_str(), nullptr);
    EXPECT_EQ(v ? std::string(v) : "<none>", c.want) << c.what;
    closeconf();
  }
}

}  // namespace
}  // namespace k2test

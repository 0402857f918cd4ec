// The staged asctool: a text becomes an object that the object-file handler
// reads, the object becomes the same text again, the dump shows its TLV
// buffer, and refused input ends with the converter's code and message.
#include <sys/wait.h>

#include <cstdio>

#include "../../tests/asc_test_util.h"

namespace {

using namespace asct;

const std::string kProgram = std::string(VEQ_STAGE_DIR) + "/bin/asctool";
const fs::path kData = fs::path(veq_tree_path("servers/asc/tests/data"));

struct Outcome {
  int code = -1;
  std::string out, err;
};

class AscTool : public ObjectDir {
 protected:
  Outcome run(const std::string &args) {
    Outcome r;
    const fs::path errFile = root / "stderr";
    FILE *p = popen((kProgram + " " + args + " 2>" + errFile.string()).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readText(errFile);
    return r;
  }
};

TEST_F(AscTool, TextToObjectAndBack) {
  const std::string text = (kData / "texts" / "model.DM.txt").string();
  Outcome r = run("asc2obj " + text + " DM " + dir + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readFile(file("model.DM")), readFile(kData / "objects" / "model.DM"));
  EXPECT_FALSE(get('I', "model").empty());  // the object-file handler reads it
  const std::string back = (root / "back.txt").string();
  r = run("obj2asc " + back + " i " + dir + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readText(back), readText(text));
  // With a version-control id in the header, which goes behind the object.
  r = run("-v 'model 1.2' obj2asc " + back + " DM " + dir + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readText(back).substr(0, 37), "#\n# Version Control id:= model 1.2\n#\n");
  ASSERT_EQ(run("asc2obj " + back + " DM " + dir + " model2").code, 0);
  const Bytes with = readFile(file("model2.DM"));
  const Bytes plain = readFile(kData / "objects" / "model.DM");
  ASSERT_GT(with.size(), plain.size());
  EXPECT_EQ(Bytes(with.begin(), with.begin() + long(plain.size())), plain);
  EXPECT_EQ(std::string(with.begin() + long(plain.size()) + 4, with.end()), std::string("vcid\0model 1.2\0", 15));
}

TEST_F(AscTool, DumpOfAnObject) {
  const std::string objects = (kData / "objects").string();
  const Outcome r = run("dump SK " + objects + " softkeys");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "0xb462  0x0036  NID:= 98\n");
  EXPECT_NE(r.out.find("\t0xcf00  0x000c  NID:= 0  FID:= f1\n\t\t4865 6c70 00"), std::string::npos);
  EXPECT_EQ(run("dump DX " + objects + " graph").code, 2);
}

// The object-file handler takes directories of at most 81 characters; the
// tool reaches a deeper one (a build folder in a deep checkout) by a short
// name of its own. The long path is made on purpose from the short run folder.
TEST_F(AscTool, WorksInADirectoryLongerThanTheHandlerTakes) {
  const fs::path deep = root / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 81u);
  const std::string text = (kData / "texts" / "model.DM.txt").string();
  Outcome r = run("asc2obj " + text + " DM " + deep.string() + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readFile(deep / "model.DM"), readFile(kData / "objects" / "model.DM"));
  r = run("dump DM " + deep.string() + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 6), "0xb45e");
  const std::string back = (root / "back.txt").string();
  r = run("obj2asc " + back + " DM " + deep.string() + " model");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readText(back), readText(text));
  // The handler's own limit stays.
  dir = deep.string();
  EXPECT_TRUE(get('I', "model").empty());
}

TEST_F(AscTool, RefusedInputAndUsage) {
  writeFile(root / "bad.txt", std::string("<98 A>\n\t<f1 q>x\n"));
  const struct {
    const char *what;
    std::string args;
    int code;
    std::string err;  // the start of standard error
  } cases[] = {
      {"refused text", "asc2obj " + (root / "bad.txt").string() + " SK " + dir + " x", 90,
       "asctool: illegal character inside start tag (rc 90, row 2)"},
      {"missing object", "obj2asc " + (root / "x.txt").string() + " SK " + dir + " none", 20, "asctool: no code (rc 20)"},
      {"unknown type", "obj2asc x.txt QQ " + dir + " x", 2, "asctool: unknown object type"},
      {"no command", "", 2, "asctool: a command is missing"},
      {"unknown command", "print x.txt SK " + dir + " x", 2, "asctool: unknown command"},
      {"wrong count", "dump SK " + dir, 2, "asctool: dump takes TYPE DIR NAME"},
  };
  for (const auto &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.what << ": " << r.err;
  }
  const Outcome help = run("-help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("asctool [-v ID] obj2asc FILE TYPE DIR NAME"), std::string::npos);
}

}  // namespace

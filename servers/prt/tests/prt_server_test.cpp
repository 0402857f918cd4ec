// veqprt as its clients see it: a real ambassador starts the server; the
// function list, "tofile" with its character sets, "list", "syntax",
// "ident", wrong argument counts, and the next request after a failure.
#include "../../usk/tests/usk_client.h"
#include "prt_test_util.h"
#include "veq/bind_misc.h"

using namespace prttest;
using usktest::call;
using usktest::Reply;

namespace {

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    tam_ = std::make_unique<tamtest::Tam>("veqprt : fn=veqprt : us=multi : as=all : du=permanent\n");
    ASSERT_TRUE(tam_->ok()) << tam_->early();
  }
  void TearDown() override {
    upx_end();
    tam_.reset();
  }
  std::string outFile(const std::string &leaf) const { return objs.dir + "/" + leaf; }
  std::unique_ptr<tamtest::Tam> tam_;
  ObjDir objs;
};

TEST_F(Server, FunctionListSyntaxAndIdent) {
  const Reply list = call("veqprt", {});
  EXPECT_EQ(list.sr, 0);
  EXPECT_EQ(list.retd("list"),
            "<li>tofile,write a printout of an object to a file<li>list,write a printout of an object to a file"
            "<li>syntax,get the syntax of an order<li>ident,get product identity");
  const Reply syn = call("veqprt", {"syntax", "list"});
  EXPECT_EQ(syn.sr, 0);
  EXPECT_EQ(syn.retd("text"), "call ups(\"veqprt\",\"list\",objdir,objname,separator)");
  EXPECT_EQ(call("veqprt", {"syntax", "nosuch"}).sr, 90);
  const Reply id = call("veqprt", {"ident"});
  EXPECT_EQ(id.sr, 3);
  EXPECT_EQ(id.items("retd").size(), 10u);
  EXPECT_EQ(id.retd("text"), "<none>");
  EXPECT_EQ(id.retd("family"), veq_ident(1));
}

TEST_F(Server, ToFileAppendsInTheCharacterSetAsked) {
  const std::string dir = kSamples.string(), file = outFile("out.txt");
  struct Case {
    const char *name, *option, *charset;
    int sr;
  } cases[] = {
      {"teller.dm", "full", "pc", 90},   {"teller.dm", "full", "ANSI", 0}, {"teller.dm", "short", "PC", 0},
      {"teller.dm", "brief", "PC", 90},  {"nosuch.dm", "full", "PC", 107}, {"", "full", "PC", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(call("veqprt", {"tofile", dir, c.name, c.option, file, c.charset}).sr, c.sr) << c.name << c.charset;
  const std::string text = readFile(file);
  EXPECT_EQ(count(text, "Dialog model"), 4) << "twice the model, then the directory's two models";
  EXPECT_EQ(count(text, "Menu set"), 1);
  // One argument too many, an unwritable file.
  EXPECT_EQ(call("veqprt", {"tofile", dir, "teller.dm", "full", file, "PC", "x"}).sr, 90);
  EXPECT_EQ(call("veqprt", {"tofile", dir, "teller.dm", "full", objs.dir + "/no/such/file", "PC"}).sr, 40);
  EXPECT_EQ(call("veqprt", {"nosuch"}).sr, 90);
  EXPECT_EQ(call("veqprt", {"tofile", dir, "teller.dm", "short", file, "ANSI"}).sr, 0);
}

TEST_F(Server, FieldDataBuffersAreDumpedUnconvertedUnderPC) {
  ObjDir d;
  d.put("f.FD", item(0xB446, "", item(0xCF00, "ti", text("Stra\xDF" "e"))));
  const std::string file = outFile("fd.txt");
  ASSERT_EQ(call("veqprt", {"tofile", d.dir, "f.fd", "full", file, "PC"}).sr, 0);
  const std::string text = readFile(file);
  EXPECT_NE(text.find("Field data buffer"), std::string::npos);
  // The dump shows the bytes as they are: 0xDF, not the PC code page's 0xE1.
  EXPECT_NE(text.find("5374 7261 df65 00"), std::string::npos) << text;
  EXPECT_EQ(text.find("e165"), std::string::npos);
}

TEST_F(Server, ListsOfLevelsAndSubroutines) {
  const std::string dir = kSamples.string();
  const Reply keys = call("veqprt", {"list", dir, "keys.sk", ","});
  EXPECT_EQ(keys.sr, 0);
  EXPECT_EQ(keys.retd("text"), "<li>1,Main menu<li>3,Accounts");
  const Reply subs = call("veqprt", {"list", dir, "subs.bs", "|"});
  EXPECT_EQ(subs.sr, 0);
  EXPECT_EQ(subs.retd("text"), "<li>calc_fee|Fee of a transfer");
  struct Case {
    std::string dir, name;
    int sr;
  } cases[] = {
      {dir, "", 90},       {dir, "teller.dm", 108}, {dir + "/none", "keys.sk", 101},
      {std::string(82, 'd'), "keys.sk", 102},      {dir, "none.sk", 107},
  };
  for (const Case &c : cases) EXPECT_EQ(call("veqprt", {"list", c.dir, c.name, ","}).sr, c.sr) << c.name;
}

}  // namespace

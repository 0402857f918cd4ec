// veqascii as its clients see it: a real ambassador (tam_fixture.h) starts
// the server from a capability text of the test's own, and the requests go
// through the client call library. Objects live in the test's private
// object directory.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <variant>

#include "asc_test_util.h"
#include "tam_fixture.h"
#include "veq/fih.h"
#include "veq/upx.h"
#include "../asc_int.h"
#include "../../upx/tests/upx_list.h"
#include "../../upx/upx_int.h"

namespace {

using namespace asct;

using Fields = std::vector<std::pair<std::string, std::string>>;
// A TLV buffer image (first item 0xB456) sent as it is: its items may be of
// any type, constructors and octets among them.
struct Image {
  Bytes b;
};
// A parameter: a text, a buffer of named texts, or a buffer image.
using Par = std::variant<std::string, Fields, Image>;

struct Reply {
  int sr = 0;
  std::vector<std::string> retd, stat;
  // The value of item name in list, "<none>" when missing.
  static std::string at(const std::vector<std::string> &list, const std::string &name) {
    for (const auto &t : list)
      if (t.compare(0, name.size() + 1, name + "=") == 0) return t.substr(name.size() + 1);
    return "<none>";
  }
  std::string out() const { return at(retd, "out"); }
  std::string msg() const { return at(stat, "err_msg"); }
};

using upxtest::fieldList;

Reply call(const std::vector<Par> &pars) {
  int index = 1;
  for (const Par &p : pars) {
    if (const auto *t = std::get_if<std::string>(&p)) {
      upx_pstr(index, t->c_str());
    } else if (const auto *img = std::get_if<Image>(&p)) {
      EXPECT_EQ(upx_init(), 0);
      EXPECT_EQ(upi_papar(upx::state().pb, nullptr, img->b.data(), 0xDC00, 0, index), 0);
    } else {
      for (const auto &f : std::get<Fields>(p)) upx_pfld(index, f.first.c_str(), f.second.c_str());
    }
    ++index;
  }
  Reply r;
  r.sr = upx_exch("veqascii");
  r.retd = fieldList("retd");
  r.stat = fieldList("stat");
  return r;
}

// The raw value of item name in result buffer buf ("retd" or a named
// buffer) of the last reply, and its type; nothing when it is missing.
std::optional<Bytes> replyItem(const std::string &buf, const std::string &name, uint16_t *type) {
  TLV_ITEMREF *ref = tlv_sitem(upx::state().result, buf == "retd" ? 0xD403 : 0xD404, nullptr);
  if (!ref) return std::nullopt;
  // The item named want directly inside the constructor at p.
  auto inside = [](const uint8_t *p, const std::string &want, AscItem *found) {
    AscItem c;
    if (!asc_tlvItem(p, size_t(p[2] << 8 | p[3]), &c) || !c.constr) return false;
    for (const uint8_t *q = c.value, *e = c.value + c.vlen; q < e; q += found->step()) {
      if (!asc_tlvItem(q, size_t(e - q), found)) return false;
      if (found->named && found->name == want) return true;
    }
    return false;
  };
  AscItem it;
  const uint8_t *from = ref->item;
  if (buf != "retd") {
    if (!inside(from, buf, &it)) return std::nullopt;
    from = it.p;
  }
  if (!inside(from, name, &it)) return std::nullopt;
  *type = it.type;
  return Bytes(it.value, it.value + it.vlen);
}

const fs::path kData = fs::path(VEQ_TEST_DATA);

class AscServer : public ObjectDir {
 protected:
  void SetUp() override {
    ObjectDir::SetUp();
    start();
  }
  void TearDown() override {
    upx_end();
    tam_.reset();
    ObjectDir::TearDown();
  }
  void start(const std::string &args = "") {
    upx_end();
    tam_.reset();
    tam_ = std::make_unique<tamtest::Tam>("veqascii : fn=veqascii : us=multi : du=permanent" + args + "\n");
    ASSERT_TRUE(tam_->ok()) << tam_->early();
    setenv("VEQ_DCTIMEOUT", ",30", 1);
  }
  // The checked-in sample objects in the object directory.
  void samples() {
    for (const auto &e : fs::directory_iterator(kData / "objects")) fs::copy_file(e.path(), file(e.path().filename()));
  }
  std::string out(const std::string &leaf) const { return (root / leaf).string(); }
  std::unique_ptr<tamtest::Tam> tam_;
};

// A request the server refuses: its code and message, the error items, and
// the next request is served.
void refused(const std::vector<Par> &pars, int rc, const std::string &msg, const std::string &what) {
  const Reply r = call(pars);
  EXPECT_EQ(r.sr, rc) << what;
  EXPECT_EQ(r.msg(), msg) << what;
  EXPECT_EQ(Reply::at(r.stat, "rc"), std::to_string(rc)) << what;
  EXPECT_NE(Reply::at(r.stat, "ext_rc"), "<none>") << what;
  EXPECT_EQ(call({"setup", "bas2graph", "1"}).sr, 0) << what << ": the next request";
}

TEST_F(AscServer, FunctionsModesAndTheirRefusals) {
  samples();
  const std::string txt = out("s.txt");
  const Reply file = call({"obj2asc:FILE", txt, "DS", dir, "section"});
  ASSERT_EQ(file.sr, 0) << file.msg();
  EXPECT_EQ(readText(txt), readText(kData / "texts" / "section.DS.txt"));
  const Reply field = call({"obj2asc:field", "out", "s", dir, "section"});
  ASSERT_EQ(field.sr, 0) << field.msg();
  EXPECT_EQ(field.out(), readText(txt));
  EXPECT_EQ(Reply::at(field.stat, "err_msg"), "<none>");

  const std::string name31(31, 'n');
  const struct {
    std::vector<Par> pars;
    int rc;
    std::string msg;
  } cases[] = {
      {{"OBJ2ASC:file", txt, "DS", dir, "section"}, 90, "unknown function"},
      {{"obj2asc:file", "x", "DS", dir, "section"}, 90, "file name too short"},
      {{"obj2asc:file", std::string(255, 'f'), "DS", dir, "section"}, 90, "file name too long"},
      {{"obj2asc:field", "retd." + name31, "DS", dir, "section"}, 90, "buffer or item name too long"},
      {{"obj2asc:field", name31 + ".out", "DS", dir, "section"}, 90, "buffer or item name too long"},
      {{name31 + ":file", txt, "DS", dir, "section"}, 90, "function name too long"},
      {{"obj2asc", txt, "DS", dir, "section"}, 90, "missing mode"},
      {{"obj2asc:", txt, "DS", dir, "section"}, 90, "illegal mode"},
      {{"obj2asc:disk", txt, "DS", dir, "section"}, 90, "illegal mode"},
      {{"obj2asc:file", "", "DS", dir, "section"}, 90, "empty parameter"},
      {{"obj2asc:file", txt, "DS", dir}, 90, "wrong number of parameters"},
      {{"obj2asc:file"}, 90, "wrong number of parameters"},
      {{"obj2asc:file", txt, Fields{{"a", "b"}}, dir, "section"}, 90, "illegal parameter: a text is expected"},
      {{"buf2asc:field", "out", "a text"}, 90, "illegal parameter: a TLV buffer is expected"},
      {{"obj2asc:file", txt, "QQ", dir, "section"}, 90, "illegal object type"},
      {{"obj2asc:file", txt, "DS", dir, "missing"}, 20, "no code"},
      {{"asc2obj:field", "<100>\n\t<oh>\n\t</oh>\n</100>\n", "S", dir, "bad"}, 90, "conversion error"},
      {{"asc2obj:field", "no tag", "S", dir, "bad"}, 90, "First character must be stago"},
      {{"setup", "xyz", "1"}, 90, "unknown setup keyword"},
  };
  for (const auto &c : cases) refused(c.pars, c.rc, c.msg, c.msg);
}

// An object that is a FIFO is refused at once as one the file handler
// cannot read, and the permanent server serves the next request.
TEST_F(AscServer, AFifoObjectIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo(file("section.DS").c_str(), 0600), 0);
  refused({"obj2asc:field", "out", "DS", dir, "section"}, 47, "WPH error", "a FIFO object");
}

TEST_F(AscServer, TextResultsGoToTheirTarget) {
  const Fields buf{{"a", "1"}};
  const Reply retd = call({"buf2asc:field", "out", buf});
  ASSERT_EQ(retd.sr, 0) << retd.msg();
  EXPECT_NE(retd.out().find("<a>1"), std::string::npos) << retd.out();
  const Reply stat = call({"buf2asc:field", "stat.out", buf, "frame"});
  ASSERT_EQ(stat.sr, 0) << stat.msg();
  EXPECT_EQ(stat.out(), "<none>");
  EXPECT_NE(Reply::at(stat.stat, "out").find("<frame F>"), std::string::npos) << Reply::at(stat.stat, "out");
}

// The text of a buffer of two fields, a long one and a short one; the short
// one fills the text up to exactly the length wanted.
TEST_F(AscServer, RepliesCarryUpTo64000Bytes) {
  auto textLength = [](size_t a, size_t b) {
    const Bytes img = item(0xB456, "", cat({item(0xCF00, "a", text(std::string(a, 'x'))), item(0xCF00, "b", text(std::string(b, 'y')))}));
    return t2a(img, 0, "").text.size();
  };
  size_t lo = 50000, hi = 64000;  // the longest a whose text fits
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (textLength(mid, 1) <= 64000) lo = mid;
    else hi = mid - 1;
  }
  const size_t a = lo;
  const size_t b = 1 + 64000 - textLength(a, 1);
  ASSERT_EQ(textLength(a, b), 64000u);
  const Reply fits = call({"buf2asc:field", "out", Fields{{"a", std::string(a, 'x')}, {"b", std::string(b, 'y')}}});
  ASSERT_EQ(fits.sr, 0) << fits.msg();
  EXPECT_EQ(fits.out().size(), 64000u);
  refused({"buf2asc:field", "out", Fields{{"a", std::string(a, 'x')}, {"b", std::string(b + 1, 'y')}}}, 51,
          "ascii > 64K!", "64,001 bytes");
  // Into a file any length goes: bytes below blanks are written as escapes.
  const Reply file = call({"buf2asc:file", out("long.txt"), Fields{{"a", std::string(30000, '\x01')}}});
  ASSERT_EQ(file.sr, 0) << file.msg();
  EXPECT_GT(fs::file_size(out("long.txt")), 64000u);
}

TEST_F(AscServer, SetupAndTheVersionControlId) {
  samples();
  EXPECT_EQ(call({"setup", "bas2graph", "1"}).sr, 0);
  EXPECT_EQ(call({"setup", "vcid", "id 1"}).sr, 0);
  const Reply withId = call({"obj2asc:field", "out", "K", dir, "softkeys"});
  ASSERT_EQ(withId.sr, 0) << withId.msg() << " " << Reply::at(withId.stat, "rc");
  EXPECT_NE(withId.out().find("# Version Control id:= id 1\n"), std::string::npos) << withId.out();
  // Started with "-v" alone, every text carries the keyword template.
  start(" : p1=-v");
  const Reply tmpl = call({"obj2asc:field", "out", "K", dir, "softkeys"});
  ASSERT_EQ(tmpl.sr, 0) << tmpl.msg();
  EXPECT_NE(tmpl.out().find("%W% %E% $RCSfile$ $Revision$\t$Date$"), std::string::npos) << tmpl.out();
}

TEST_F(AscServer, EveryTypeComesBackThroughTheServer) {
  samples();
  fs::create_directories(root / "back");
  const std::string back = (root / "back").string();
  for (const auto &e : fs::directory_iterator(kData / "objects")) {
    const std::string leaf = e.path().filename().string();
    const std::string name = leaf.substr(0, leaf.find('.')), type = leaf.substr(leaf.find('.') + 1);
    const Reply text = call({"obj2asc:field", "out", type, dir, name});
    ASSERT_EQ(text.sr, 0) << leaf << ": " << text.msg();
    EXPECT_EQ(text.out(), readText(kData / "texts" / (leaf + ".txt"))) << leaf;
    const Reply obj = call({"asc2obj:field", text.out(), type, back, name});
    ASSERT_EQ(obj.sr, 0) << leaf << ": " << obj.msg() << " row " << Reply::at(obj.stat, "row");
    EXPECT_EQ(readFile(root / "back" / leaf), readFile(e.path())) << leaf;
  }
  // A text error names its row.
  const Reply bad = call({"asc2obj:field", "<a>\n\t<b>1\n\t<c 999999999999>\n</a>\n", "K", back, "bad"});
  EXPECT_EQ(bad.sr, 90);
  EXPECT_EQ(Reply::at(bad.stat, "row"), "3");
}

// An object of the directory as stored: protected (as fih_uprobj says),
// and read with the permission, its code free of comments.
int storedProtected(const fs::path &f, int letter) {
  const Bytes raw = readFile(f);
  uint8_t *b = nullptr;
  fih_BufAlloc(uint16_t(raw.size()), &b);
  std::copy(raw.begin(), raw.end(), b);
  int32_t prot = 0;
  fih_uprobj(letter, &b, &prot);
  fih_BufFree(&b);
  return prot;
}

TEST_F(AscServer, ProtectObjects) {
  samples();
  // One object with a type; the others stay as they are.
  Reply one = call({"protect", dir, "softkeys", "sk"});
  ASSERT_EQ(one.sr, 0) << one.msg();
  EXPECT_EQ(storedProtected(file("softkeys.SK"), 'K'), 1);
  EXPECT_EQ(storedProtected(file("model.DM"), 'I'), 0);
  // An empty name: every object, whatever the type says (the common
  // library protects dialogue models, soft-key sets, subroutine sets,
  // packets and data sections; it writes the others as they are).
  Reply all = call({"protect", dir + ".koz", "", "DS"});
  ASSERT_EQ(all.sr, 0) << all.msg();
  for (const auto &e : fs::directory_iterator(dir)) {
    const int letter = fih_cftyp(e.path().extension().string().substr(1).c_str());
    EXPECT_EQ(storedProtected(e.path(), letter), std::strchr("IKVXS", letter) ? 1 : 0) << e.path();
  }
  // Read back with the permission: the text of the model, comments left
  // out of its code, as the protected compile gives it.
  fih_sperm(FIH_PERM_HANDLE | FIH_PERM_UNPROTECT);
  ASC_CONV cv;
  const std::string txt = out("model.txt");
  ASSERT_EQ(asc_obj2asc(txt.c_str(), "DM", dir.c_str(), "model", &cv), 0) << cv.err.msg;
  EXPECT_EQ(readText(txt).find("rem leave the step"), std::string::npos);
  fih_sperm(0);

  const struct {
    std::vector<Par> pars;
    int rc;
  } cases[] = {
      {{"protect", dir + "/none", "", ""}, 1},
      {{"protect", dir, "missing", "DS"}, 2},
      {{"protect", dir, "softkeys", "Q"}, 4},
      {{"protect", dir, "softkeys", "ds"}, 2},
      {{"protect", std::string(82, 'd'), "", ""}, 4},
  };
  for (const auto &c : cases) {
    const Reply r = call(c.pars);
    EXPECT_EQ(r.sr, c.rc) << std::get<std::string>(c.pars[1]) << " " << std::get<std::string>(c.pars[2]);
    EXPECT_NE(r.msg(), "<none>");
  }
  // The temporary files are gone.
  std::string tmp;
  ASSERT_EQ(veq::kernel::rundir_sub("tmp", tmp), veq::kernel::err::ok);
  for (const auto &e : fs::directory_iterator(tmp)) EXPECT_NE(e.path().filename().string().rfind("asc_", 0), 0u) << e.path();
}

// "fidlist", "fld2asc" and "asc2fld" take and give TLV buffers with items
// of any type: the test sends buffer images as they are.
TEST_F(AscServer, FieldListsAndSdpItems) {
  // fidlist: the names of the items directly inside the buffer's first item.
  const Bytes rec = item(0xB456, "", cat({item(0xDC00, "rec", cat({item(0xCF00, "a", text("1")),
                                                                     item(0xCC00, "blob", Bytes{1, 2, 3}),
                                                                     item(0xDC00, "sub", item(0xCF00, "x", text("y")))})),
                                          item(0xCF00, "after", text("z"))}));
  const Reply list = call({"fidlist:field", "out", Image{rec}});
  ASSERT_EQ(list.sr, 0) << list.msg();
  EXPECT_EQ(list.out(), "<li>a<li>blob<li>sub");
  const Reply named = call({"fidlist:field", "names.list", Image{rec}});
  ASSERT_EQ(named.sr, 0) << named.msg();
  EXPECT_EQ(Reply::at(fieldList("names"), "list"), "<li>a<li>blob<li>sub");
  ASSERT_EQ(call({"fidlist:file", out("names.txt"), Image{rec}}).sr, 0);
  EXPECT_EQ(readText(out("names.txt")), "<li>a<li>blob<li>sub");
  // A list past the first 8,192 bytes of text.
  Bytes many;
  std::string want;
  for (int i = 0; i < 900; ++i) {
    const std::string n = "field_name_number_" + std::to_string(1000 + i);
    many = cat({many, item(0xCF00, n, text(""))});
    want += "<li>" + n;
  }
  const Reply big = call({"fidlist:field", "out", Image{item(0xB456, "", item(0xDC00, "many", many))}});
  ASSERT_EQ(big.sr, 0) << big.msg();
  EXPECT_EQ(big.out(), want);
  refused({"fidlist:field", "out", Image{item(0xB456, "", {})}}, 3, "empty buffer", "no items");
  refused({"fidlist:field", "out", Image{item(0xB456, "", item(0xCF00, "a", text("1")))}}, 90, "illegal buffer",
          "first item no constructor");

  // fld2asc: the named octet item's packet as ASCII-SDP text.
  const std::string sdpText = "<1024 A>\n\t<1 Us>\\00a\n\t<2 Pc>c\n\t<4 Af>[\nf\tg]\n\t<5 n>+1\n</1024>\n";
  const Result packet = a2s(sdpText);
  ASSERT_EQ(packet.rc, 0) << packet.err.msg;
  const Bytes withPacket =
      item(0xB456, "", cat({item(0xCF00, "pkt", text("a text of the same name")), item(0xCC00, "pkt", packet.data)}));
  const Reply sdp = call({"fld2asc:sdp", "out", Image{withPacket}, "pkt"});
  ASSERT_EQ(sdp.sr, 0) << sdp.msg();
  EXPECT_EQ(sdp.out(), sdpText);
  ASSERT_EQ(call({"fld2asc:SDP", "res.txt", Image{withPacket}, "pkt"}).sr, 0);
  EXPECT_EQ(Reply::at(fieldList("res"), "txt"), sdpText);
  // No octet item of that name: 95 and no message.
  for (const char *missing : {"nope", "pkt\x01"}) {
    const Reply none = call({"fld2asc:sdp", "out", Image{item(0xB456, "", item(0xCF00, "pkt", text("x")))}, missing});
    EXPECT_EQ(none.sr, 95) << missing;
    EXPECT_EQ(none.msg(), "<none>") << missing;
  }
  // An octet packet whose text passes 64,000 bytes (control bytes are escapes).
  Packet wide;
  wide.leaf(7, 4, Bytes(30000, 1));
  refused({"fld2asc:sdp", "out", Image{item(0xB456, "", item(0xCC00, "w", wide.bytes()))}, "w"}, 51, "ascii > 64K!",
          "long text");
  refused({"fld2asc:field", "out", Image{withPacket}, "pkt"}, 90, "illegal mode", "fld2asc in mode field");

  // asc2fld: the text's packet as an octet item named by the target item.
  for (const std::string buf : {"retd", "into"}) {
    const Reply made = call({"asc2fld:sdp", buf == "retd" ? "sdp" : buf + ".sdp", sdpText});
    ASSERT_EQ(made.sr, 0) << buf << ": " << made.msg();
    uint16_t type = 0;
    const auto got = replyItem(buf, "sdp", &type);
    ASSERT_TRUE(got) << buf;
    EXPECT_EQ(type, 0xCC00) << buf;
    EXPECT_EQ(*got, packet.data) << buf;
    // and back through fld2asc
    const Reply back = call({"fld2asc:sdp", "out", Image{item(0xB456, "", item(0xCC00, "sdp", *got))}, "sdp"});
    EXPECT_EQ(back.out(), sdpText) << buf;
  }
  const Result bad = a2s("no tag");
  ASSERT_GT(bad.rc, 3);
  refused({"asc2fld:sdp", "sdp", "no tag"}, bad.rc, bad.err.msg, "text without tags");
  refused({"asc2fld:field", "sdp", sdpText}, 90, "illegal mode", "asc2fld in mode field");
  refused({"asc2fld:sdp", "sdp", Image{withPacket}}, 90, "illegal parameter: a text is expected", "buffer for text");
}

}  // namespace

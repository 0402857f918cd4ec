// Reference printouts of the sample objects of every type, short and full,
// as "tofile" writes them (the object directory shown as DIR). With
// PRT_REFRESH naming a folder, the printouts are written there to be looked
// at and checked in.
#include "prt_test_util.h"

using namespace prttest;

namespace {

const fs::path kRefs = fs::path(VEQ_TEST_DATA) / "printouts";

std::string normalised(std::string s, const std::string &dir) {
  for (size_t p = s.find(dir); p != std::string::npos; p = s.find(dir, p + 3)) s.replace(p, dir.size(), "DIR");
  return s;
}

class Reference : public PrtTest {};

TEST_F(Reference, EverySampleObjectShortAndFull) {
  const char *objects[] = {"teller.DM", "model.DM", "payment.DS", "subs.BS", "keys.SK", "box.DX", "form.FD"};
  const char *refresh = std::getenv("PRT_REFRESH");
  for (const char *leaf : objects)
    for (const char *option : {"short", "full"}) {
      const std::string name = std::string(leaf).substr(0, std::string(leaf).find('.'));
      const std::string type = std::string(leaf).substr(name.size() + 1);
      const Printed r = print(kSamples.string(), name + "." + type, option);
      ASSERT_EQ(r.rc, 0) << leaf << " " << option;
      const std::string got = normalised(r.out, kSamples.string());
      const std::string ref = std::string(leaf) + "." + option + ".txt";
      if (refresh) std::ofstream(fs::path(refresh) / ref, std::ios::binary) << got;
      EXPECT_EQ(got, readFile(kRefs / ref)) << ref;
      for (size_t b = 0, e; b < got.size(); b = e + 1) {
        e = got.find('\n', b);
        if (e == std::string::npos) e = got.size();
        if (type != "FD") {
          EXPECT_LE(e - b, 78u) << ref << ": " << got.substr(b, e - b);
        }
      }
    }
}

}  // namespace

// Counter and date items of label descriptions: what they parse to and refuse, and a job of
// five copies with a counter the driver steps through its counters file, printed by qvprint
// through the spooler, the driver and the printer-language engine; a second job goes on.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Label(const std::string& item, int copies = 1) {
  return R"({"width_mm": 50, "height_mm": 30, "copies": )" + std::to_string(copies) + R"(, "items": [)" + item + "]}";
}
grx::CLabelDescription Parse(const std::string& json) {
  return grx::CLabelDescription::Parse(json, [](const std::string&) { return std::vector<uint8_t>(); });
}
const std::string kPlace = R"("font": "ZPL 0", "x_mm": 5, "y_mm": 5, "height_mm": 4, )";

TEST(LabelCounterItems, ParseAndRefuse) {
  const auto printer = Parse(Label("{\"kind\": \"counter\", " + kPlace + R"("start": 7, "digits": 4, "step": 2})"));
  const auto& counter = dynamic_cast<const grx::CCounterItem&>(*printer.GetItems().at(0));
  EXPECT_EQ(counter.StartText(), u"0007");
  EXPECT_FALSE(counter.VariesPerCopy()) << "the printer counts: one page serves every copy";

  const auto driver = Parse(Label("{\"kind\": \"counter\", " + kPlace +
                                  R"("stepped_by": "driver", "file": "c.ini", "key": "Serial", "fill": "*"})"));
  const auto& stepped = dynamic_cast<const grx::CCounterItem&>(*driver.GetItems().at(0));
  EXPECT_TRUE(stepped.VariesPerCopy());
  grx::SRenderOptions o;
  // A counter the driver steps prints in a device font of its face, which the printer must have.
  EXPECT_THROW(stepped.BuildDefinition(o), grx::CGrxError);
  o.DeviceFonts.push_back(grx::SDeviceFont{u"ZPL 0"});
  const std::vector<uint8_t> def = stepped.BuildDefinition(o);
  ASSERT_EQ(def.size(), 97u + 6 + 7);
  EXPECT_EQ(std::string(def.begin() + 97, def.end()), std::string("c.ini\0Serial\0", 13));
  EXPECT_EQ(def[78], '*');

  const auto date = Parse(Label("{\"kind\": \"date\", " + kPlace + R"("date_font": "Best before"})"));
  EXPECT_EQ(dynamic_cast<const grx::CTextItem&>(*date.GetItems().at(0)).GetText(), u"@DATE@Best before");

  const std::string refused[] = {
      "{\"kind\": \"counter\", " + kPlace + R"("digits": 10})",
      "{\"kind\": \"counter\", " + kPlace + R"("fill": "00"})",
      "{\"kind\": \"counter\", " + kPlace + R"("labels_per_step": 0})",
      "{\"kind\": \"counter\", " + kPlace + R"("stepped_by": "driver", "key": "k"})",
      "{\"kind\": \"counter\", " + kPlace + R"("stepped_by": "driver", "file": "f", "key": "\u00e9"})",
      "{\"kind\": \"counter\", " + kPlace + R"("wrap": true})",
      "{\"kind\": \"date\", " + kPlace + R"("date_font": ""})",
      "{\"kind\": \"date\", " + kPlace + "}",
  };
  for (const std::string& item : refused) EXPECT_THROW(Parse(Label(item)), grx::CGrxError) << item;
}

class LabelCounterJob : public ::testing::Test {
 protected:
  int Qvprint(std::vector<std::string> args) {
    args.insert(args.begin(), {QV_BINARY_DIR "/bin/qvprint", "--root", dir_.File("root")});
    return qvtest::RunProgramLogged(args, dir_.File("qvprint.log")).ExitCode();
  }
  std::string Log() { return qvtest::ReadFile(dir_.File("qvprint.log")); }
  // A label of a counter the driver steps in that counters file.
  static std::string CounterLabel(const std::string& file, int copies) {
    return Label("{\"kind\": \"counter\", " + kPlace + R"("digits": 4, "stepped_by": "driver", "file": ")" + file +
                     R"(", "key": "Serial"})",
                 copies);
  }
  // The counter folder of the user running the test, made as the driver makes it.
  std::string UserFolder() const {
    const std::string shared = dir_.File("root/ProgramData/qvdriver/Counters");
    std::filesystem::create_directories(shared);
    chmod(shared.c_str(), 01777);
    const passwd* user = getpwuid(geteuid());
    const std::string folder = shared + "/" + (user ? user->pw_name : "user");
    mkdir(folder.c_str(), 0700);
    return folder;
  }
  // The numbers of the text fields that reached the port, in order.
  static std::vector<std::string> Numbers(const std::string& zpl) {
    std::vector<std::string> out;
    const std::regex field(R"(\^FD(\d{4})\^FS)");
    for (auto it = std::sregex_iterator(zpl.begin(), zpl.end(), field); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }
  qvtest::TempDir dir_;
};

TEST_F(LabelCounterJob, DriverCounterNumbersEveryCopyAndGoesOnInTheNextJob) {
  const std::string port = dir_.File("labels.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Labels", "--port", "file:" + port}), 0) << Log();
  const std::string counters = UserFolder() + "/counters.ini";
  qvtest::WriteFile(counters, "[wamu OLE Counters]\r\nSerial=41\r\n");
  qvtest::WriteFile(dir_.File("label.json"), CounterLabel("counters.ini", 5));
  ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json")}), 0) << Log();
  EXPECT_EQ(Numbers(qvtest::ReadFile(port)), (std::vector<std::string>{"0041", "0042", "0043", "0044", "0045"}));
  EXPECT_NE(qvtest::ReadFile(counters).find("Serial=46"), std::string::npos);

  // The next job, of three copies in place of the description's five, goes on.
  ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "3"}), 0) << Log();
  const std::vector<std::string> all = Numbers(qvtest::ReadFile(port));
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[5], "0046");
  EXPECT_EQ(all[7], "0048");
  EXPECT_NE(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "0"}), 0);
  EXPECT_NE(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "10000"}), 0);
}

// A counters file that is a link to another file fails the job with its reason: the printer
// gets no label and the other file stays as it was; so does a path in place of a name.
TEST_F(LabelCounterJob, ACounterFileThatIsALinkFailsTheJob) {
  const std::string port = dir_.File("labels.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Labels", "--port", "file:" + port}), 0) << Log();
  const std::string target = dir_.File("system.conf");
  qvtest::WriteFile(target, "keep=1\n");
  ASSERT_EQ(symlink(target.c_str(), (UserFolder() + "/linked.ini").c_str()), 0);
  qvtest::WriteFile(dir_.File("linked.json"), CounterLabel("linked.ini", 2));
  EXPECT_EQ(Qvprint({"label", "Labels", dir_.File("linked.json")}), 5) << Log();
  EXPECT_NE(Log().find("counter"), std::string::npos) << Log();
  qvtest::WriteFile(dir_.File("path.json"), CounterLabel(target, 2));
  EXPECT_EQ(Qvprint({"label", "Labels", dir_.File("path.json")}), 10) << Log();
  EXPECT_NE(Log().find("plain name"), std::string::npos) << Log();
  EXPECT_EQ(qvtest::ReadFile(target), "keep=1\n");
  EXPECT_TRUE(Numbers(qvtest::ReadFile(port)).empty());
}

TEST_F(LabelCounterJob, FieldPrintsItsTextPlacedInItsRectangle) {
  const std::string port = dir_.File("field.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Fields", "--port", "file:" + port}), 0) << Log();
  // A 40 mm field from x 5 mm, its 4 mm text right-aligned: the text ends at 45 mm.
  qvtest::WriteFile(dir_.File("field.json"),
                    Label(R"({"kind": "field", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 10,
                              "text_height_mm": 4, "align": "right", "valign": "middle", "text": "Lot 7"})"));
  ASSERT_EQ(Qvprint({"label", "Fields", dir_.File("field.json")}), 0) << Log();
  const std::string zpl = qvtest::ReadFile(port);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(zpl, m, std::regex(R"(\^FT(\d+),(\d+)\^A0N,32,32\^FDLot 7\^FS)"))) << zpl;
  // At 8 dots a millimetre the field spans x 40..360 and y 40..120: the text starts in its
  // right half and stands on a baseline below the field's middle.
  const int x = std::stoi(m[1]), y = std::stoi(m[2]);
  EXPECT_GT(x, 200) << zpl;
  EXPECT_LT(x, 360) << zpl;
  EXPECT_GT(y, 80) << zpl;
  EXPECT_LT(y, 120) << zpl;

  EXPECT_THROW(Parse(Label(R"({"kind": "field", "font": 0, "x_mm": 1, "y_mm": 1, "width_mm": 5, "height_mm": 5,
                                "text_height_mm": 2, "align": "middle", "text": "x"})")),
               grx::CGrxError);
}

TEST_F(LabelCounterJob, PrinterCounterBecomesASerialField) {
  const std::string port = dir_.File("serial.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Serial", "--port", "file:" + port}), 0) << Log();
  qvtest::WriteFile(dir_.File("serial.json"),
                    Label("{\"kind\": \"counter\", " + kPlace + R"("start": 1, "digits": 4, "step": 1})"));
  ASSERT_EQ(Qvprint({"label", "Serial", dir_.File("serial.json")}), 0) << Log();
  const std::string zpl = qvtest::ReadFile(port);
  EXPECT_NE(zpl.find("^SN0001,1,Y^FS"), std::string::npos) << zpl;
}

}  // namespace

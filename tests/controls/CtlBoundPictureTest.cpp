// The description of a picture of a window gives what each bound control of the library holds:
// the sample dialog's items taken over by bound controls show their variables' types and values,
// and windows the library does not bind have none.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "controls/CtlBound.h"
#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "controls/CtlSlider.h"
#include "platform/Win.h"
#include "tests/support/TestSupport.h"
#include "tools/qvprint/SampleDialog.h"

namespace {

std::map<int, nlohmann::json> ChildrenById(const nlohmann::json& tree) {
  std::map<int, nlohmann::json> out;
  for (const auto& child : tree["children"]) out[child["id"].get<int>()] = child;
  return out;
}

TEST(CtlBoundPicture, TheTreeGivesTheBoundValuesOfTheSampleDialog) {
  const std::vector<BYTE> bytes = qvsample::SampleDialogTemplate();
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  qvsample::FillSampleDialog(dialog);
  CWnd* parent = CWnd::FromHandle(dialog);

  CStringW labelName = u"Pallet label";
  int cut = 1;
  int darkness = 30;
  DWORD speed = 1250;  // 12.50 mm/s as hundredths
  CCtlEdit edit;
  CCtlCheckBox check;
  CCtlSlider slider;
  CCtlSlider unbound;
  ASSERT_TRUE(edit.SubclassDlgItem(121, parent));
  ASSERT_TRUE(check.SubclassDlgItem(103, parent));
  ASSERT_TRUE(slider.SubclassDlgItem(140, parent));
  edit.val = CCtlVal(&labelName);
  check.val = CCtlVal(&cut);
  slider.val = CCtlVal(&darkness);
  edit.LoadOwnValue();
  check.LoadOwnValue();
  slider.LoadOwnValue();
  ShowWindow(dialog, SW_SHOW);

  qvtest::TempDir dir;
  ASSERT_TRUE(QvRenderWindow(dialog, dir.File("bound.png").c_str()));
  auto kids = ChildrenById(nlohmann::json::parse(qvtest::ReadFile(dir.File("bound.json"))));
  EXPECT_EQ(kids[121]["text"], "Pallet label");  // loaded into the edit
  EXPECT_EQ(kids[121]["bound"], (nlohmann::json{{"type", "text"}, {"value", "Pallet label"}, {"text", "Pallet label"}}));
  EXPECT_EQ(kids[103]["bound"]["type"], "int");
  EXPECT_EQ(kids[103]["bound"]["value"], 1);
  EXPECT_EQ(kids[140]["bound"]["value"], 30);
  // Plain windows of the layer and the dialog itself hold no binding.
  for (int id : {101, 120, 130, 141, IDOK}) EXPECT_FALSE(kids[id].contains("bound")) << id;

  // The value is read at the time of the picture; a number with decimals and units keeps its
  // raw value beside the text the control shows.
  cut = 0;
  slider.val = CCtlVal(&speed, 2, CTL_UNIT_SPEED);
  ASSERT_TRUE(QvRenderWindow(dialog, dir.File("bound.png").c_str()));
  kids = ChildrenById(nlohmann::json::parse(qvtest::ReadFile(dir.File("bound.json"))));
  EXPECT_EQ(kids[103]["bound"]["value"], 0);
  EXPECT_EQ(kids[140]["bound"]["type"], "uint32");
  EXPECT_EQ(kids[140]["bound"]["value"], 1250);
  EXPECT_EQ(kids[140]["bound"]["decimals"], 2);
  EXPECT_EQ(kids[140]["bound"]["unitKind"], CTL_UNIT_SPEED);
  EXPECT_EQ(kids[140]["bound"]["text"], "13 mm/s");  // 12.50 in whole mm/s

  // A library control without a binding says nothing; one that has gone leaves no trace.
  slider.val = CCtlVal();
  edit.UnsubclassWindow();
  ASSERT_TRUE(QvRenderWindow(dialog, dir.File("bound.png").c_str()));
  kids = ChildrenById(nlohmann::json::parse(qvtest::ReadFile(dir.File("bound.json"))));
  EXPECT_FALSE(kids[140].contains("bound"));
  EXPECT_FALSE(kids[121].contains("bound"));
  check.UnsubclassWindow();
  slider.UnsubclassWindow();
  DestroyWindow(dialog);
}

// Every value type of a binding is described with its type name and value.
TEST(CtlBoundPicture, EachValueTypeIsDescribed) {
  BYTE b = 200;
  short s = -7;
  LONGLONG big = -5000000000LL;
  double d = 2.5;
  WCHAR buffer[8] = u"abc";
  CCtlVariant variant;
  variant = u"free text";
  CCtlVal raw(&b);
  raw.nType = CTL_VT_RAW64;
  ULONGLONG rawValue = 0xFFFFFFFF00000001ULL;
  raw.pData = &rawValue;
  CCtlVal int64(&b);
  int64.nType = CTL_VT_INT64;
  int64.pData = &big;
  CCtlVal dbl(&b);
  dbl.nType = CTL_VT_DOUBLE;
  dbl.pData = &d;
  CCtlVal var(&b);
  var.nType = CTL_VT_VARIANT;
  var.pData = &variant;
  struct Case {
    CCtlVal binding;
    const char* type;
    nlohmann::json value;
  } cases[] = {
      {CCtlVal(&b), "uint8", 200},
      {CCtlVal(&s), "int16", -7},
      {int64, "int64", -5000000000LL},
      {dbl, "double", 2.5},
      {CCtlVal(buffer, 8), "text buffer", "abc"},
      {var, "variant", "free text"},
      {raw, "raw64", 0xFFFFFFFF00000001ULL},
  };
  for (const Case& c : cases) {
    QvBoundValue out;
    ASSERT_TRUE(CtlDescribeBinding(c.binding, out)) << c.type;
    EXPECT_EQ(out.type, c.type);
    nlohmann::json got;
    switch (out.kind) {
      case QvBoundValue::kSigned: got = out.signedValue; break;
      case QvBoundValue::kUnsigned: got = out.unsignedValue; break;
      case QvBoundValue::kReal: got = out.realValue; break;
      default: got = std::string(out.text.begin(), out.text.end()); break;
    }
    EXPECT_EQ(got, c.value) << c.type;
  }
  QvBoundValue none;
  none.type = "stale";
  EXPECT_FALSE(CtlDescribeBinding(CCtlVal(), none));
  EXPECT_TRUE(none.type.empty());
}

}  // namespace

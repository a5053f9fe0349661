// Lines through the engine against the recording fake engine: straight lines as D_PatBlt
// rectangles, boxes as a pen outline with D_Output followed by the default pen, no diagonals,
// and the engine's answers; also a DRAWLINE box from the device's line drawing to the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DevLM11.h"
#include "engine/LumoraDriverEngine.h"
#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "spool/EscapeRecords.h"

namespace {

const std::string kFakeDir = std::string(QV_TEST_MODULE_DIR) + "/engine";

// The fake module's call log through its exported controls; the engine wrapper forwards every
// call to the module, and keeps the arguments the log does not show.
class CLoggedEngine : public CLumoraDriverEngine {
 public:
  bool Open() {
    if (!Load(QvModulePathFromLinux(kFakeDir + "/FAKEREC.DLL").GetString(), 0, 2)) return false;
    log_ = reinterpret_cast<const char* (*)()>(GetProcAddress(GetModule(), "FakeEngineLog"));
    clear_ = reinterpret_cast<void (*)()>(GetProcAddress(GetModule(), "FakeEngineClearLog"));
    setResult_ = reinterpret_cast<void (*)(int)>(GetProcAddress(GetModule(), "FakeEngineSetResult"));
    return log_ && clear_ && setResult_;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    const std::string all = log_();
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }
  void Clear() {
    clear_();
    positions.clear();
    points.clear();
    pens.clear();
  }
  void SetResult(int result) { setResult_(result); }

  int PatBlt(HENGINECTX handle, POINT* position, SIZE* size, int rop) override {
    positions.push_back(*position);
    return CLumoraDriverEngine::PatBlt(handle, position, size, rop);
  }
  int Output(HENGINECTX handle, WORD style, WORD count, POINT* pts, int flag) override {
    points.assign(pts, pts + count);
    return CLumoraDriverEngine::Output(handle, style, count, pts, flag);
  }
  int SelectPen(HENGINECTX handle, const SEnginePen* pen) override {
    pens.push_back(*pen);
    return CLumoraDriverEngine::SelectPen(handle, pen);
  }

  std::vector<POINT> positions;
  std::vector<POINT> points;
  std::vector<SEnginePen> pens;

 private:
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
  void (*setResult_)(int) = nullptr;
};

class EngineLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Open());
    dev_.pEngine = &engine_;
    dev_.hJob = 7;
    engine_.Clear();
    engine_.SetResult(1);
  }
  void TearDown() override {
    dev_.hJob = 0;
    dev_.pEngine = nullptr;
  }
  int Line(RECT rect, int kind, int width, int colour = 0) { return dev_.DeviceLine(rect, kind, width, width / 2, 1, colour); }

  CLoggedEngine engine_;
  CDevLM11XX dev_{"XX"};
};

TEST_F(EngineLineTest, StraightLinesAreBlackRectangles) {
  for (int kind : {1, 2}) {
    engine_.Clear();
    EXPECT_EQ(Line(RECT{10, 18, 111, 22}, kind, 4), 1);
    EXPECT_EQ(engine_.Lines(), std::vector<std::string>{"D_PatBlt 7 101x4 66"}) << kind;
    ASSERT_EQ(engine_.positions.size(), 1u);
    EXPECT_EQ(engine_.positions[0].x, 10);
    EXPECT_EQ(engine_.positions[0].y, 18);
  }
}

TEST_F(EngineLineTest, BoxIsAPenOutlineFollowedByTheDefaultPen) {
  RECT rect = {10, 20, 110, 60};
  EXPECT_EQ(dev_.DeviceLine(rect, 4, 3, 1, 1, 0x123456), 1);
  EXPECT_EQ(engine_.Lines(), (std::vector<std::string>{"D_SELECTPEN 7 3", "D_Output 7 6 2 1", "D_SELECTPEN 7 1"}));
  ASSERT_EQ(engine_.pens.size(), 2u);
  EXPECT_EQ(engine_.pens[0].nStyle, 0);
  EXPECT_EQ(engine_.pens[0].nHeight, 3);
  EXPECT_EQ(engine_.pens[0].nColor, 0x123456);
  EXPECT_EQ(engine_.pens[1].nWidth, 1);
  EXPECT_EQ(engine_.pens[1].nHeight, 1);
  EXPECT_EQ(engine_.pens[1].nColor, 0);
  // Width 3: h = 1, so the outline moves in by 1 on the left and top and by 2 on the right and
  // bottom; the caller's rectangle is changed to it.
  ASSERT_EQ(engine_.points.size(), 2u);
  EXPECT_EQ(engine_.points[0].x, 11);
  EXPECT_EQ(engine_.points[0].y, 21);
  EXPECT_EQ(engine_.points[1].x, 108);
  EXPECT_EQ(engine_.points[1].y, 58);
  EXPECT_EQ(rect.left, 11);
  EXPECT_EQ(rect.bottom, 58);
}

TEST_F(EngineLineTest, OtherKindsSendNothing) {
  for (int kind : {3, 0, -1, 5}) {
    EXPECT_EQ(Line(RECT{0, 0, 10, 10}, kind, 2), 0) << kind;
  }
  EXPECT_TRUE(engine_.Lines().empty());
  dev_.hJob = 0;
  EXPECT_EQ(Line(RECT{0, 0, 10, 2}, 1, 2), 0) << "no job";
  EXPECT_TRUE(engine_.Lines().empty());
}

TEST_F(EngineLineTest, EngineAnswersBelowZeroFail) {
  engine_.SetResult(-1);
  EXPECT_EQ(Line(RECT{0, 0, 10, 2}, 1, 2), 0);
  EXPECT_EQ(Line(RECT{0, 0, 10, 10}, 4, 2), 0);
  EXPECT_EQ(engine_.Lines().back(), "D_SELECTPEN 7 1") << "the default pen comes back after a failed box";
  engine_.SetResult(0);
  EXPECT_EQ(Line(RECT{0, 0, 10, 2}, 2, 2), 1);
  EXPECT_EQ(Line(RECT{0, 0, 10, 10}, 4, 2), 1);
}

TEST_F(EngineLineTest, DrawLineReachesTheEngineInPrinterOrientation) {
  dev_.bPageOpen = 1;
  dev_.PrintableSize = SIZE{200, 100};
  dev_.PrintableRect = RECT{0, 0, 200, 100};
  SLineRecord box = {};
  box.x1 = 20;
  box.y1 = 10;
  box.x2 = 60;
  box.y2 = 40;
  box.bKind = 4;
  box.nWidth = 4;
  EXPECT_EQ(dev_.DrawLine(box), 1);
  EXPECT_EQ(engine_.Lines(), (std::vector<std::string>{"D_SELECTPEN 7 4", "D_Output 7 6 2 1", "D_SELECTPEN 7 1"}));
  // Area {18, 8, 62, 42}, pen centred: {20, 10, 60, 40}.
  ASSERT_EQ(engine_.points.size(), 2u);
  EXPECT_EQ(engine_.points[0].x, 20);
  EXPECT_EQ(engine_.points[0].y, 10);
  EXPECT_EQ(engine_.points[1].x, 60);
  EXPECT_EQ(engine_.points[1].y, 40);

  // On a page turned a quarter, a horizontal line is a vertical rectangle for the printer.
  engine_.Clear();
  dev_.nPageRotation = 1;
  SLineRecord line = {};
  line.x1 = 10;
  line.y1 = 20;
  line.x2 = 110;
  line.y2 = 20;
  line.bKind = 1;
  line.nWidth = 4;
  EXPECT_EQ(dev_.DrawLine(line), 1);
  EXPECT_EQ(engine_.Lines(), std::vector<std::string>{"D_PatBlt 7 4x101 66"});
  ASSERT_EQ(engine_.positions.size(), 1u);
  EXPECT_EQ(engine_.positions[0].x, 18);
  EXPECT_EQ(engine_.positions[0].y, 89);
}

}  // namespace

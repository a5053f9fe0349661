// Device codes from data-file names, the factory and the device class chain.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/DevType.h"
#include "engine/DevLM11.h"

namespace {

std::string Code(const SDevType& t) { return std::string(t.code, 6); }

TEST(DevType, FromDataFileName) {
  struct Case {
    const char16_t* file;
    const char* code;  // six characters, or "" for the empty code
    bool device;
  } cases[] = {
      {u"C:\\drivers\\qvLM11XX.LMD", "LM11XX", true},
      {u"qvZZ99XX.DAT", "ZZ99XX", true},  // only the model code counts
      {u"LM11XX.LMD", "LM11XX", true},    // ten characters: the shortest name with a code
      {u"M11XX.LMD", "", false},          // nine characters
      {u"qvLM11YY.LMD", "LM11YY", false},  // unknown model code
      {u"qvLM11X\u0158.LMD", "", false},   // U+0158 would alias 'X' through its low byte
      {u"", "", false},
  };
  for (const Case& c : cases) {
    SDevType t = DevTypeFromDataFile(c.file);
    if (*c.code) {
      EXPECT_EQ(Code(t), c.code) << CStringW(c.file).ToUtf8();
    } else {
      EXPECT_TRUE(t.IsEmpty()) << CStringW(c.file).ToUtf8();
    }
    std::unique_ptr<CDev> dev = t.CreateDevice();
    EXPECT_EQ(dev != nullptr, c.device) << CStringW(c.file).ToUtf8();
  }
}

TEST(DevType, DeviceClassChain) {
  SDevType t = DevTypeFromDataFile(u"qvLM11XX.LMD");
  std::unique_ptr<CDev> dev = t.CreateDevice();
  ASSERT_TRUE(dev);
  EXPECT_STREQ(dev->GetRuntimeClass()->m_lpszClassName, "CDevLM11XX");
  for (const CRuntimeClass* cls : {RUNTIME_CLASS(CDevLM11XX), RUNTIME_CLASS(CDevLM11), RUNTIME_CLASS(CDevVX),
                                   RUNTIME_CLASS(CDev), RUNTIME_CLASS(CObject)}) {
    EXPECT_TRUE(dev->IsKindOf(cls)) << cls->m_lpszClassName;
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(cls->CreateObject(), nullptr);
  }
  EXPECT_STREQ(RUNTIME_CLASS(CDevLM11)->m_pBaseClass->m_lpszClassName, "CDevVX");
  EXPECT_STREQ(RUNTIME_CLASS(CDevVX)->m_pBaseClass->m_lpszClassName, "CDev");
  // The device owns its three records: model descriptor copy, printer properties, device mode.
  ASSERT_TRUE(dev->pModel && dev->pPrnProp && dev->pDevMode && dev->pConfig);
  EXPECT_EQ(std::memcmp(dev->pModel->DevType, "LM11XX", 6), 0);
  EXPECT_EQ(dev->pModel->nDevModeSize, CDevLM11XX::kDevModeBufferSize);
  EXPECT_EQ(dev->pModel->nDeviceObjectSize, static_cast<int>(sizeof(CDevLM11XX)));
  EXPECT_NE(dynamic_cast<SPrnPropLM11*>(dev->pPrnProp.get()), nullptr);
}

}  // namespace

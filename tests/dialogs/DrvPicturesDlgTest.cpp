// The stored pictures and formats dialogs: marking by Delete and Delete All, Apply carrying the
// deletions out through a raw job and saving the list (then Cancel is disabled), Apply with
// nothing marked, a printer that cannot delete (the failure is told, the raw job dropped and the
// device's list stays), the selected row kept across the commands, and OK and Cancel with the
// working copy; end to end, a format a label job stored is deleted through the dialog by a raw
// job on the printer's port, and a failed deletion leaves nothing there and no printed job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dialogs/DrvPicturesDlg.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrinterDataAccess.h"
#include "driver/SpoolerSide.h"
#include "modules/grx/RecordWriter.h"
#include "platform/spooler/Spooler.h"
#include "resources/ResourceIds.h"
#include "spool/DstBuffer.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/controls/DialogHostTest.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

// Counts the raw jobs and the deletions the printer is asked for. A job it opens holds an id
// and no printer handle; a job closed without EndRawJob was aborted.
class CStoreDev : public uitest::CRecordingDev {
 public:
  BOOL StartRawJob(LPCWSTR name) override {
    rawJobs.push_back(name ? name : u"");
    nRawJobId = 1;
    return TRUE;
  }
  BOOL EndRawJob() override {
    ++ended;
    nRawJobId = 0;
    return TRUE;
  }
  int DeviceDeleteFormat(const SPrnFormat& f) override { return Delete(f.nId); }
  int DeviceDeletePicture(const SPrnPicture& p) override { return Delete(p.nId); }
  int Delete(int id) {
    EXPECT_TRUE(IsRawJobOpen());  // inside the raw job
    deleted.push_back(id);
    return failDelete ? 0 : 1;
  }
  std::vector<std::u16string> rawJobs;
  std::vector<int> deleted;
  int ended = 0;
  bool failDelete = false;
};

template <class T>
T Record(int id, const char16_t* name, int flags) {
  T r{};
  r.nFlags = flags;
  r.nId = id;
  for (int i = 0; name[i]; ++i) r.szName[i] = name[i];
  return r;
}

class StoredObjects : public qvtest::DialogHostTest<> {
 protected:
  void SetUp() override {
    DialogHostTest::SetUp();
    dev.pModel->nFormatSlots = 8;
    dev.pModel->nPictureSlots = 8;
  }
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static bool Usable(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static bool CancelUsable(CWnd* dlg) { return Usable(dlg, IDCANCEL); }
  static void Picture(CWnd* w, const char* name) {
    if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(d) + "/" + name).c_str());
  }
  // Runs the dialog with the steps, then closes it with the button.
  template <class TDlg>
  INT_PTR Run(TDlg& dlg, const std::function<void()>& steps, int close) {
    QvScriptIdle([&] {
      steps();
      Click(&dlg, close);
    });
    const INT_PTR r = dlg.DoModal();
    QvClearIdleScript();
    return r;
  }

  CStoreDev dev;
};

TEST_F(StoredObjects, DeleteMarksApplyDeletesOnThePrinterAndCancelIsThenDisabled) {
  CPrnPictures& pictures = dev.pPrnProp->Pictures;
  pictures.AddRecord(Record<SPrnPicture>(1, u"Logo", 1));
  pictures.AddRecord(Record<SPrnPicture>(2, u"Pending", 2));  // not in the printer yet
  pictures.AddRecord(Record<SPrnPicture>(3, u"Stamp", 1));
  pictures.bSaved = 1;
  CDrvPicturesDlg dlg(&dev, &host);
  const INT_PTR r = Run(dlg, [&] {
    EXPECT_EQ(dlg.m_list.GetCount(), 3);
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    // A row that is not stored in the printer is not marked.
    dlg.m_list.SetCurSel(1);
    Click(&dlg, IDC_STORED_DELETE);
    EXPECT_EQ(dlg.m_copy[1].nFlags, 2);
    EXPECT_EQ(dlg.m_copy.bSaved, 1);
    dlg.m_list.SetCurSel(2);  // rows sorted by name: Logo, Pending, Stamp
    Click(&dlg, IDC_STORED_DELETE);
    EXPECT_EQ(dlg.m_copy[2].nFlags, 1 | 4);
    EXPECT_EQ(dlg.m_copy.bSaved, 0);
    EXPECT_EQ(pictures[2].nFlags, 1);  // the device's list is untouched until OK or Apply
    Picture(&dlg, "pictures.png");
    Click(&dlg, IDC_STORED_APPLY);
    EXPECT_EQ(dev.rawJobs, (std::vector<std::u16string>{u"qvDriver Picture Deletion"}));
    EXPECT_EQ(dev.ended, 1);
    EXPECT_EQ(dev.deleted, (std::vector<int>{3}));
    ASSERT_EQ(pictures.GetSize(), 2);
    EXPECT_EQ(pictures.bSaved, 1);
    EXPECT_EQ(dlg.m_copy.bSaved, 1);
    EXPECT_EQ(dev.written, (std::vector<CStringW>{u"Pictures"}));
    EXPECT_FALSE(CancelUsable(&dlg));
    // Apply with nothing marked starts no raw job.
    Click(&dlg, IDC_STORED_APPLY);
    EXPECT_EQ(dev.rawJobs.size(), 1u);
    // A further mark makes Cancel usable again.
    dlg.m_list.SetCurSel(0);
    Click(&dlg, IDC_STORED_DELETE);
    EXPECT_TRUE(CancelUsable(&dlg));
  }, IDCANCEL);
  EXPECT_EQ(r, IDCANCEL);
  ASSERT_EQ(pictures.GetSize(), 2);
  EXPECT_EQ(pictures[0].nFlags, 1);  // Cancel gave nothing back
}

TEST_F(StoredObjects, DeleteAllMarksEveryRowAndOkGivesTheMarksBack) {
  CPrnFormats& formats = dev.pPrnProp->Formats;
  CDrvFormatsDlg empty(&dev, &host);
  Run(empty, [&] {
    // Nothing to delete: Delete and Delete All cannot be pressed.
    EXPECT_FALSE(Usable(&empty, IDC_STORED_DELETE));
    EXPECT_FALSE(Usable(&empty, IDC_STORED_DELETE_ALL));
    Click(&empty, IDC_STORED_DELETE_ALL);
    EXPECT_TRUE(CancelUsable(&empty));
    EXPECT_EQ(empty.m_copy.bSaved, 1);
  }, IDCANCEL);
  formats.AddRecord(Record<SPrnFormat>(4, u"Shipping", 1));
  formats.AddRecord(Record<SPrnFormat>(5, u"Shelf", 2));
  formats.bSaved = 1;
  CDrvFormatsDlg dlg(&dev, &host);
  EXPECT_EQ(Run(dlg, [&] {
    EXPECT_TRUE(Usable(&dlg, IDC_STORED_DELETE));
    EXPECT_TRUE(Usable(&dlg, IDC_STORED_DELETE_ALL));
    Click(&dlg, IDC_STORED_DELETE_ALL);
    Picture(&dlg, "formats.png");
  }, IDOK), IDOK);
  EXPECT_EQ(formats[0].nFlags, 1 | 4);
  EXPECT_EQ(formats[1].nFlags, 2 | 4);
  EXPECT_EQ(formats.bSaved, 0);  // the page's Apply saves the marks; the printer keeps the formats
  EXPECT_TRUE(dev.rawJobs.empty());

  // Apply that deletes every format leaves nothing to delete.
  formats.RemoveAll();
  formats.AddRecord(Record<SPrnFormat>(4, u"Shipping", 1));
  CDrvFormatsDlg emptied(&dev, &host);
  Run(emptied, [&] {
    Click(&emptied, IDC_STORED_DELETE_ALL);
    Click(&emptied, IDC_STORED_APPLY);
    EXPECT_EQ(emptied.m_list.GetCount(), 0);
    EXPECT_FALSE(Usable(&emptied, IDC_STORED_DELETE));
    EXPECT_FALSE(Usable(&emptied, IDC_STORED_DELETE_ALL));
  }, IDOK);
  EXPECT_EQ(formats.GetSize(), 0);
}

// Either dialog, on a printer without slots for its objects or one that refuses: the raw job is
// dropped, not ended, the failure is told, the device's list stays as the printer has it,
// unsaved nothing, and Cancel stays usable.
template <class TDlg, class TList>
void ExpectAFailedDeletionIsToldAndTheListStays(CStoreDev& dev, CWnd& host, TList& list, int& slots,
                                                 int numberedSlots) {
  struct Case {
    int slots;
    bool failDelete;
    std::vector<int> asked;
  } cases[] = {
      {numberedSlots - 1, false, {}},  // no slot that holds one by itself: nothing to delete
      {0, false, {}},
      {8, true, {4}},                  // the printer refused
  };
  for (const Case& c : cases) {
    slots = c.slots;
    dev.failDelete = c.failDelete;
    dev.deleted.clear();
    dev.written.clear();
    dev.ended = 0;
    dev.rawJobs.clear();
    QvClearMessageBoxLog();
    list.RemoveAll();
    std::remove_reference_t<decltype(list[0])> record{};
    record.nFlags = 1 | 4;
    record.nId = 4;
    record.szName[0] = u'S';
    list.AddRecord(record);
    list.bSaved = 1;
    TDlg dlg(&dev, &host);
    QvScriptIdle([&] {
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STORED_APPLY, BN_CLICKED), 0);
      EXPECT_EQ(dev.rawJobs.size(), 1u) << c.slots;
      EXPECT_EQ(dev.ended, 0) << c.slots;  // closed, not ended
      EXPECT_FALSE(dev.IsRawJobOpen()) << c.slots;
      EXPECT_EQ(dev.deleted, c.asked) << c.slots;
      ASSERT_EQ(QvMessageBoxLog().size(), 1u) << c.slots;
      EXPECT_NE(QvMessageBoxLog()[0].text.find(u"could not"), std::u16string::npos);
      EXPECT_NE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled(), FALSE) << c.slots;
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    dlg.DoModal();
    QvClearIdleScript();
    ASSERT_EQ(list.GetSize(), 1) << c.slots;
    EXPECT_EQ(list[0].nFlags, 1 | 4);
    EXPECT_EQ(list.bSaved, 1) << c.slots;
    EXPECT_TRUE(dev.written.empty()) << c.slots;
  }
}

TEST_F(StoredObjects, ADeletionThePrinterCannotMakeIsToldAndTheListStays) {
  {
    SCOPED_TRACE("formats");
    ExpectAFailedDeletionIsToldAndTheListStays<CDrvFormatsDlg>(dev, host, dev.pPrnProp->Formats, dev.pModel->nFormatSlots, 2);
  }
  {
    SCOPED_TRACE("pictures");
    ExpectAFailedDeletionIsToldAndTheListStays<CDrvPicturesDlg>(dev, host, dev.pPrnProp->Pictures, dev.pModel->nPictureSlots, 1);
  }
}

// Delete, Delete All and Apply keep the selected row, or the last one when rows went, so that
// Delete stays usable for the next object without another click into the list.
TEST_F(StoredObjects, TheSelectedRowStaysSoDeleteStaysUsable) {
  CPrnPictures& pictures = dev.pPrnProp->Pictures;
  const char16_t* names[] = {u"A", u"B", u"C"};
  for (int i = 0; i < 3; ++i) pictures.AddRecord(Record<SPrnPicture>(i + 1, names[i], 1));
  CDrvPicturesDlg dlg(&dev, &host);
  const auto marks = [&] {
    std::vector<int> out;
    for (int i = 0; i < dlg.m_copy.GetSize(); ++i) out.push_back(dlg.m_copy[i].nFlags & 4 ? dlg.m_copy[i].nId : 0);
    return out;
  };
  QvScriptIdle([&] { dlgtest::Click(&dlg, IDC_STORED_DELETE); });
  QvScriptIdle([&] {
    EXPECT_EQ(marks(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_TRUE(dlgtest::Enabled(&dlg, IDC_STORED_DELETE));
    dlg.m_list.SetFocus();
    QvInjectKeyPress(VK_DOWN);
    QvInjectKeyPress(VK_DOWN);
  });
  QvScriptIdle([&] { dlgtest::Click(&dlg, IDC_STORED_DELETE); });
  QvScriptIdle([&] {
    EXPECT_EQ(marks(), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 2);
    dlgtest::Click(&dlg, IDC_STORED_APPLY);
  });
  QvScriptIdle([&] {
    // A and C went; the selection moved up to B, the row that is left.
    ASSERT_EQ(dlg.m_list.GetCount(), 1);
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_TRUE(dlgtest::Enabled(&dlg, IDC_STORED_DELETE));
    dlgtest::Click(&dlg, IDC_STORED_DELETE);
  });
  QvScriptIdle([&] {
    EXPECT_EQ(marks(), (std::vector<int>{2}));
    dlgtest::Click(&dlg, IDC_STORED_DELETE_ALL);
  });
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_TRUE(dlgtest::Enabled(&dlg, IDC_STORED_DELETE));
    dlgtest::Click(&dlg, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dev.deleted, (std::vector<int>{3, 1}));
}

// Of several stored objects, the last one deleted: the selection moves to the row that is now
// the last, for pictures and formats alike.
TEST_F(StoredObjects, DeletingTheLastOfSeveralRowsSelectsTheNewLastRow) {
  const char16_t* names[] = {u"A", u"B", u"C", u"D"};
  for (int i = 0; i < 4; ++i) {
    dev.pPrnProp->Pictures.AddRecord(Record<SPrnPicture>(i + 1, names[i], 1));
    dev.pPrnProp->Formats.AddRecord(Record<SPrnFormat>(i + 1, names[i], 1));
  }
  auto deleteLast = [&](auto& dlg) {
    QvScriptIdle([&] {
      dlg.m_list.SetCurSel(3);
      dlgtest::Click(&dlg, IDC_STORED_DELETE);
      dlgtest::Click(&dlg, IDC_STORED_APPLY);
    });
    QvScriptIdle([&] {
      EXPECT_EQ(dlg.m_list.GetCount(), 3);
      EXPECT_EQ(dlg.m_list.GetCurSel(), 2);
      dlgtest::Click(&dlg, IDCANCEL);
    });
    dlg.DoModal();
    QvClearIdleScript();
  };
  CDrvPicturesDlg pictures(&dev, &host);
  deleteLast(pictures);
  CDrvFormatsDlg formats(&dev, &host);
  deleteLast(formats);
  EXPECT_EQ(dev.deleted, (std::vector<int>{4, 4}));
}

// A device of a model with format memory, opened on the printer as a sheet opens it. With a
// command it stands for a device class that deletes a stored format with that command; without
// one it is this driver's own class, whose deletion sends nothing. A refusing one sends its
// command and then reports the deletion failed.
class CFormatMemoryDev : public CDev {
 public:
  explicit CFormatMemoryDev(std::string command)
      : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(),
             std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize))),
        m_command(std::move(command)) {
    pModel->nFormatSlots = 2;
  }
  int DeviceDeleteFormat(const SPrnFormat& format) override {
    if (m_command.empty()) return CDev::DeviceDeleteFormat(format);
    const std::string command = m_command + std::to_string(format.nId);
    pOutBuffer->WriteData(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
    return refuse ? 0 : 1;
  }
  bool refuse = false;

 private:
  std::string m_command;
};

class StoredFormatsOnThePrinter : public qvtest::DialogHostTest<qvtest::BuiltPrinterFixture> {
 protected:
  // A one-page label job in store mode under the format name, despooled on a device of a model
  // with two format slots; what it printed.
  std::string PrintStoringLabel(const char16_t* formatName) {
    const LONG size = DocumentPropertiesW(nullptr, handle_, printer_.Name(), nullptr, nullptr, 0);
    EXPECT_GT(size, 0);
    std::vector<BYTE> devMode(static_cast<size_t>(std::max<LONG>(size, 0)));
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), reinterpret_cast<DEVMODEW*>(devMode.data()),
                                  nullptr, DM_COPY),
              1);
    SDrvPrivateDevMode* priv = DevModePrivate(devMode.data());
    priv->nFormatMode = 2;
    std::fill(std::begin(priv->szFormatName), std::end(priv->szFormatName), WCHAR(0));
    for (int i = 0; formatName[i] && i < 31; ++i) priv->szFormatName[i] = formatName[i];
    std::vector<uint8_t> stream;
    grx::CRecordWriter w(stream);
    w.StartDoc(devMode, std::u16string_view(u"Shelf label"));
    w.StartPage();
    // A black row: a page that puts no ink on the label is refused.
    w.PageGraphics(RECT{0, 0, 32, 1}, std::vector<uint8_t>(grx::CRecordWriter::GraphicsRowBytes(0, 32), 0x00));
    w.EndPage();
    w.EndDoc();
    StartPortDocument();
    HANDLE job = SplStartDoc(handle_, 1);
    EXPECT_TRUE(job) << GetLastError();
    if (!job) return {};
    // The model has format memory: two slots and every stored-format mode.
    static const int kModes[] = {0, 1, 2, 3, 4};
    SModelDescriptor& model = *SplJobDevice(job)->pModel;
    model.nFormatSlots = 2;
    model.FormatModes.pList = kModes;
    model.FormatModes.nCount = 5;
    DWORD written = 0;
    EXPECT_TRUE(SplWritePrinter(job, stream.data(), static_cast<DWORD>(stream.size()), &written));
    EXPECT_TRUE(SplEndDoc(job));
    EXPECT_TRUE(SplClose(job));
    EXPECT_TRUE(EndDocPrinter(handle_));
    return qvtest::ReadFile(printer_.PortFile());
  }
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

};

// A label printed in store mode records its format in the printer's list; the formats dialog
// marks it, and Apply sends the deletion as a raw job to the port and saves the emptied list.
// What reaches the port after the label is what the device class sends for the deletion: the
// command of a class that has one, and nothing from this driver's own class.
TEST_F(StoredFormatsOnThePrinter, AFormatALabelStoredIsDeletedOnThePortThroughTheDialog) {
  for (const std::string& command : {std::string("^XA^IDR:FORMAT"), std::string()}) {
    SCOPED_TRACE(command.empty() ? "this driver's device class" : "a class with a delete command");
    qvtest::WriteFile(printer_.PortFile(), "");
    const std::string label = PrintStoringLabel(u"Shelf");
    ASSERT_NE(label.find("^XA"), std::string::npos) << label.substr(0, 200);

    CFormatMemoryDev dev(command);
    ASSERT_TRUE(dev.Open(handle_, 1, 0));
    {
      CPrinterDataAccess access(dev, FALSE);
      dev.LoadFormatList();
    }
    CPrnFormats& formats = dev.pPrnProp->Formats;
    ASSERT_EQ(formats.GetSize(), 1);
    EXPECT_EQ(PrnFieldText(formats[0].szName), u"Shelf");
    EXPECT_EQ(formats[0].nFlags, 1);  // stored in the printer
    const int id = formats[0].nId;

    CDrvFormatsDlg dlg(&dev, &host);
    QvScriptIdle([&] {
      ASSERT_EQ(dlg.m_list.GetCount(), 1);
      dlg.m_list.SetCurSel(0);
      Click(&dlg, IDC_STORED_DELETE);
      Click(&dlg, IDC_STORED_APPLY);
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    QvClearIdleScript();
    EXPECT_TRUE(QvMessageBoxLog().empty());

    const std::string deletion = command.empty() ? std::string() : command + std::to_string(id);
    EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), label + deletion);
    const auto jobs = QvEnumJobs(printer_.Name());
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().document, u"qvDriver Format Deletion");
    EXPECT_NE(jobs.back().status & JOB_STATUS_PRINTED, 0u);

    // The printer's list is saved empty: a device opened again finds no format.
    CFormatMemoryDev again(command);
    ASSERT_TRUE(again.Open(handle_, 1, 0));
    {
      CPrinterDataAccess access(again, FALSE);
      again.LoadFormatList();
    }
    EXPECT_EQ(again.pPrnProp->Formats.GetSize(), 0);
  }
}

// A deletion that fails drops its raw job: none of its commands reach the port, and the spooler
// records the job cancelled, not printed.
TEST_F(StoredFormatsOnThePrinter, AFailedDeletionSendsNothingAndIsNotRecordedPrinted) {
  const struct {
    const char* what;
    bool pictures;
    const char16_t* document;
  } cases[] = {
      {"a picture on a model without picture slots", true, u"qvDriver Picture Deletion"},
      {"a format the printer refuses after its command", false, u"qvDriver Format Deletion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(printer_.PortFile(), "");
    QvClearMessageBoxLog();
    CFormatMemoryDev dev("^XA^IDR:FORMAT");
    dev.refuse = true;
    dev.pModel->nPictureSlots = 0;
    ASSERT_TRUE(dev.Open(handle_, 1, 0));
    if (c.pictures)
      dev.pPrnProp->Pictures.AddRecord(Record<SPrnPicture>(4, u"Logo", 1 | 4));
    else
      dev.pPrnProp->Formats.AddRecord(Record<SPrnFormat>(4, u"Shelf", 1 | 4));
    const size_t before = QvEnumJobs(printer_.Name()).size();
    std::unique_ptr<CDrvStoredObjectsDlg> dlg;
    if (c.pictures)
      dlg = std::make_unique<CDrvPicturesDlg>(&dev, &host);
    else
      dlg = std::make_unique<CDrvFormatsDlg>(&dev, &host);
    QvScriptIdle([&] {
      Click(dlg.get(), IDC_STORED_APPLY);
      Click(dlg.get(), IDCANCEL);
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    QvClearIdleScript();
    EXPECT_EQ(QvMessageBoxLog().size(), 1u);

    EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "");
    const auto jobs = QvEnumJobs(printer_.Name());
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().document, c.document);
    EXPECT_EQ(jobs.back().status & JOB_STATUS_PRINTED, 0u);
    EXPECT_NE(jobs.back().status & JOB_STATUS_DELETED, 0u);
    // The job's handle is closed with it: the next access opens the printer again.
    EXPECT_EQ(dev.hDataPrinter, nullptr);
    EXPECT_FALSE(dev.IsRawJobOpen());
  }
}

}  // namespace

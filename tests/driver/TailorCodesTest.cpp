// Tailor codes: the stream form, profile files (export and import, golden bytes, damaged and
// foreign files), model ids, the list of profile files and unique profile names.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/Dev.h"
#include "driver/TailorCodes.h"
#include "engine/DevLM11.h"
#include "resources/ResourceIds.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks how a device's named on/off tailor codes are stored, loaded by name, written to and read
// from profile files, and how the profile files of a model are listed. Small helpers build the
// archive bytes by hand, so the driver's output and input are measured against bytes it did not
// produce itself. The fixture gives each of its tests a device with Cut, Feed and Head on and a
// temporary folder. The driver's messages land in a shared message-box log, which must be empty
// before a call whose message is checked.
const WCHAR kCut[] = u"Cut";
const WCHAR kFeed[] = u"Feed";
const WCHAR kHead[] = u"Head";

// A device whose class defines three tailor codes, all on.
class CCodesDev : public CDevLM11XX {
 public:
  CCodesDev() : CDevLM11XX("XX") {}
  BOOL GetBuiltInTailorCode(int index, SPrnTailorCode& code) override {
    static const WCHAR* const names[] = {kCut, kFeed, kHead};
    // An index outside 0 to 2 is answered with FALSE, and the loaded list holds exactly these
    // three. Text ids follow the index, so Feed at index 1 gets 601.
    if (index < 0 || index >= 3) return FALSE;
    code = SPrnTailorCode{names[index], 600 + index, 1};
    return TRUE;
  }
};

// Appends byte by byte, so zero bytes stay in the string; building it from a plain literal would
// stop at the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// An archive string in the wide form.
std::string WideString(const std::u16string& text) {
  // FF FE FF marks a wide string, then comes a one-byte character count and the UTF-16 text, low
  // byte first. "Cut" takes 4 + 6 = 10 bytes. The one-byte count holds only for texts under 255
  // characters, since a count byte of FF announces a longer count field.
  std::string s = Bytes({0xFF, 0xFE, 0xFF, static_cast<int>(text.size())});
  for (char16_t c : text) s += Bytes({c & 0xFF, c >> 8});
  return s;
}

// Little-endian, as the archive stores a 32-bit number: U32(3) is 03 00 00 00.
std::string U32(uint32_t v) { return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)}); }

// A profile is the header text, the bare model id without a length, the profile name and then the
// code stream, with nothing in between.
std::string ProfileBytes(const std::string& id, const std::u16string& profile, const std::string& stream) {
  return WideString(u"qvDriver Tailor Code File") + id + WideString(profile) + stream;
}

std::vector<int> Flags(const CPrnTailorCodes& codes) {
  std::vector<int> flags;
  for (int i = 0; i < codes.GetSize(); ++i) flags.push_back(codes.GetAt(i)->bEnabled);
  return flags;
}

std::string Store(CPrnTailorCodes& codes) {
  CMemFile mem;
  CArchive ar(&mem, CArchive::store);
  codes.Serialize(ar);
  // Closing flushes the archive's own buffer into the memory file; the length read next would
  // otherwise miss bytes.
  ar.Close();
  const ULONGLONG n = mem.GetLength();
  std::string out(static_cast<size_t>(n), '\0');
  mem.SeekToBegin();
  mem.Read(out.data(), static_cast<UINT>(n));
  return out;
}

// Takes the bytes by value because the memory file works directly on a writable buffer, which has
// to outlive the archive. Exceptions from the archive pass through to the caller.
void Load(CPrnTailorCodes& codes, std::string bytes) {
  CMemFile mem(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&mem, CArchive::load);
  codes.Serialize(ar);
}

class TailorCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.LoadBuiltInTailorCodes();
    QvClearMessageBoxLog();
    // The message texts come from the resource module.
    resources_ = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
    // The old handle has to be read before the new one is set, or TearDown would have nothing to
    // go back to.
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(resources_);
  }
  void TearDown() override {
    // The old handle goes back before the module is freed, so that no later string lookup uses an
    // unloaded module.
    AfxSetResourceHandle(previous_);
    if (resources_) FreeLibrary(resources_);
  }

  CStringW Path(const std::string& name) const { return QvPathFromLinux(dir_.File(name)); }

  // The one box shown since the last check: the message of string id with the path.
  void ExpectOneBox(UINT id, const CStringW& path) {
    // Exactly one box is required, so a second message for the same failure fails the test too.
    // The log is cleared at the end, which lets the next check start from none.
    auto log = QvMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    CStringW format;
    format.LoadString(id);
    CStringW expected(QvFormat(format, path.GetString()).c_str());
    EXPECT_EQ(CStringW(log[0].text), expected) << "message " << id;
    // The mask drops the icon and default-button bits, leaving only the set of buttons to compare.
    EXPECT_EQ(log[0].type & MB_TYPEMASK, MB_OK);
    QvClearMessageBoxLog();
  }

  CPrnTailorCodes& Codes() { return dev_.pPrnProp->TailorCodes; }

  qvtest::TempDir dir_;
  CCodesDev dev_;
  HMODULE resources_ = nullptr;
  HINSTANCE previous_ = nullptr;
};

TEST_F(TailorCodes, BuiltInCodesAndEnableAll) {
  ASSERT_EQ(Codes().GetSize(), 3);
  EXPECT_EQ(Codes().GetAt(1)->nTextId, 601);
  Codes().GetAt(0)->bEnabled = 0;
  dev_.LoadBuiltInTailorCodes();  // a second load starts again
  EXPECT_EQ(Flags(Codes()), (std::vector<int>{1, 1, 1}));
  Codes().GetAt(2)->bEnabled = 0;
  // The result counts the codes in the list, not the ones changed: only Head was off here, yet 3
  // is returned.
  EXPECT_EQ(dev_.EnableAllTailorCodes(Codes()), 3);
  EXPECT_EQ(Flags(Codes()), (std::vector<int>{1, 1, 1}));

  // A device class that defines no codes has an empty list, and its stream is just a zero count.
  CDevLM11XX plain("XX");
  plain.LoadBuiltInTailorCodes();
  CPrnTailorCodes& none = plain.pPrnProp->TailorCodes;
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_EQ(plain.EnableAllTailorCodes(none), 0);
  EXPECT_EQ(Store(none), U32(0));
}

// A code is off only when the tailoring switch is on and a code of that name, in whatever letter
// case, has its flag cleared. Unknown and null names count as enabled, and with the switch at 0
// even the cleared Feed does.
TEST_F(TailorCodes, EnabledTestFollowsTheSwitchAndTheCodes) {
  Codes().GetAt(1)->bEnabled = 0;
  struct Case {
    int tailoring;
    const char16_t* name;
    BOOL enabled;
  } cases[] = {
      {1, u"cut", TRUE}, {1, u"FEED", FALSE}, {1, u"Ribbon", TRUE}, {1, nullptr, TRUE},
      {0, u"Feed", TRUE}, {0, u"Head", TRUE},
  };
  for (const Case& c : cases) {
    dev_.pPrnProp->bUseCodeTailoring = c.tailoring;
    EXPECT_EQ(dev_.IsTailorCodeEnabled(c.name), c.enabled) << c.tailoring << " " << (c.name ? CStringW(c.name).ToUtf8() : "null");
  }
}

TEST_F(TailorCodes, StreamGoldenBytesAndLoadingByName) {
  Codes().GetAt(1)->bEnabled = 0;
  const std::string stream = U32(3) + WideString(u"Cut") + U32(1) + WideString(u"Feed") + U32(0) + WideString(u"Head") + U32(1);
  EXPECT_EQ(Store(Codes()), stream);

  // Names match ignoring case; unknown names are skipped; codes not named keep their flags;
  // narrow names are read too; any non-zero flag is on.
  dev_.EnableAllTailorCodes(Codes());
  // Feed is named twice and the later entry wins: 0 first, then 7, which is kept as 1. Ribbon's
  // flag still has to be read past, or the entries after it would be misread. With Cut turned off
  // by its narrow name, the flags are 0, 1, 1.
  Load(Codes(), U32(4) + WideString(u"FEED") + U32(0) + WideString(u"Ribbon") + U32(0) + Bytes({3, 'c', 'u', 't'}) + U32(0) +
                    WideString(u"feed") + U32(7));
  EXPECT_EQ(Flags(Codes()), (std::vector<int>{0, 1, 1}));
  ASSERT_EQ(Codes().GetSize(), 3);

  // A damaged stream keeps what was read before it and adds nothing.
  CPrnTailorCodes& c = Codes();
  dev_.EnableAllTailorCodes(c);
  // The second entry ends after its name, with no flag. Cut was already applied by then and stays
  // off.
  EXPECT_THROW(Load(c, U32(2) + WideString(u"Cut") + U32(0) + WideString(u"Fe")), CArchiveException);
  EXPECT_EQ(Flags(c), (std::vector<int>{0, 1, 1}));
  // A count this large is refused before an entry is applied: Head's 0 is present in the bytes,
  // yet Head stays on.
  EXPECT_THROW(Load(c, U32(0x7FFFFFFF) + WideString(u"Head") + U32(0)), CArchiveException);
  EXPECT_EQ(Flags(c), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(c.GetSize(), 3);
}

TEST_F(TailorCodes, ExportWritesTheGoldenProfile) {
  Codes().GetAt(2)->bEnabled = 0;
  Codes().strProfileName = u"Night shift";
  const CStringW path = Path("night.pcf");
  ASSERT_TRUE(dev_.ExportTailorCodes(Codes(), path));
  EXPECT_TRUE(QvMessageBoxLog().empty());
  // The device is LM11XX, but the file carries LM11__, so that other models of the family can read
  // it.
  const std::string expected = ProfileBytes("LM11__", u"Night shift",
                                            U32(3) + WideString(u"Cut") + U32(1) + WideString(u"Feed") + U32(1) + WideString(u"Head") + U32(0));
  EXPECT_EQ(qvtest::ReadFile(dir_.File("night.pcf")), expected);

  // Replaces an existing file.
  Codes().strProfileName = u"Day";
  ASSERT_TRUE(dev_.ExportTailorCodes(Codes(), path));
  // Looks only for the new name, enough to show that the second export took the place of the
  // first.
  EXPECT_NE(qvtest::ReadFile(dir_.File("night.pcf")).find(WideString(u"Day")), std::string::npos);

  // A folder that does not exist: the user is told, no file is left.
  const CStringW bad = Path("missing/x.pcf");
  EXPECT_FALSE(dev_.ExportTailorCodes(Codes(), bad));
  ExpectOneBox(IDS_FILE_FOLDER_MISSING, bad);
}

// What is no profile file is named as what it is, in either direction, and never waited on (a
// FIFO's open would wait for its other end); the file chosen is left as it was.
TEST_F(TailorCodes, APathThatIsNoProfileFileIsNamedAndLeftAsItWas) {
  std::filesystem::create_directory(dir_.File("folder.pcf"));
  ASSERT_EQ(mkfifo(dir_.File("pipe.pcf").c_str(), 0600), 0);
  // Both ends held open: a read of the FIFO would wait for data that never comes.
  const int pipeEnds = open(dir_.File("pipe.pcf").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipeEnds, 0);
  qvtest::WriteFile(dir_.File("locked.pcf"), "keep");
  // The file stays readable, so the import gets as far as its content and rejects "keep" as no
  // profile, while the export is stopped by the missing write permission.
  ASSERT_EQ(chmod(dir_.File("locked.pcf").c_str(), 0444), 0);
  struct Case {
    const char* name;
    UINT reading, writing;  // the messages; 0: no message
  } cases[] = {
      {"folder.pcf", IDS_FILE_IS_FOLDER, IDS_FILE_IS_FOLDER},
      {"pipe.pcf", IDS_FILE_NOT_REGULAR, IDS_FILE_NOT_REGULAR},
      {"none.pcf", IDS_FILE_MISSING, 0},
      {"locked.pcf", IDS_PROFILE_CANNOT_READ, IDS_FILE_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Import has to come before export: exporting to none.pcf creates it, and the import would
    // then no longer find it missing.
    EXPECT_FALSE(dev_.ImportTailorCodes(Codes(), Path(c.name)));
    ExpectOneBox(c.reading, Path(c.name));
    EXPECT_EQ(dev_.ExportTailorCodes(Codes(), Path(c.name)) != FALSE, c.writing == 0);
    // No box is expected when the export succeeds; a stray one would stay in the log and fail the
    // next case's count.
    if (c.writing) ExpectOneBox(c.writing, Path(c.name));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("folder.pcf")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_.File("pipe.pcf")));
  close(pipeEnds);
  EXPECT_EQ(qvtest::ReadFile(dir_.File("locked.pcf")), "keep");
}

// A profile whose write fails half way (here: the process may write no file larger than a few
// bytes) leaves the file the user chose as it was, and nothing beside it.
TEST_F(TailorCodes, AFailedSaveLeavesTheChosenFileAsItWas) {
  const CStringW path = Path("kept.pcf");
  Codes().strProfileName = u"Before";
  ASSERT_TRUE(dev_.ExportTailorCodes(Codes(), path));
  const std::string before = qvtest::ReadFile(dir_.File("kept.pcf"));
  Codes().strProfileName = u"After";
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit drops to 16 bytes, less than the header text alone needs. The hard limit
  // is kept, so the process can raise the soft one again afterwards.
  const rlimit small{16, limit.rlim_max};
  // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
  // the write fail with an error that the export can report.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal handler are back, so that
  // the test's own output is not cut by the limit.
  const BOOL saved = dev_.ExportTailorCodes(Codes(), path);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  ExpectOneBox(IDS_PROFILE_CANNOT_WRITE, path);
  EXPECT_EQ(qvtest::ReadFile(dir_.File("kept.pcf")), before);
  // Lists the whole folder, so that a leftover temporary file under whatever name would show.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"kept.pcf"});
}

TEST_F(TailorCodes, ImportRoundTripAcrossModelsOfTheFamily) {
  Codes().GetAt(0)->bEnabled = 0;
  Codes().strProfileName = u"Shared";
  const CStringW path = Path("shared.pcf");
  ASSERT_TRUE(dev_.ExportTailorCodes(Codes(), path));

  struct Case {
    const char* devType;
    bool accepted;
  } cases[] = {{"LM11XX", true}, {"LM11AB", true}, {"LM12XX", false}, {"XM11XX", false}};
  for (const Case& c : cases) {
    CCodesDev other;
    // Copies just the six id characters, without a terminator. The stored LM11__ accepts XX and AB
    // in the last two places, but not LM12 or XM11.
    std::memcpy(other.pModel->DevType, c.devType, 6);
    other.LoadBuiltInTailorCodes();
    CPrnTailorCodes& codes = other.pPrnProp->TailorCodes;
    // Cleared first, so the check at the end of the loop shows that an import, accepted or not,
    // does not mark the codes as saved.
    codes.bSaved = 0;
    codes.strProfileName = u"Before";
    EXPECT_EQ(other.ImportTailorCodes(codes, path), c.accepted ? TRUE : FALSE) << c.devType;
    if (c.accepted) {
      EXPECT_TRUE(QvMessageBoxLog().empty()) << c.devType;
      EXPECT_EQ(Flags(codes), (std::vector<int>{0, 1, 1})) << c.devType;
      EXPECT_EQ(codes.strProfileName, CStringW(u"Shared")) << c.devType;
    } else {
      ExpectOneBox(523, path);
      EXPECT_EQ(Flags(codes), (std::vector<int>{1, 1, 1})) << c.devType;
      EXPECT_EQ(codes.strProfileName, CStringW(u"Before")) << c.devType;
    }
    EXPECT_EQ(codes.bSaved, 0) << c.devType;
  }
}

// A stream of n codes, all present in the bytes.
std::string ManyCodes(int n) {
  // The count is truthful and each entry is whole (10 + 4 bytes), so a refusal cannot come from
  // data running out.
  std::string s = U32(static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) s += WideString(u"Cut") + U32(0);
  return s;
}

TEST_F(TailorCodes, DamagedOrForeignProfilesChangeNothing) {
  const std::string stream = U32(1) + WideString(u"Cut") + U32(0);
  // The header takes 4 + 25 * 2 = 54 bytes, the id 54 to 59 and the name 60 to 65. Cutting at 56
  // therefore leaves two id characters, and cutting at 63 leaves the name's marker without its
  // count. The stream adds 18 bytes, 84 in all.
  const std::string good = ProfileBytes("LM11__", u"P", stream);
  struct Case {
    const char* what;
    std::string bytes;
    UINT message;
  } cases[] = {
      {"empty file", "", 521},
      {"header in other letter case", WideString(u"qvdriver tailor code file") + "LM11__" + WideString(u"P") + stream, 521},
      {"another kind of file", "BM6 not a profile at all", 521},
      {"cut in the model id", good.substr(0, 56), 521},
      {"cut in the profile name", good.substr(0, 63), 521},
      {"cut in the stream", good.substr(0, good.size() - 2), 521},
      {"profile name longer than the file", WideString(u"qvDriver Tailor Code File") + "LM11__" + Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 521},
      {"code count beyond the file", ProfileBytes("LM11__", u"P", U32(0xFFFFFFF0) + WideString(u"Cut") + U32(0)), 521},
      {"another family", ProfileBytes("LM12__", u"P", stream), 523},
      {"more codes than a profile may list", ProfileBytes("LM11__", u"P", ManyCodes(kMaxTailorCodes + 1)), 521},
      {"a file larger than a profile may be", good + std::string(kMaxTailorCodeFileBytes, '\0'), 521},
  };
  for (const Case& c : cases) {
    qvtest::WriteFile(dir_.File("bad.pcf"), c.bytes);
    // Name and flags are set anew for each case. The streams turn Cut off and the stored name is
    // P, so a partly applied import would show in either. Unlike a bare stream load, an import has
    // to take everything or nothing.
    Codes().strProfileName = u"Mine";
    dev_.EnableAllTailorCodes(Codes());
    EXPECT_FALSE(dev_.ImportTailorCodes(Codes(), Path("bad.pcf"))) << c.what;
    ExpectOneBox(c.message, Path("bad.pcf"));
    EXPECT_EQ(Flags(Codes()), (std::vector<int>{1, 1, 1})) << c.what;
    EXPECT_EQ(Codes().strProfileName, CStringW(u"Mine")) << c.what;
  }

  EXPECT_FALSE(dev_.ImportTailorCodes(Codes(), Path("nothing.pcf")));
  ExpectOneBox(IDS_FILE_MISSING, Path("nothing.pcf"));
}

// An underscore in the stored id stands for any character, but one in the device's id does not:
// LM11__ against a stored LM11XX fails. Letters are compared with their case.
TEST(TailorCodeModelId, WildcardsAndPlaces) {
  struct Case {
    const char* dev;
    const char* stored;
    BOOL match;
  } cases[] = {
      {"LM11XX", "LM11XX", TRUE}, {"LM11XX", "LM11__", TRUE}, {"LM11AB", "LM11__", TRUE}, {"LM11XX", "______", TRUE},
      {"LM12XX", "LM11__", FALSE}, {"LM11XX", "lm11__", FALSE}, {"LM11XX", "LM11XY", FALSE}, {"LM11__", "LM11XX", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchModelId(c.dev, c.stored), c.match) << c.dev << " " << c.stored;
  // Six characters with no terminator, hence the explicit length when the string is built.
  char id[6];
  MakeProfileModelId("LM11XX", id);
  EXPECT_EQ(std::string(id, 6), "LM11__");
}

TEST_F(TailorCodes, ProfileListOfTheModel) {
  const std::string stream = U32(0);
  qvtest::WriteFile(dir_.File("a.pcf"), ProfileBytes("LM11__", u"Profile 0", stream));
  qvtest::WriteFile(dir_.File("B.PCF"), ProfileBytes("LM11XX", u"profile 1", stream));
  qvtest::WriteFile(dir_.File("other.pcf"), ProfileBytes("LM12__", u"Profile 2", stream));
  // The header text is not compared: a file of the pattern with a matching id is listed.
  qvtest::WriteFile(dir_.File("foreign.pcf"), WideString(u"Some Other File") + "LM11__" + WideString(u"Profile 3"));
  // A name whose length runs past the end of the file, like an empty file, is left out without
  // stopping the scan.
  qvtest::WriteFile(dir_.File("garbage.pcf"), "\xFF\xFE\xFF\xFF\xFF\xFF");
  qvtest::WriteFile(dir_.File("empty.pcf"), "");
  qvtest::WriteFile(dir_.File("c.txt"), ProfileBytes("LM11__", u"Profile 4", stream));

  CPrnObjectFiles files(dev_.pModel->DevType, kTailorCodeFileHeader, kTailorCodeFilePattern);
  files.ScanFolder(QvPathFromLinux(dir_.Path()));
  std::vector<std::u16string> names;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) names.push_back(files[i].strProfileName.Str());
  // Sorted by code unit, which puts capitals first, so the expected list does not depend on the
  // order of the scan.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Profile 0", u"Profile 3", u"profile 1"}));
  for (INT_PTR i = 0; i < files.GetSize(); ++i) EXPECT_TRUE(CFileName(files[i].strPath).Exists());

  // The result is an index, so 0 means found at the first place and -1 means absent. Profile 2 is
  // absent because its file belongs to LM12.
  EXPECT_EQ(files.FindByName(u"PROFILE 1"), 0);
  EXPECT_EQ(files.FindByName(u"Profile 2"), -1);

  // A second scan starts again.
  files.ScanFolder(QvPathFromLinux(dir_.Path()) + u"\\");
  // Still 3 and not 6: the list is emptied before each scan, and a trailing backslash on the
  // folder makes no difference.
  EXPECT_EQ(files.GetSize(), 3);

  CStringW name;
  // Numbers are tried from 0: "Profile 0" is taken, "Profile 1" collides with "profile 1" because
  // case is ignored, and 2 is free.
  EXPECT_TRUE(files.MakeUniqueNameFrom(name, u"Profile %d"));
  EXPECT_EQ(name, CStringW(u"Profile 2"));
  EXPECT_TRUE(files.MakeUniqueNameFrom(name, u"Night %02d %%"));
  EXPECT_EQ(name, CStringW(u"Night 00 %"));
  // Every number gives a taken name: the search ends.
  EXPECT_FALSE(files.MakeUniqueNameFrom(name, u"profile 0"));
  // On this failure the last name tried stays in the output, whereas a refused format leaves it
  // empty.
  EXPECT_EQ(name, CStringW(u"profile 0"));
  // Formats that would take anything but one number are refused.
  EXPECT_FALSE(files.MakeUniqueNameFrom(name, u"Profile %s"));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_FALSE(files.MakeUniqueNameFrom(name, u"%d of %d"));
  EXPECT_FALSE(files.MakeUniqueName(name, 0xFFF0));  // no such string
  EXPECT_TRUE(name.IsEmpty());
}

}  // namespace

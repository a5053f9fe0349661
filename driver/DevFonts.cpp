// Temporary bodies until this group is built.
#include "driver/Dev.h"
#include "spool/TextData.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

BOOL CDev::BuildFontDatabase() { return 0; }
void CDev::FreeFontDatabase() {}
BOOL CDev::LoadResidentFonts(CFontDatabase* database) { return 0; }
BOOL CDev::LoadCartridgeFonts(CFontDatabase* database) { return 0; }
BOOL CDev::LoadSoftFonts(CFontDatabase* database) { return 0; }
BOOL CDev::LoadBarcodeFonts(CFontDatabase* database) { return 0; }
int CDev::GetBarcodeFontCharWidth(const SPrnBarcodeFont& entry) { return 0; }
BOOL CDev::LoadTranslationTables(CFontDatabase* database, CFastIniFile& text) { return 0; }
BOOL CDev::ParseTranslationTable(CFontDatabase* database, CIniSection& section, std::vector<SFontTransTableRun>& runs) { return 0; }
void CDev::AddGlyphSet(CFontDatabase* database, const std::vector<SFontTransTableRun>& runs) {}
BOOL CDev::LoadFontSection(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, int kind, int sourceIndex) { return 0; }
BOOL CDev::ReadFontDescription(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font, SFontDatKeys& keys) { return 0; }
BOOL CDev::ReadWidthTable(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font, SFontDatKeys& keys) { return 0; }
BOOL CDev::ReadMagnifications(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font, SFontDatKeys& keys) { return 0; }
BOOL CDev::CompleteFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys) { return 0; }
BOOL CDev::ScaleFontMetrics(SFontDat& font, CSize numerator, CSize denominator) { return 0; }
BOOL CDev::ScaleFontToSize(SFontDat& font, CSize size) { return 0; }
CSize CDev::GetGdiCharAdvance(int ch, SMeasureFont& font) { return CSize(); }
CSize CDev::GetCharAdvance(int ch, const SFontDat& font, int fontIndex, CSize scale, CSize magnification) { return CSize(); }
DWORD CDev::TranslateChar(WORD ch, const SFontDat& font) { return 0; }
BOOL CDev::GetSoftFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys, const LOGFONTW& logFont) { return 0; }
int CDev::GetFontEmSize(HDC dc, LPCWSTR face) { return 0; }
BOOL CDev::GetFontCartridge(int n, CStringW& name, CStringW& help) { return 0; }
BOOL CDev::GetCartridgeFontName(int n, int k, CStringW& face) { return 0; }
BOOL CDev::GetDeviceFontName(int n, CStringW& face) { return 0; }

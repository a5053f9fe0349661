// Temporary bodies until this group is built.
#include "driver/Dev.h"
#include "spool/TextData.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

int CDev::OutputText(STextData* item) { return 1; }
int CDev::ComputeGlyphAdvances(STextData* item, const SFontDat* font, SMeasureFont* measure) { return 0; }
int CDev::AdjustSpaceAdvances(STextData* item, const SFontDat* font, int glyph, int gap) { return 0; }
int CDev::ComputeGlyphBoxes(STextData* item, const SFontDat* font, SMeasureFont* measure) { return 0; }
int CDev::OffsetTextToPage(STextData* item) { return 0; }
int CDev::RotateTextToPage(STextData* item) { return 0; }
int CDev::ClipTextToPrintable(STextData* item, const SFontDat* font, SMeasureFont* measure) { return 0; }
int CDev::GetGlyphRunRect(RECT& rect, const STextData* item, int first, int count) { return 0; }
int CDev::IsBlankRange(const STextData* item, LPCWSTR text, int first, int count) { return 0; }
int CDev::ChooseDeviceFont(STextData* item, const LOGFONTW* wanted) { return 0; }
int CDev::SetTextGlyphs(STextData* item, LPCWSTR text, int count, POINT position) { return 0; }
void CDev::GetTextExtent(SIZE& out, STextData* item) {}
int CDev::PrintTextItem(STextData* item) { return 0; }
void CDev::GetDeviceFontMetrics(const STextData* item, TEXTMETRICW& out) {}
int CDev::DeviceLogFontText(STextData* item, const SFontDat* font, SMeasureFont* measure, const char* text8, LPCWSTR text16, RECT* runBox, int first, int count) { return 0; }
int CDev::DeviceFontText(STextData* item, const SFontDat* font, const char* text8, LPCWSTR text16, RECT* runBox, int first, int count) { return 0; }

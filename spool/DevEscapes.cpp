// Temporary bodies until this group is built.
#include "driver/Dev.h"
#include "spool/TextData.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

int CDev::OnNullEscape() { return 0; }
int CDev::Escape(int escape, DWORD inputSize, const BYTE* input, DWORD outputSize, BYTE* output) { return 0; }
int CDev::RegisterSoftFont(const BYTE* record, DWORD size) { return 0; }
int CDev::FindSoftFont(const LOGFONTW& font, BOOL faceOnly) { return 0; }
BOOL CDev::IsSameSoftFont(const LOGFONTW& a, const LOGFONTW& b, BOOL faceOnly) { return 0; }
void CDev::CopyTextLogFont(LOGFONTW& out, const LOGFONTW& record) {}
void CDev::CopyLogFont(LOGFONTW& out, const LOGFONTW& record) {}
int CDev::SelectLogFont(const LOGFONTW& font) { return 0; }
int CDev::OutputLogFontText(const LOGFONTW& font, const BYTE* data, int count) { return 0; }
int CDev::OutputGdiText(STextData* item) { return 0; }
int CDev::GetLineCaps(BYTE caps[4][15]) { return 0; }
int CDev::DrawLine(const SLineRecord& record) { return 0; }
int CDev::OutputLine(int left, int top, int right, int bottom, int kind, int direction, int width, int half, int diagonalMode, int value) { return 0; }
int CDev::DrawPolyline(const SPolylineData& record) { return 0; }
int CDev::OutputBarcodeTextBlock(const BYTE* record, DWORD size) { return 0; }
int CDev::DeviceLine(RECT& rect, int kind, int width, int half, int direction, int value) { return 0; }

// Temporary bodies until this group is built.
#include "driver/Dev.h"
#include "spool/TextData.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

int CDev::CopyBarcodeDefinition(int type, SBarcodeRec& out) { return 0; }
int CDev::GetBarcodeAvailability(BYTE* out) { return 0; }
int CDev::OutputBarcode(const BYTE* record, DWORD size) { return 0; }
int CDev::GetBarcodeDefinition(int type, SBarcodeRec& out) { return 0; }
int CDev::IsBarcodePrintable(const SBarcodeRec& record, const SBarcodeRec& definition) { return 0; }
int CDev::GetBarcodeWidth(int type, const SBarcodeJob& record, const SBarcodeExtra* extra) { return 0; }
int CDev::IsFixedRatioBarcode(int type) { return 0; }
int CDev::IsEanUpcBarcode(int type) { return 0; }
int CDev::IsCodeSubsetBarcode(int type) { return 0; }
int CDev::IsDigitsOnlyBarcode(int type) { return 0; }
int CDev::IsCapitalsOnlyBarcode(int type) { return 0; }
int CDev::GetBarcodeDataLength(int type, BOOL withCheck) { return 0; }
int CDev::MayHaveDescenders(int type) { return 0; }
int CDev::IsEanUpcBarcodeAlt(int type) { return 0; }
int CDev::GetAddOnDigits(int type) { return 0; }
int CDev::IsTwoDimensionalBarcode(int type) { return 0; }
int CDev::IsFullEanUpcBarcode(int type) { return 0; }
int CDev::GetBarcodeType(int n, int* type) { return 0; }
int CDev::EnumBarcodeTypes(int n, int* type) { return 0; }
void CDev::GetBarcodeTypeName(int type, CStringW& name) {}
void CDev::EnableBarcodeControls(const SPrnBarcodeFont* entry, int id, HWND control, HWND label) {}
int CDev::ClipBarcodes() { return 0; }
int CDev::AdjustBarcodeFont(SPrnBarcodeFont& entry) { return 0; }
int CDev::EnsurePageStarted() { return 0; }
int CDev::OutputBarcodeFontText(STextData* item) { return 0; }
int CDev::IsBarcodeFontText(const STextData* item) { return 0; }
int CDev::DeviceBarcode(const SBarcodeJob& record, const SBarcodeRec& definition, const SBarcodeExtra* extra, POINT position, RECT* box, int quadrant) { return 0; }

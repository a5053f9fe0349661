// Temporary bodies until text through the engine is built.
#include "engine/DevVX.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

int CDevVX::NameObject(LPCWSTR format, int number) { return 0; }
int CDevVX::NameNextText() { return 0; }
int CDevVX::NameNextCode() { return 0; }
std::string CDevVX::NewVariableName() { return {}; }
void CDevVX::ClearVariable() {}
void CDevVX::SetTextVariable(const char* data, int length, const char* name) {}
void CDevVX::SetCounterVariable(const char* data, int length, int increment, int repeat, const char* name) {}
void CDevVX::SetDateVariable(const char* data, const char* format, int amount, int unit, const char* name) {}
int CDevVX::OnQueryTextBox(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out) { return 0; }
int CDevVX::OnQueryTextExtent(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out) { return 0; }

// The stored-format mode prompts: what they open with, and which answers they accept.
#include "dialogs/AskFormatModeDlg.h"

#include <iterator>
#include <optional>
#include <string>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"

namespace {

// The mode a prompt opens with: the model's default, or the first mode of its list when that
// default is the asking mode itself.
int OpeningMode(const CDev& dev) {
  const auto& modes = dev.pModel->FormatModes;
  int mode = modes.nDefault;
  if (mode == 4) mode = modes.nCount > 0 && modes.pList ? modes.pList[0] : 0;
  return mode;
}

// A decimal mode from an answer; nullopt unless it is one of 0 to 3.
std::optional<int> ChosenMode(const std::u16string& text) {
  if (text.size() != 1 || text[0] < u'0' || text[0] > u'3') return std::nullopt;
  return text[0] - u'0';
}

std::u16string Value(const QvPrompt& prompt, const char16_t* key) {
  auto it = prompt.Values.find(key);
  return it == prompt.Values.end() ? std::u16string() : it->second;
}

}  // namespace

CDrvAskSingleFormatModeDlg::CDrvAskSingleFormatModeDlg(CDev* device, HWND parent) : m_pDevice(device), m_hParent(parent) {}

INT_PTR CDrvAskSingleFormatModeDlg::DoModal() {
  QvPrompt prompt;
  prompt.strName = kAskSingleFormatModePrompt;
  prompt.Values[kPromptModeValue] = std::u16string(1, static_cast<char16_t>(u'0' + (OpeningMode(*m_pDevice) & 3)));
  if (QvShowPrompt(m_hParent, prompt) != IDOK) return IDCANCEL;
  const auto mode = ChosenMode(Value(prompt, kPromptModeValue));
  if (!mode) return IDCANCEL;
  nMode = *mode;
  return IDOK;
}

CDrvAskMultiFormatModeDlg::CDrvAskMultiFormatModeDlg(CDev* device, HWND parent) : m_pDevice(device), m_hParent(parent) {}

INT_PTR CDrvAskMultiFormatModeDlg::DoModal() {
  QvPrompt prompt;
  prompt.strName = kAskMultiFormatModePrompt;
  prompt.Values[kPromptModeValue] = std::u16string(1, static_cast<char16_t>(u'0' + (OpeningMode(*m_pDevice) & 3)));
  const SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  std::u16string current;
  for (size_t i = 0; i < std::size(priv->szFormatName) && priv->szFormatName[i] != 0; ++i) current += priv->szFormatName[i];
  prompt.Values[kPromptNameValue] = current;
  std::u16string formats;
  const CPrnFormats& list = m_pDevice->pPrnProp->Formats;
  for (int i = 0; i < list.GetSize(); ++i) {
    if (!formats.empty()) formats += u'\n';
    formats += list[i].szName;
  }
  prompt.Values[kPromptFormatsValue] = formats;
  if (QvShowPrompt(m_hParent, prompt) != IDOK) return IDCANCEL;
  const auto mode = ChosenMode(Value(prompt, kPromptModeValue));
  if (!mode) return IDCANCEL;
  const std::u16string name = Value(prompt, kPromptNameValue);
  // Modes that store or recall a format need its name.
  if (*mode != 0 && *mode != 3 && (name.empty() || name.size() > 31)) return IDCANCEL;
  nMode = *mode;
  strName = CStringW(name);
  return IDOK;
}

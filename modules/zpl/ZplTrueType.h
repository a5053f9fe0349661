// The TrueType faces the ZPL engine downloads into the printer: a face the driver selects that
// is none of the printer's fonts, but is installed here, is stored in the printer's memory as a
// TrueType object once per job and printed from there by name. The face's file and metrics come
// from the platform layer's fonts.
#pragma once

#include <optional>
#include <string>

#include "platform/Win.h"

struct SZplTrueTypeFace {
  std::string strObject;  // the printer's object, "E:NAME.TTF"
  int nAscent = 0;        // dots, at the height asked for
};

class CZplTrueType {
 public:
  // The largest face file the engine sends (the printer's memory holds a few of them).
  static constexpr size_t kMaxFileBytes = 8u << 20;

  // The installed face of a logical font, at a cell height of `height` dots; none when the
  // platform has no face of that name.
  static std::optional<SZplTrueTypeFace> Find(const LOGFONTW& font, int height);
  // "~DY" storing the face's file as the object; empty when the file cannot be read or is
  // larger than kMaxFileBytes.
  static std::string DownloadCommand(const LOGFONTW& font, const std::string& object);
  // The object name of a face in a weight and slant: up to four letters or digits of the face
  // and four hex digits of a hash of all three, so that faces that begin alike stay apart.
  static std::string ObjectName(const LOGFONTW& font);
  // The name a downloaded face goes under in the driver's list of the printer's fonts: the face,
  // followed by " Bold" and " Italic" as its object differs by them.
  static std::u16string ListName(const LOGFONTW& font);
};

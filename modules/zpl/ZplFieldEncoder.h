// The graphic fields of one picture: the hexadecimal ones are encoded side by side, each going
// to whichever of a few threads is free; the Z64 fields are deflated in their order on the
// context's own stream, whose compressors serve every field of the job, rather than one on every
// thread. The text is the same whatever the number of threads; only the fields of one batch are
// held at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "modules/zpl/ZplBitmap.h"
#include "modules/zpl/ZplDeflater.h"

class CZplFieldEncoder {
 public:
  static constexpr int kMaxThreads = 4;

  struct SField {
    int x = 0, y = 0;   // where it prints
    CZplBitmap rows;    // cropped and trimmed
    std::string text;   // "^GFA,..." once encoded ("^FR^GFA,..." over a box)
    std::string box;    // the box field that goes before it, when there is one
  };

  // The threads a picture's fields are encoded on, this one included: QV_ZPL_THREADS when it is
  // set (1 to 16), else the processors this process may run on, at most kMaxThreads.
  static int Threads();

  // Encodes every field's text with the compression ZPL_GF_Z64 or ZPL_GF_ASCII, `own` being the
  // context's stream, the fields being part of a picture of `pictureBytes` bytes (its level:
  // CZplDeflater::LevelFor); false when a field cannot be encoded. With `overBox` (a small
  // picture of one field, the first ink of its label) a photo's field may go reversed over a
  // box (OverBox).
  bool Encode(std::vector<SField>& fields, int compression, CZplDeflater& own, size_t pictureBytes = 0,
              bool overBox = false);
  // A Z64 field of a photo as a solid box over its darkest part (CZplGraphicField::DarkestPart)
  // and the field reversed over it (^FR: its black dots reverse what lies beneath), where that
  // takes fewer bytes: the part's dots go reversed, and with the two parts' dots alike the
  // deflate's one code serves both. It prints the same dots wherever nothing lies beneath the
  // field. False when it cannot be encoded (the field as it was).
  static bool OverBox(SField& field, CZplDeflater& deflater, size_t pictureBytes);

 private:
  std::vector<std::unique_ptr<CZplDeflater>> helpers_;  // one for each thread beside the caller's (unused by
                                                       // the hexadecimal encoding: none is ever opened)
};

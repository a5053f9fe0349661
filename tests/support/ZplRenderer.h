// The independent renderer (tests/e2e/zpl-render/render.js under Node.js) kept running for the
// life of a test process: its start takes more than a second of processor time and a label a
// tenth of that, and the round trips render hundreds of labels. Requests go one at a time over a
// socket; a renderer that dies or hangs is ended and the next request starts a new one.
#pragma once

#include <string>

namespace qvtest {

struct SRenderResult {
  bool ok = false;
  std::string message;  // why not, when not ok
};

// Renders the first label of the printer-language file `in` into the grey picture `out` (a
// binary PGM, 0 = black) at dpmm dots per millimetre, the label widthInches x heightInches (as
// text, so that a caller's whole number of dots stays exact), with the Node.js program `node`.
// One render may take at most `timeoutSeconds`.
SRenderResult RenderZpl(const std::string& node, const std::string& in, const std::string& out, int dpmm,
                        const std::string& widthInches, const std::string& heightInches, int timeoutSeconds = 120);

// The job with each '!' of its ASCII-compressed graphic fields (the rest of the row black) spelled
// out as the F digits it stands for: the renderer reads '!' as the digit 1 to the row's end.
std::string SpellOutRowFills(const std::string& job);

// Inches of a number of dots at dpmm, with enough digits that the renderer finds the dots again.
std::string DotsAsInches(double dots, int dpmm);

}  // namespace qvtest

// The pieces of the engine-bound device's hooks that stand on their own: the help files copied
// at printer installation and the separator page framed by the model's printer-language texts.
#pragma once

#include <functional>

#include "platform/Win.h"
#include "spool/DstBuffer.h"

// Copies family + language + ".CHM" and "PHELP" + language + ".CHM" from the module folder
// (drive and directory, ending with '\') into its "Help\" sub-folder, which is made when
// missing; existing copies are overwritten, missing files skipped. Nothing is done without a
// module folder.
void CopyHelpFiles(const CStringW& moduleFolder, const CStringW& family, const CStringW& language);

// The prefix (ANSI text of the calling thread's code page, without terminator) when not empty,
// the page sent by sendPage, then the postfix when not empty, all into out (may be null: the
// texts are dropped). The result is sendPage's, 0 only when the page failed; the postfix goes
// out in either case.
int SendFramedSeparatorPage(CDstBuffer* out, const CStringW& prefix, const CStringW& postfix,
                            const std::function<int()>& sendPage);

// The glyph-width callback the device-mode block names (abi/GdiDevMode.h): advance and height of
// a character of a block's device-font entry, in sixteenths of a dot at the scale pair.
int DeviceFontWidthCallback(WORD, WORD character, const BYTE* entry, int, uint64_t scale, void*, int* out);

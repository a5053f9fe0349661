// A text a user or another program stored (a name, a face, a path) as one line of one column
// shows it: its control characters, line and paragraph separators and the marks that turn the
// direction of what follows are written as escapes (\t, \n, \r, \x1b, \u202e), so that no
// stored text forges a line, a column of a tab-separated row, or the order of what stands beside
// it.
#pragma once

#include "platform/Win.h"

CStringW ShownText(const CStringW& text);

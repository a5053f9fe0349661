// A measuring font: a logical font with its text metrics and, when it was created from the
// system's fonts, a memory device context that holds it selected. Text items that carry their
// own logical font are measured through it.
#pragma once

#include "platform/Win.h"

// The widths of one character: A (lead-in), B (black part) and C (trailing space), in dots.
struct SMeasureABC {
  int A = 0;
  int B = 0;
  int C = 0;
};

struct SMeasureFont {
  SMeasureFont() = default;
  ~SMeasureFont() { Release(); }
  SMeasureFont(const SMeasureFont&) = delete;
  SMeasureFont& operator=(const SMeasureFont&) = delete;

  // All zero, no context (a context that was held is released first).
  void Clear();
  // The logical font copied; the metrics zero except height, ascent, descent and average width;
  // valid. No context is made.
  void FromMetrics(const LOGFONTW& font, int height, int ascent, int descent, int aveWidth);
  // A memory context compatible with the screen with the font created from the logical font
  // selected into it; the metrics read from the context. FALSE (and empty) when the context or
  // the font cannot be made.
  BOOL Create(const LOGFONTW& font);
  // Selects the old font back and deletes the created font and the context, when there is one.
  void Release();
  // The ABC widths of the characters first to last (last - first + 1 entries). A character the
  // context cannot measure (or every character without a context) gets A = 0,
  // B = tmAveCharWidth, C = 0.
  void GetABCWidths(UINT first, UINT last, SMeasureABC* out) const;
  BOOL IsEmpty() const { return bValid == 0; }

  LOGFONTW LogFont = {};
  TEXTMETRICW Metrics = {};
  HDC hDC = nullptr;
  HFONT hFont = nullptr;
  HGDIOBJ hOldFont = nullptr;
  int bValid = 0;
};

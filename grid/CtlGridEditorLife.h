// The life of a grid's in-place editor: the grid owns its editor, but frees a replaced one only
// when none of the editor's message handlers or modal loops is running; an editor still busy
// when its grid lets it go frees itself as its last handler returns.
#pragma once

#include <memory>

#include "platform/Win.h"

class CCtlGridEditorLife {
 public:
  virtual ~CCtlGridEditorLife() = default;
  bool IsInUse() const { return nInUse > 0; }

  // Held for every message the editor handles and for each loop it runs outside a message.
  class CUse {
   public:
    explicit CUse(CWnd* editor);
    ~CUse();
    CUse(const CUse&) = delete;
    CUse& operator=(const CUse&) = delete;

   private:
    CCtlGridEditorLife* life_;
  };

 private:
  friend void CtlGridFreeEditor(std::unique_ptr<CWnd> editor);
  int nInUse = 0;
  bool bOrphan = false;  // let go while in use: freed when the last use ends
};

// Frees an editor now, or, while one of its handlers or loops still runs, when the last ends.
void CtlGridFreeEditor(std::unique_ptr<CWnd> editor);

// The life of a grid's in-place editor: made from a class record and owned from then on; the grid
// frees a replaced one only when none of the editor's message handlers or modal loops is
// running; an editor still busy when its grid lets it go frees itself as its last handler returns.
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

// An object of a class record (an editor, its inner edit or its list), owned; null when the class
// makes none, or none of type T.
template <class T>
std::unique_ptr<T> CtlGridMakeFromClass(const CRuntimeClass* cls) {
  std::unique_ptr<CObject> made(cls ? cls->CreateObject() : nullptr);
  T* object = dynamic_cast<T*>(made.get());
  if (object) made.release();
  return std::unique_ptr<T>(object);
}

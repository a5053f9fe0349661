// The grid editors' life: uses counted per editor, and the freeing that waits for the last.
#include "grid/CtlGridEditorLife.h"

CCtlGridEditorLife::CUse::CUse(CWnd* editor) : life_(dynamic_cast<CCtlGridEditorLife*>(editor)) {
  if (life_) ++life_->nInUse;
}

CCtlGridEditorLife::CUse::~CUse() {
  if (life_ && --life_->nInUse == 0 && life_->bOrphan) delete life_;
}

void CtlGridFreeEditor(std::unique_ptr<CWnd> editor) {
  auto* life = dynamic_cast<CCtlGridEditorLife*>(editor.get());
  if (life && life->IsInUse()) {
    life->bOrphan = true;
    editor.release();
  }
}

// The deletions that the stored formats' and pictures' lists mark for the printer.
#pragma once

// Hands every record of the list flagged for deletion (flags bit 2), from the last to the first,
// to `deleteOne` and removes it from the list, which is then marked changed; 1, or 0 when any
// deletion failed. A printer without slots for such objects holds none and deletes nothing: a
// marked record is then a failure, and the list stays as the printer has it.
template <class TList, class TDelete>
int DeleteMarkedRecords(TList& list, bool printerHasSlots, TDelete deleteOne) {
  constexpr int kDeleteFlag = 4;
  if (!printerHasSlots) {
    for (int i = 0; i < list.GetSize(); ++i)
      if (list[i].nFlags & kDeleteFlag) return 0;
    return 1;
  }
  int result = 1;
  for (int i = list.GetSize() - 1; i >= 0; --i) {
    if (!(list[i].nFlags & kDeleteFlag)) continue;
    if (!deleteOne(list[i])) result = 0;
    // A record the printer could not remove leaves the list all the same.
    list.RemoveAt(i);
    list.bSaved = 0;
  }
  return result;
}

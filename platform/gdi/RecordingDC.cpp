// The recording device context.
#include "platform/gdi/RecordingDC.h"

#include "platform/gdi/Paint.h"

// Makes a surface context record by giving it an empty list, to which QvRecord adds a line for
// each call. Reading returns a copy made under the lock; clearing empties the list but leaves
// recording switched on.
HDC QvCreateRecordingDC(int width, int height) {
  HDC dc = QvCreateSurfaceDC(width, height);
  if (!dc) return nullptr;
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvLookupDC(dc)->recording = std::make_shared<std::vector<std::string>>();
  return dc;
}

std::vector<std::string> QvRecordedCalls(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  return c && c->recording ? *c->recording : std::vector<std::string>{};
}

void QvClearRecordedCalls(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (c && c->recording) c->recording->clear();
}

// The device's media database: loading the model's media file, the user's stored media (on
// every model) or the model's default media, and saving the user's media.
#include "driver/App.h"
#include "driver/Dev.h"
#include "driver/Media.h"

void CDev::LoadMediaList() {
  CPrnMedia& media = pPrnProp->Media;
  // A second open of the same device loads the media again, not in addition.
  media.RemoveAll();

  // A model with a media database lists its own media first.
  const bool database = pModel->bHasMediaDatabase != 0;
  CFileName mediaFile;
  if (database && FindDataFile(mediaFile, u".pmd")) ReadMediaFile(mediaFile, media);

  // Then the media the user stored, on every model: what the media dialog saved is shown again
  // when the printer is opened again. A media-database printer without any starts with the
  // model's default media.
  if (!LoadObjectArray(media) && database && pModel->pszMediaFileName && *pModel->pszMediaFileName)
    ReadStoredMediaFile(GetModuleFolder() + pModel->pszMediaFileName, media);

  NumberMedia(media);
}

BOOL CDev::SaveMediaList() {
  const CPrnMedia& media = pPrnProp->Media;
  if (media.bSaved) return TRUE;
  // Only the user's media are stored; the model's come from its files at every load. The
  // device's own saved flag stays as it is.
  CPrnMedia userMedia;
  userMedia = media;
  for (int i = userMedia.GetSize() - 1; i >= 0; --i)
    if (userMedia.GetAt(i)->bUserDefined == 0) userMedia.RemoveAt(i);
  // Saved over the user's media as they were read.
  userMedia.StoredBlob = media.StoredBlob;
  userMedia.bStoredKnown = media.bStoredKnown;
  if (!SaveObjectArray(userMedia)) return FALSE;
  CPrnMedia& device = pPrnProp->Media;
  device.StoredBlob = userMedia.StoredBlob;
  device.bStoredKnown = userMedia.bStoredKnown;
  return TRUE;
}

// The media database's files: the model's media file (".pmd", INI text of quality sections
// with one or more sizes each) and the model's default media file (a stored collection), the
// size numbers of a media file and the numbering of a loaded collection.
#pragma once

#include "driver/PrnObjects.h"
#include "platform/Win.h"

// Media types of a medium and their words in a media file.
enum EMediaType { MEDIA_CONTINUOUS = 1, MEDIA_LABEL = 2, MEDIA_TICKET_GAPS = 3, MEDIA_TICKET_MARKS = 4 };

// The media type that a media file's "Type" text names (ignoring case), 0 for none.
int MediaTypeFromText(LPCWSTR text);
// The word a display name appends for a media type ("" for an unknown one).
LPCWSTR MediaTypeWord(int type);

// A size number of a media file: a decimal number (optional sign, digits with an optional
// fraction and exponent, leading white space allowed) that makes up the whole text, taken
// times 100 and truncated toward zero (0.01 mm). The decimal point is always '.', whatever the
// process's locale. FALSE for anything else, and for a result beyond 32 bits.
BOOL ParseMediaNumber(LPCWSTR text, int& hundredths);

// Reads a media file into the collection (CPrnMedia::LoadPmd with "Media Quality" and user
// flag 0). The file is opened for reading with writing denied to others; FALSE when it cannot
// be opened or parsed or when LoadPmd reports something malformed (the media read before stay).
BOOL ReadMediaFile(LPCWSTR path, CPrnMedia& media);
// Appends the collection stored in a file (a collection blob); FALSE when the file cannot be
// opened or read, or holds no collection.
BOOL ReadStoredMediaFile(LPCWSTR path, CPrnMedia& media);
// Sets every record's id to its index.
void NumberMedia(CPrnMedia& media);

// Pictures of surfaces as PNG files (8-bit RGB, no time stamp or other varying chunk, so the same
// pixels always give the same bytes).
#pragma once

#include <string>

#include "platform/gdi/Surface.h"
#include "platform/types/WinTypes.h"

// Writes the surface to a Linux path; false with a one-line reason when it cannot.
bool QvWriteSurfacePng(const QvSurface& surface, const char* path, std::string* error);
// Writes what the context draws on (the whole surface behind it); FALSE with
// ERROR_INVALID_HANDLE for a bad context, ERROR_WRITE_FAULT when the file cannot be written.
BOOL QvWriteDCPng(HDC dc, const char* path);

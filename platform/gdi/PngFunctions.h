// The functions of libpng's simplified reader and writer that the layer and the label renderer
// use, from the library opened on first use (libpng16.so.16).
#pragma once

#include <png.h>

#include "platform/modules/LazyLibrary.h"

#define QV_PNG_FUNCTIONS(X)               \
  X(png_image_begin_read_from_memory)     \
  X(png_image_finish_read)                \
  X(png_image_write_to_file)              \
  X(png_image_free)

struct QvPngFunctions {
  QV_PNG_FUNCTIONS(QV_LAZY_MEMBER)
};

// Null when libpng cannot be loaded or lacks one of the functions.
const QvPngFunctions* QvPngLibrary();

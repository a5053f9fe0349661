// What the graphics stand-in takes from the device-mode block that the driver builds for a
// printer device context: the resolution, the copies the driver makes, the application's device
// mode, the device fonts with their metrics, magnifications and widths, the barcode types the
// printer defines (named by the resource module's texts), the halftone description, the font
// substitutions and the counter fonts. Nothing of the driver's device model is read: the block
// alone describes the printer.
#pragma once

#include <cstdint>
#include <span>

#include "modules/grx/LabelDescription.h"

namespace grx {

// Render options from a block; a block that is not one, or whose parts do not fit in it, is
// refused with a CGrxError. `resources` (the resource module, may be null) names the barcode
// types; without it they are known by number only.
SRenderOptions RenderOptionsFromBlock(std::span<const uint8_t> block, HMODULE resources);

// The text id of barcode type n's name in the resource module: types 1 to 66 from the first
// base, the seven RSS14 types 67 to 73 from the second.
inline constexpr UINT kBarcodeNameTextBase = 626;
inline constexpr int kNamedBarcodeTypes = 66;
inline constexpr UINT kRss14NameTextBase = 763 - 67;
inline constexpr int kLastNamedBarcodeType = 73;

}  // namespace grx

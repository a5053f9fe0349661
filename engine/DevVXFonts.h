// The engine's font-enumeration callbacks: the context is the engine-bound device that asked.
#pragma once

#include "abi/EngineApi.h"
#include "platform/Win.h"

// The family pass (OnEnumFontFamily of the device) and the per-face pass (OnEnumFont).
int EnumFontFamilyCallback(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context);
int EnumFontCallback(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context);

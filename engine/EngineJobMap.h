// The process-wide map from engine context handle to the engine-bound device that opened the
// context, and the lock that guards it. Reach it through RegisterEngineJob,
// UnregisterEngineJob and FindEngineJobDevice (engine/DevVX.h).
#pragma once

#include <mutex>

#include "abi/EngineApi.h"
#include "platform/Win.h"

class CDevVX;

using CEngineJobMap = CMap<HENGINECTX, HENGINECTX, CDevVX*, CDevVX*>;

// Made when the module is attached (driver/ProcessObjects.cpp), emptied only by removals.
extern CEngineJobMap g_engineJobMap;
// Held for every insertion, removal and lookup, never while a device answers an event.
extern std::mutex g_engineJobMapLock;

// The check of the store's kept write-ahead log. SQLite reads the log up to its first frame whose
// checksum fails and drops the rest, as it must for a last write that was torn by a crash; a
// damaged byte earlier in the log drops every commit after it as silently. The check tells the
// two apart: a commit frame written whole (its checksum follows from the frame before it) after
// the first frame that fails is a commit the damage would drop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The log's layout, as SQLite writes it: a header of 32 bytes, then frames of a 24-byte header
// and one page each.
constexpr size_t kWalHeaderBytes = 32;
constexpr size_t kWalFrameHeaderBytes = 24;
constexpr size_t kWalNoDamage = SIZE_MAX;

// The offset of the first frame SQLite would not read (0: the log's header fails, so none is
// read) when a whole commit frame follows it; kWalNoDamage otherwise (a sound log, a torn end, no
// log at all, or bytes that are no log).
size_t QvWalDroppedCommitsAt(std::string_view log);

// The same for a log read a frame at a time, so that a long log is never held whole: `header`
// holds its first kWalHeaderBytes bytes (fewer: no log), `frames` its whole frames, and
// frame(i, bytes) fills `bytes` with frame i (kWalFrameHeaderBytes and a page; the frames are
// asked for in order, each once), false where it cannot be read (the log ends there).
using QvWalFrameReader = std::function<bool(size_t index, std::string& bytes)>;
size_t QvWalDroppedCommitsAt(std::string_view header, size_t frames, const QvWalFrameReader& frame);
// The bytes of one frame of a log whose header is `header` (0: no log).
size_t QvWalFrameBytes(std::string_view header);
// Which journal a log holds, from its header: its checkpoint count and first salt, which SQLite
// changes each time it starts the log again; 0 for a header that is no log's.
uint64_t QvWalGeneration(std::string_view header);

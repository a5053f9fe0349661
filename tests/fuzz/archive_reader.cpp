// Arbitrary bytes read through a memory file and a loading archive: counts, wide and narrow
// strings, numbers, raw blocks, text lines and serialised collections, chosen by the input
// itself, until the archive raises. Nothing may crash, leak or read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"
#include "platform/framework/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x100000) return 0;
  // The first byte picks the archive's buffer size, so that reads meet buffer edges everywhere.
  int bufSize = 16 + data[0] * 3;
  std::vector<BYTE> bytes(data + 1, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, bufSize);
  try {
    for (int step = 0; step < 10000; ++step) {
      BYTE op;
      ar >> op;
      switch (op % 14) {
        case 0: (void)ar.ReadCount(); break;
        case 1: {
          CStringW s;
          ar >> s;
          break;
        }
        case 2: {
          std::string s;
          ar >> s;
          break;
        }
        case 3: {
          DWORD d;
          WORD w;
          ar >> d >> w;
          break;
        }
        case 4: {
          double d;
          ULONGLONG q;
          float f;
          ar >> d >> q >> f;
          break;
        }
        case 5: {
          BYTE n;
          ar >> n;
          std::vector<BYTE> block(static_cast<size_t>(n) * 37);
          UINT got = ar.Read(block.data(), static_cast<UINT>(block.size()));
          if (got > block.size()) __builtin_trap();
          break;
        }
        case 6: {
          CStringW line;
          ar.ReadString(line);
          break;
        }
        case 7: {
          WCHAR buf[9];
          ar.ReadString(buf, 8);
          break;
        }
        case 8: {
          CStringArray a;
          a.Serialize(ar);
          break;
        }
        case 9: {
          CDWordArray a;
          a.Serialize(ar);
          break;
        }
        case 10: {
          CByteArray a;
          a.Serialize(ar);
          break;
        }
        case 11: {
          CMapStringToString m;
          m.Serialize(ar);
          break;
        }
        case 12: {
          int charSize;
          UINT_PTR n = AfxReadStringLength(ar, charSize);
          ar.QvCheckReadable(n, static_cast<ULONGLONG>(charSize));
          break;
        }
        case 13:
          // Gives the buffered bytes back to the file; reading goes on from the same place.
          ar.Flush();
          if (ar.QvBytesLeft() > bytes.size()) __builtin_trap();
          break;
      }
    }
  } catch (CException&) {
    // The end of the input or a refused value: the expected way out.
  }
  return 0;
}

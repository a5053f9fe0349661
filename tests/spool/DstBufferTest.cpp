// The output buffer: the byte, string, hexadecimal and block writers, the 2048-byte flush
// boundary, the plain buffer that cannot send, and the job buffer's sending through a
// recording device with its diagnostic copy, including short printer writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spool/DstBuffer.h"

namespace {

// A device that records every printer write and can be told to take fewer bytes.
class CRecordingSink : public CDstBufferSink {
 public:
  int WriteToPrinter(const BYTE* bytes, int count) override {
    int take = count;
    if (!accept.empty()) {
      take = std::min(count, accept.front());
      accept.erase(accept.begin());
    }
    calls.push_back(count);
    printer.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(take));
    return take;
  }
  CFile* GetDiagOutputFile() override { return diagOpen ? &diag : nullptr; }

  std::string Diag() {
    const ULONGLONG length = diag.GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    diag.SeekToBegin();
    diag.Read(bytes.data(), static_cast<UINT>(length));
    diag.SeekToEnd();
    return bytes;
  }

  std::vector<int> accept;  // how many bytes each next write takes (all when empty)
  std::vector<int> calls;   // the counts offered
  std::string printer;      // what the printer took
  bool diagOpen = true;
  CMemFile diag;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

std::string Pending(const CDstBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.GetPendingBytes()), static_cast<size_t>(b.GetPendingLength()));
}

TEST(SpoolDstBuffer, SendsOnlyWhenTheNextByteNeedsRoom) {
  CRecordingSink sink;
  CSpoolDstBuffer buffer(&sink);
  const std::string data = Pattern(2049);
  for (int i = 0; i < 2048; ++i)
    EXPECT_EQ(buffer.PutByte(static_cast<unsigned char>(data[i])), static_cast<unsigned char>(data[i]));
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(buffer.GetPendingLength(), 2048);
  EXPECT_EQ(buffer.PutByte(data[2048]), static_cast<unsigned char>(data[2048]));
  EXPECT_EQ(sink.calls, std::vector<int>{2048});
  EXPECT_EQ(sink.printer, data.substr(0, 2048));
  EXPECT_EQ(Pending(buffer), data.substr(2048));
  EXPECT_EQ(buffer.GetTotalLength(), 2049);
  EXPECT_EQ(sink.Diag(), sink.printer);

  // A write that exactly fills the buffer sends nothing either.
  CRecordingSink sink2;
  CSpoolDstBuffer exact(&sink2);
  EXPECT_EQ(exact.Write(data.data(), 2048), 2048);
  EXPECT_TRUE(sink2.calls.empty());
  EXPECT_EQ(exact.Flush(), 1);
  EXPECT_EQ(sink2.calls, std::vector<int>{2048});
  EXPECT_EQ(exact.GetPendingLength(), 0);
  EXPECT_EQ(exact.GetTotalLength(), 2048);
}

TEST(SpoolDstBuffer, LargeWritesGoOutIn2048BytePieces) {
  CRecordingSink sink;
  CSpoolDstBuffer buffer(&sink);
  const std::string data = Pattern(5000);
  EXPECT_EQ(buffer.Write(data.data(), 5000), 5000);
  EXPECT_EQ(sink.calls, (std::vector<int>{2048, 2048}));
  EXPECT_EQ(buffer.GetPendingLength(), 904);
  EXPECT_EQ(buffer.GetTotalLength(), 5000);
  EXPECT_EQ(sink.printer + Pending(buffer), data);

  // Further small writes fill up the rest before the next piece goes out.
  EXPECT_EQ(buffer.WriteData(data.data(), 1144), 1144);
  EXPECT_EQ(sink.calls.size(), 2u);
  buffer.WriteBlock("xy", 2).Append("z", 1);
  EXPECT_EQ(sink.calls, (std::vector<int>{2048, 2048, 2048}));
  EXPECT_EQ(buffer.Flush(), 1);
  EXPECT_EQ(sink.printer, data + data.substr(0, 1144) + "xyz");
  EXPECT_EQ(sink.Diag(), sink.printer);  // the same bytes in the same order
  EXPECT_EQ(buffer.GetTotalLength(), 5000 + 1144 + 3);

  // An empty flush reaches neither the printer nor the diagnostic file.
  const size_t calls = sink.calls.size();
  EXPECT_EQ(buffer.Flush(), 1);
  EXPECT_EQ(sink.calls.size(), calls);
  EXPECT_EQ(sink.Diag().size(), sink.printer.size());

  // Without a diagnostic file open, the printer still gets everything.
  sink.diagOpen = false;
  buffer.PutString("tail");
  EXPECT_EQ(buffer.Flush(), 1);
  EXPECT_EQ(sink.printer.substr(sink.printer.size() - 4), "tail");
  EXPECT_EQ(sink.Diag().size(), sink.printer.size() - 4);
}

TEST(SpoolDstBuffer, AShortWriteKeepsOnlyWhatThePrinterDidNotTake) {
  CRecordingSink sink;
  CSpoolDstBuffer buffer(&sink);
  const std::string data = Pattern(3048);
  sink.accept = {1000};
  // The first piece is taken only in part: the write reports failure.
  EXPECT_EQ(buffer.Write(data.data(), 3000), -1);
  EXPECT_EQ(buffer.GetError(), 1);
  EXPECT_EQ(sink.printer, data.substr(0, 1000));
  EXPECT_EQ(sink.Diag(), sink.printer);  // only the accepted bytes are copied
  EXPECT_EQ(Pending(buffer), data.substr(1000, 1048));
  EXPECT_EQ(buffer.GetTotalLength(), 2048);

  // While the printer takes nothing, every writer reports -1 and nothing is lost.
  sink.accept = {0, 0};
  EXPECT_EQ(buffer.Flush(), -1);
  EXPECT_EQ(buffer.Write(data.data() + 2048, 1000), 1000);  // fits the room the printer made
  EXPECT_EQ(buffer.PutBlock(data.data() + 3048 - 1000, 0), 0);
  EXPECT_EQ(buffer.Flush(), -1);
  EXPECT_EQ(sink.printer, data.substr(0, 1000));

  // Once the printer takes everything, the rest follows once, in order.
  EXPECT_EQ(buffer.Flush(), 1);
  EXPECT_EQ(sink.printer, data.substr(0, 1000) + data.substr(1000, 1048) + data.substr(2048, 1000));
  EXPECT_EQ(sink.Diag(), sink.printer);
  EXPECT_EQ(buffer.GetPendingLength(), 0);
  EXPECT_EQ(buffer.GetTotalLength(), 3048);

  // A full buffer that the printer refuses: the next byte is refused too.
  CRecordingSink refusing;
  CSpoolDstBuffer full(&refusing);
  ASSERT_EQ(full.Write(data.data(), 2048), 2048);
  refusing.accept = {0};
  EXPECT_EQ(full.PutByte('x'), -1);
  EXPECT_EQ(full.GetPendingLength(), 2048);
  EXPECT_EQ(full.PutByte('x'), 'x');  // the printer takes again
  EXPECT_EQ(refusing.printer, data.substr(0, 2048));
  EXPECT_EQ(Pending(full), "x");
}

TEST(DstBuffer, PlainBufferCannotSend) {
  CDstBuffer buffer;
  const std::string data = Pattern(3000);
  EXPECT_EQ(buffer.Write(data.data(), 3000), -1);
  EXPECT_EQ(buffer.GetError(), 1);
  EXPECT_EQ(Pending(buffer), data.substr(0, 2048));  // the rest was dropped
  EXPECT_EQ(buffer.PutByte('x'), -1);
  EXPECT_EQ(buffer.Flush(), -1);
  EXPECT_EQ(buffer.GetTotalLength(), 2048);

  buffer.Rewind();
  EXPECT_EQ(buffer.GetError(), 0);
  EXPECT_EQ(buffer.GetPendingLength(), 0);
  EXPECT_EQ(buffer.GetTotalLength(), 0);
  EXPECT_EQ(buffer.PutByte(0x141), 0x41);  // the low 8 bits
  buffer.Restart();
  EXPECT_EQ(buffer.GetPendingLength(), 0);

  // Bad arguments are refused without touching the buffer.
  EXPECT_EQ(buffer.Write(data.data(), -1), -1);
  EXPECT_EQ(buffer.Write(nullptr, 5), -1);
  EXPECT_EQ(buffer.Write(nullptr, 0), 0);
  EXPECT_EQ(buffer.GetPendingLength(), 0);
}

TEST(DstBuffer, StringAndHexWriters) {
  struct Case {
    unsigned value;
    int width;
    const char* text;
  } cases[] = {
      {0x3F, 2, "3F"},
      {5, 2, "05"},
      {0x1234, 2, "1234"},
      {0, 0, "0"},
      {0, 3, "000"},
      {0xABCDEF01u, 1, "ABCDEF01"},
      {0xFFFFFFFFu, 10, "00FFFFFFFF"},
      {0xA, 40, "000000000000000000000000000000A"},  // the field holds at most 31 characters
  };
  for (const Case& c : cases) {
    CDstBuffer buffer;
    buffer.PutHex(c.value, c.width);
    EXPECT_EQ(Pending(buffer), c.text) << c.value << " width " << c.width;
  }
  CDstBuffer buffer;
  buffer.PutString("ab\xE9").PutString(nullptr).PutString("").PutHex(255, 2);
  EXPECT_EQ(Pending(buffer),
            "ab\xE9"
            "FF");
}

TEST(DstBuffer, CopyToHandsThePendingBytesOn) {
  CRecordingSink sink;
  CSpoolDstBuffer target(&sink);
  CDstBuffer source;
  EXPECT_EQ(source.CopyTo(target), 1);  // nothing pending
  source.PutString("label");
  EXPECT_EQ(source.CopyTo(target), 5);
  EXPECT_EQ(Pending(target), "label");
  EXPECT_EQ(Pending(source), "label");
}

}  // namespace

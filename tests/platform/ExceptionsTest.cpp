// The framework's exceptions: classes, raising functions, error texts, the mapping of platform
// errors to file causes, and allocation failures turned into CMemoryException.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "platform/framework/Exceptions.h"

namespace {

// Pins down the contract that callers of the framework's exceptions depend on: which class is
// thrown, what it carries and how its text is delivered. Exceptions are thrown as objects and
// caught by reference, so a handler for the base class still sees the derived runtime class. The
// remaining tests cover the table from platform error numbers to file causes, message texts cut to
// the caller's buffer, and the guard that turns allocation failures into CMemoryException.
TEST(ExceptionsTest, RaisingFunctionsThrowTheirClassByValue) {
  struct Case {
    std::function<void()> raise;
    const CRuntimeClass* cls;
  };
  const Case cases[] = {
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
      {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
      {[] { AfxThrowFileException(CFileException::diskFull, 112, u"C:\\x"); }, RUNTIME_CLASS(CFileException)},
      {[] { AfxThrowArchiveException(CArchiveException::badIndex, u"a.pcf"); }, RUNTIME_CLASS(CArchiveException)},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      // Reached only if the raising function returns, which it must never do.
      ADD_FAILURE() << c.cls->m_lpszClassName;
    } catch (CException& e) {
      EXPECT_EQ(e.GetRuntimeClass(), c.cls);
      EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
      EXPECT_STREQ(e.what(), c.cls->m_lpszClassName);
      // The object was thrown by value and belongs to the C++ runtime, so Delete must be callable
      // here without freeing it.
      e.Delete();
    }
  }
  try {
    AfxThrowFileException(CFileException::diskFull, 112, u"C:\\x");
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    EXPECT_EQ(e.m_lOsError, 112);
    EXPECT_EQ(e.m_strFileName.Str(), u"C:\\x");
  }
  try {
    AfxThrowArchiveException(CArchiveException::badIndex, u"a.pcf");
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    EXPECT_EQ(e.m_strFileName.Str(), u"a.pcf");
  }
}

TEST(ExceptionsTest, OsErrorsMapToFileCauses) {
  struct Case {
    LONG error;
    int cause;
  };
  // Several errors share a cause: 2 and 6 both give fileNotFound, 5 and 183 both accessDenied, 3
  // and 123 both badPath. Numbers without an entry of their own, here 87 and -1, fall back to
  // genericException, while 0 alone means none.
  const Case cases[] = {
      {0, CFileException::none},
      {2, CFileException::fileNotFound},
      {3, CFileException::badPath},
      {4, CFileException::tooManyOpenFiles},
      {5, CFileException::accessDenied},
      {6, CFileException::fileNotFound},
      {32, CFileException::sharingViolation},
      {33, CFileException::lockViolation},
      {38, CFileException::endOfFile},
      {112, CFileException::diskFull},
      {123, CFileException::badPath},
      {131, CFileException::badSeek},
      {145, CFileException::removeCurrentDir},
      {183, CFileException::accessDenied},
      {87, CFileException::genericException},
      {-1, CFileException::genericException},
  };
  for (const Case& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;

  try {
    CFileException::ThrowOsError(32, u"f");
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, 32);
  }
  // A failure without an error code is still a failure.
  EXPECT_THROW(CFileException::ThrowOsError(0), CFileException);
}

TEST(ExceptionsTest, ErrorMessagesNameTheFileAndFitTheBuffer) {
  WCHAR buf[128];
  // Starts at a non-zero value so that the 0 expected below proves the call wrote to it.
  UINT help = 77;
  CFileException notFound(CFileException::fileNotFound, 2, u"C:\\a.txt");
  ASSERT_TRUE(notFound.GetErrorMessage(buf, 128, &help));
  EXPECT_EQ(help, 0u);
  EXPECT_NE(std::u16string(buf).find(u"C:\\a.txt"), std::u16string::npos);

  CArchiveException eof(CArchiveException::endOfFile);
  ASSERT_TRUE(eof.GetErrorMessage(buf, 128));
  // This exception was built without a file name, so the text has to use a placeholder.
  EXPECT_NE(std::u16string(buf).find(u"unnamed"), std::u16string::npos);

  // Six characters are allocated but a size of 5 is passed. The text is cut to 4 characters plus
  // the terminating null, and the sixth stays '#' as proof that nothing was written past the
  // limit.
  std::vector<WCHAR> small(6, u'#');
  ASSERT_TRUE(notFound.GetErrorMessage(small.data(), 5));
  EXPECT_EQ(std::u16string(small.data()).size(), 4u);
  EXPECT_EQ(small[5], u'#');

  ASSERT_TRUE(CMemoryException().GetErrorMessage(buf, 128));
  EXPECT_GT(std::u16string(buf).size(), 0u);
  // Makes the buffer non-empty, so the check below shows that an exception without a message still
  // leaves an empty string behind.
  buf[0] = u'x';
  EXPECT_FALSE(CUserException().GetErrorMessage(buf, 128));
  EXPECT_EQ(buf[0], 0);
}

TEST(ExceptionsTest, AllocationFailuresBecomeMemoryExceptions) {
  EXPECT_THROW(QvGuardAllocation([]() -> int { throw std::bad_alloc(); }), CMemoryException);
  // Asking for more than max_size() throws std::length_error rather than std::bad_alloc, so the
  // guard has to translate that type too.
  EXPECT_THROW(QvGuardAllocation([] { std::vector<int> v; v.reserve(v.max_size() + 1); }), CMemoryException);
  EXPECT_EQ(QvGuardAllocation([] { return 5; }), 5);
  // Other exceptions pass unchanged.
  EXPECT_THROW(QvGuardAllocation([] { AfxThrowUserException(); }), CUserException);
}

}  // namespace

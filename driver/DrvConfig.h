// The model configuration of a device: the XML document of the model file, queried by element
// paths relative to its root element ("UI/DocumentProperties/Label/bShow"). A device creates it
// empty; opening the device on a printer fills it from the model file. Until then, and after a
// text that does not parse, every query gives its default.
//
// A value is the text content of the first node a path selects: all its descendant text, trimmed
// at both ends. Documents with a document type declaration are refused; no external entity is
// ever read.
#pragma once

#include <memory>

#include "platform/Win.h"

// The parsed document and its root element; shared, so that a query keeps its document alive.
class CDrvConfigDocument;
typedef std::shared_ptr<const CDrvConfigDocument> CDrvConfigRoot;

class CDrvConfig {
 public:
  CDrvConfig() = default;
  virtual ~CDrvConfig();
  CDrvConfig(const CDrvConfig&) = delete;
  CDrvConfig& operator=(const CDrvConfig&) = delete;

  // Parses the text and holds its root element in place of any earlier one; TRUE when there is
  // a root element.
  virtual BOOL LoadXml(LPCWSTR text);
  // LoadXml: the entry the engine-bound device uses for the model file.
  virtual BOOL LoadXmlText(LPCWSTR text);
  // Parses the file and holds its root element in place of any earlier one; TRUE when there is
  // one.
  virtual BOOL LoadFile(LPCWSTR path);
  // ReadFileText, then LoadXmlText; FALSE for an empty text.
  virtual BOOL LoadFileText(LPCWSTR path);

  // The text content of the first node the key selects; the default without a document, when
  // nothing is selected or the key is no valid path. An empty element gives the empty text.
  virtual void GetString(CStringW& out, LPCWSTR key, LPCWSTR def);
  // The text read as a signed decimal number (leading blanks and a sign allowed, anything after
  // the number ignored, saturated to the int range); the default for an empty text or one that
  // does not start with a number.
  virtual int GetInt(LPCWSTR key, int def);
  // TRUE exactly when the text (default "yes" or "no") equals "yes" ignoring case.
  virtual BOOL GetBool(LPCWSTR key, BOOL def);
  // The value of the first of count names (in table order) that equals the text ignoring case;
  // the default when none does.
  virtual int GetEnum(LPCWSTR key, int def, int count, const int* values, const LPCWSTR* names);
  // Empties the array, then appends the text of every node the key selects, in document order;
  // the number of strings.
  virtual int GetStringList(LPCWSTR key, CStringArray& list);

  // The whole file as text: UTF-16 with its byte-order mark, UTF-8 with its mark, otherwise the
  // ANSI code page. Empty when the file cannot be read.
  virtual void ReadFileText(CStringW& out, LPCWSTR path);
  // The root element of the parsed text; null when it does not parse, declares a document type
  // or has no root element.
  virtual CDrvConfigRoot ParseXml(LPCWSTR text);
  // ReadFileText, then ParseXml; null for an empty text.
  virtual CDrvConfigRoot ParseXmlFile(LPCWSTR path);

  // TRUE while a document is held.
  BOOL IsLoaded() const { return m_root != nullptr; }

 private:
  CDrvConfigRoot m_root;
};

// The framework's root class and its run-time class records (class name, object size, schema,
// creation function, base class): the kind test and creation by class record.
#pragma once

#include "platform/types/WinTypes.h"

// Provides run-time type information through one static record per class, linked to its base's
// record. The DECLARE macros put the record and its virtual getter into a class, and the matching
// IMPLEMENT macros define them in one source file. IsKindOf asks the virtual getter for the
// object's record and walks the links from there.
class CObject;
class CArchive;

// The macros below fill this by position, so the order of the fields must not change.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that are not serialisable
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;  // null when the class has no creation function
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  // A derived class without a DECLARE macro inherits this answer and is reported as its nearest
  // declared base.
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// Leaves the access at public, so members that follow need their own specifier.
#define DECLARE_DYNAMIC(name)                        \
 public:                                             \
  static const CRuntimeClass class##name;            \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(name) DECLARE_DYNCREATE(name)

// Only the base record's address is taken, so the order in which source files are initialised does
// not matter.
#define QV_IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                              \
  const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, create,         \
                                           RUNTIME_CLASS(base)};                                           \
  const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) QV_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)
// The class needs a default constructor; the caller owns the object made by new.
#define IMPLEMENT_DYNCREATE(name, base)                       \
  CObject* name::CreateObject() { return new name; }          \
  QV_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)
// A schema of 0xFFFF would make the class count as not serialisable.
#define IMPLEMENT_SERIAL(name, base, schema)                  \
  CObject* name::CreateObject() { return new name; }          \
  QV_IMPLEMENT_RUNTIMECLASS(name, base, schema, name::CreateObject)

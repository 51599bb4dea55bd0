/*
 * Gives objects a class identity that can be tested while the program runs. Each class taking part
 * has one static record linked to its base's record, and the virtual GetRuntimeClass returns the
 * record of the object's actual class. IsKindOf follows the links from there and compares
 * addresses, so class names play no part in the test.
 */
#pragma once
// Run-time class information: a class's name, its base and, for classes that support it,
// creation by class. Declared with DECLARE_DYNAMIC / DECLARE_DYNCREATE in the class and
// defined with IMPLEMENT_DYNAMIC / IMPLEMENT_DYNCREATE beside its functions.
#include "platform/core/WinTypes.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    // Null in CObject's own record, which is what ends the walk in IsDerivedFrom.
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    BOOL IsDerivedFrom(const CRuntimeClass* pBase) const;
    // nullptr for a class without dynamic creation.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

class CObject {
public:
    // Virtual, so that an object made by CreateObject can be deleted through the CObject pointer
    // it returns.
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

// Builds the member name by pasting: RUNTIME_CLASS(CObject) becomes (&CObject::classCObject).
#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the class body in a public section, so members that follow need their own access
// specifier.
#define DECLARE_DYNAMIC(cls)                                                                       \
public:                                                                                            \
    static const CRuntimeClass class##cls;                                                         \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls)                                                                     \
    DECLARE_DYNAMIC(cls)                                                                           \
    static CObject* CreateObject();

// The base must have a record of its own, since its address is stored here. Only the address is
// taken, so the order in which source files initialize their records does not matter.
#define IMPLEMENT_RUNTIMECLASS_(cls, base, create)                                                 \
    const CRuntimeClass cls::class##cls = {#cls, RUNTIME_CLASS(base), create};                     \
    const CRuntimeClass* cls::GetRuntimeClass() const {                                            \
        return RUNTIME_CLASS(cls);                                                                 \
    }

#define IMPLEMENT_DYNAMIC(cls, base) IMPLEMENT_RUNTIMECLASS_(cls, base, nullptr)

// The class needs a default constructor, and whoever calls CreateObject owns the new object.
#define IMPLEMENT_DYNCREATE(cls, base)                                                             \
    CObject* cls::CreateObject() {                                                                 \
        return new cls;                                                                            \
    }                                                                                              \
    IMPLEMENT_RUNTIMECLASS_(cls, base, cls::CreateObject)

/*
 * Connects numbered messages to typed member functions. The macros build one static table per
 * class, and each entry pairs a message with a thunk generated for one handler. Once an entry is
 * chosen, its thunk casts the target to the handler's class, unpacks wParam and lParam into the
 * handler's arguments and turns the outcome into an LRESULT. Tables are chained from derived class
 * to base, so a class lists just the handlers it adds or replaces.
 */
#pragma once
// Static message tables. Each class with handlers declares DECLARE_MESSAGE_MAP() and defines
// its table with BEGIN_MESSAGE_MAP(cls, base) ... END_MESSAGE_MAP(); lookup goes through the
// class's own table first, then its base's. Each entry is made by a typed helper, so a handler
// with the wrong signature does not compile.
#include <iterator>
#include <type_traits>

#include "platform/core/Object.h"
#include "platform/window/Messages.h"

class CCmdTarget;
class CWnd;
class CDC;
class CView;
class CMenu;

using MsgThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The macros fill the fields by position, so their order here must match the braces in each ON_
// macro. An entry for a single id has that id at both ends of the range.
struct MsgMapEntry {
    UINT message; // window message; WM_COMMAND and WM_NOTIFY also match code and id
    UINT code;    // notification code
    UINT idFirst; // control or command id range
    UINT idLast;
    MsgThunk thunk;
};

struct MessageMap {
    // A function rather than a pointer to the base's table: each table is a local static of its
    // GetThisMessageMap, so no table depends on the order in which source files are initialised.
    const MessageMap* (*pfnGetBaseMap)();
    const MsgMapEntry* entries;
    // Leaves out the all-zero entry that closes the array.
    int count;
};

// Arguments of WM_NOTIFY handlers: lParam points to this pair.
struct NotifyArgs {
    NMHDR* pNMHDR;
    // The handler answers through this pointer, because the Notify thunk itself returns 0 whatever
    // was written here.
    LRESULT* pResult;
};

namespace msgmap {

// Has no general definition: only the member function form below is defined, so a free function or
// a const member function given as a handler fails to compile.
template <class F> struct ClassOf;
template <class C, class R, class... A> struct ClassOf<R (C::*)(A...)> { using type = C; };
template <auto F> using ClassOf_t = typename ClassOf<decltype(F)>::type;

// The cast is unchecked, so a table must be used only with objects of its own class or one derived
// from it. The class is taken from the member pointer: a handler inherited from a base casts to
// that base.
template <auto F> ClassOf_t<F>* Self(CCmdTarget* t) {
    return static_cast<ClassOf_t<F>*>(t);
}

// These conversions are plain functions because CWnd and CDC are only forward declared here, which
// lets the thunks pass their pointers on without the full types.
CWnd* WndFromParam(WPARAM w);
CDC* DCFromParam(WPARAM w);

template <auto F> LRESULT Void(CCmdTarget* t, WPARAM, LPARAM) {
    // Demands exactly no arguments and a void result. Without it, a handler that returns a value
    // would compile and its result would be lost.
    static_assert(std::is_same_v<decltype(F), void (ClassOf_t<F>::*)()>);
    (Self<F>(t)->*F)();
    return 0;
}
// The low word of wParam is the id, so one handler can serve a range: with ids 100 to 109, command
// 103 arrives as 103 and the handler can subtract 100 for an index.
template <auto F> LRESULT CommandId(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(std::is_same_v<decltype(F), void (ClassOf_t<F>::*)(UINT)>);
    (Self<F>(t)->*F)(static_cast<UINT>(LOWORD(w)));
    return 0;
}
// Differs from the Windows class library: there is no menu object, so the handler gets null
// for the menu; the index of the menu in the bar and FALSE for a system menu are as there.
template <auto F> LRESULT InitMenuPopup(CCmdTarget* t, WPARAM, LPARAM l) {
    (Self<F>(t)->*F)(static_cast<CMenu*>(nullptr), static_cast<UINT>(LOWORD(l)), FALSE);
    return 0;
}
template <auto F> LRESULT Timer(CCmdTarget* t, WPARAM w, LPARAM) {
    (Self<F>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}
// The handler's own result becomes the result of the message, unlike in the thunks that return 0.
template <auto F> LRESULT Create(CCmdTarget* t, WPARAM, LPARAM l) {
    return (Self<F>(t)->*F)(reinterpret_cast<CREATESTRUCT*>(l));
}
// The width is in the low word and the height in the high word: lParam 0x02580320 gives 800 by
// 600.
template <auto F> LRESULT Size(CCmdTarget* t, WPARAM w, LPARAM l) {
    (Self<F>(t)->*F)(static_cast<UINT>(w),
                     static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))),
                     static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))));
    return 0;
}
// A sender must wrap its NMHDR in a NotifyArgs first; a bare NMHDR pointer in lParam would be
// misread here.
template <auto F> LRESULT Notify(CCmdTarget* t, WPARAM, LPARAM l) {
    auto* args = reinterpret_cast<NotifyArgs*>(l);
    (Self<F>(t)->*F)(args->pNMHDR, args->pResult);
    return 0;
}
template <auto F> LRESULT Focus(CCmdTarget* t, WPARAM w, LPARAM) {
    (Self<F>(t)->*F)(WndFromParam(w));
    return 0;
}
// Splits lParam into the repeat count (low word) and the flags (next 16 bits): an lParam of 1
// gives a count of 1 and flags of 0.
template <auto F> LRESULT Key(CCmdTarget* t, WPARAM w, LPARAM l) {
    (Self<F>(t)->*F)(static_cast<UINT>(w), static_cast<UINT>(l & 0xFFFF),
                     static_cast<UINT>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF));
    return 0;
}
// The casts to short keep the sign, since a point may lie left of or above the origin: a low word
// of 0xFFFB is x = -5, not 65531.
template <auto F> LRESULT Mouse(CCmdTarget* t, WPARAM w, LPARAM l) {
    const auto ul = static_cast<std::uintptr_t>(l);
    (Self<F>(t)->*F)(static_cast<UINT>(w),
                     CPoint(static_cast<short>(LOWORD(ul)), static_cast<short>(HIWORD(ul))));
    return 0;
}
// The low word of lParam is the hit-test code and the high word the mouse message that led to the
// request. The handler's result is passed back.
template <auto F> LRESULT SetCursor(CCmdTarget* t, WPARAM w, LPARAM l) {
    const auto ul = static_cast<std::uintptr_t>(l);
    return (Self<F>(t)->*F)(WndFromParam(w), LOWORD(ul), HIWORD(ul));
}
// The point is unpacked with its sign, as in Mouse, but here the handler's answer is the result of
// the message.
template <auto F> LRESULT HitTest(CCmdTarget* t, WPARAM, LPARAM l) {
    const auto ul = static_cast<std::uintptr_t>(l);
    return static_cast<LRESULT>(
        (Self<F>(t)->*F)(CPoint(static_cast<short>(LOWORD(ul)), static_cast<short>(HIWORD(ul)))));
}
template <auto F> LRESULT Result(CCmdTarget* t, WPARAM, LPARAM) {
    return static_cast<LRESULT>((Self<F>(t)->*F)());
}
template <auto F> LRESULT EraseBkgnd(CCmdTarget* t, WPARAM w, LPARAM) {
    return (Self<F>(t)->*F)(DCFromParam(w));
}
// The handler returns a pointer or handle, which travels back inside the LRESULT; null becomes 0.
// lParam holds the control type, one of the CTLCOLOR_ values.
template <auto F> LRESULT CtlColorReflect(CCmdTarget* t, WPARAM w, LPARAM l) {
    return reinterpret_cast<LRESULT>((Self<F>(t)->*F)(DCFromParam(w), static_cast<UINT>(l)));
}

} // namespace msgmap

// Ends in a private section, so members declared after it are private unless another access label
// follows. The static function is protected because a derived class's table takes its address.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;                                              \
                                                                                                   \
private:

// Opens a function body and an array that END_MESSAGE_MAP closes, so only entry macros may stand
// between the two. ThisClass serves the ON_WM_ macros, which name their handler themselves; a
// table without them leaves it unused. Since the entries are inside a member function, handlers
// may be private.
#define BEGIN_MESSAGE_MAP(cls, base)                                                               \
    const MessageMap* cls::GetMessageMap() const {                                                 \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* cls::GetThisMessageMap() {                                                   \
        using ThisClass [[maybe_unused]] = cls;                                                    \
        using TheBaseClass = base;                                                                 \
        static const MsgMapEntry entries[] = {

// The closing zero entry keeps the array from being empty when a class lists no handlers. It is
// not counted: three handlers make an array of four and a count of 3.
#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries,                      \
                                   static_cast<int>(std::size(entries)) - 1};                      \
    return &map;                                                                                   \
    }

// The handler is written in full, as &Class::Method. The code is BN_CLICKED, which is 0, so a menu
// command and a button with the same id reach the same handler.
#define ON_COMMAND(id, fn)                                                                         \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id), &msgmap::Void<fn>},
// Both ends of the range are included, and the handler is not told which id was chosen.
#define ON_COMMAND_RANGE_VOID(id1, id2, fn)                                                        \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id1), static_cast<UINT>(id2), &msgmap::Void<fn>},
// The handler gets the command's id.
#define ON_COMMAND_RANGE(id1, id2, fn)                                                             \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id1), static_cast<UINT>(id2),                       \
     &msgmap::CommandId<fn>},
#define ON_CONTROL(code, id, fn)                                                                   \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),            \
     &msgmap::Void<fn>},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// The message is 0xBC00 + 0x0111 = 0xBD11, so a control's own handler cannot be confused with its
// parent's ON_CONTROL entry. The id is left 0 because the control receives its own notification.
#define ON_CONTROL_REFLECT(code, fn)                                                               \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, &msgmap::Void<fn>},
#define ON_NOTIFY(code, id, fn)                                                                    \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),             \
     &msgmap::Notify<fn>},
#define ON_NOTIFY_REFLECT(code, fn)                                                                \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, &msgmap::Notify<fn>},
// From here on the handler's name is fixed by the macro, and a class that lists the entry must
// have or inherit a member of that name and a fitting signature. Code and ids stay 0, as these
// messages are told apart by number alone.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, &msgmap::Create<&ThisClass::OnCreate>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &msgmap::Void<&ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &msgmap::Void<&ThisClass::OnClose>},
#define ON_WM_INITMENUPOPUP()                                                                      \
    {WM_INITMENUPOPUP, 0, 0, 0, &msgmap::InitMenuPopup<&ThisClass::OnInitMenuPopup>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &msgmap::Timer<&ThisClass::OnTimer>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &msgmap::Size<&ThisClass::OnSize>},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, &msgmap::Focus<&ThisClass::OnSetFocus>},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, &msgmap::Focus<&ThisClass::OnKillFocus>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, &msgmap::Key<&ThisClass::OnKeyDown>},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, &msgmap::Key<&ThisClass::OnChar>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &msgmap::Mouse<&ThisClass::OnLButtonUp>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, &msgmap::Mouse<&ThisClass::OnLButtonDown>},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, &msgmap::SetCursor<&ThisClass::OnSetCursor>},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, &msgmap::HitTest<&ThisClass::OnNcHitTest>},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, &msgmap::Result<&ThisClass::OnGetDlgCode>},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, &msgmap::EraseBkgnd<&ThisClass::OnEraseBkgnd>},
// Expects a member called CtlColor, without the On prefix of the other handlers.
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, &msgmap::CtlColorReflect<&ThisClass::CtlColor>},

#pragma once
// The dialog templates of the program, defined one per file beside this header.
#include "platform/core/Resources.h"

extern const DialogTemplate kTcpPageTemplate;
extern const DialogTemplate kUdpPageTemplate;
extern const DialogTemplate kAboutBoxTemplate;
extern const DialogTemplate kMessageNameTemplate;
extern const DialogTemplate kManageMessagesTemplate;
extern const DialogTemplate kMessageEditTemplate;
extern const DialogTemplate kListenAddressTemplate;

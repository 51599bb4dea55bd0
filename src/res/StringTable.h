/*
 * Declares the string table and its length for the start-up registration.
 */
#pragma once
#include "platform/core/Resources.h"

extern const StringResource kStringTable[];
extern const int kStringTableSize;

#pragma once
// The project's public addresses, named once: its home page (as the README gives it) and the
// mailbox of its authors. The About box shows them and its links open them.
#define TARVEX_HOME_PAGE "https://tarvex.invalid/"
#define TARVEX_HOME_PAGE_SHOWN "tarvex.invalid"
#define TARVEX_CONTACT "authors@tarvex.invalid"

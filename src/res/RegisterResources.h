#pragma once
// Makes the program's resources known to the window layer; call once at start-up (the
// application and the test fixture do).
void RegisterTarvexResources();

// The program: one application object, started by the platform's entry.
#include "app/TarvexApp.h"
#include "res/RegisterResources.h"

CTarvexApp theApp;

int main(int argc, char** argv) {
    RegisterTarvexResources();
    return AfxWinMain(argc, argv);
}

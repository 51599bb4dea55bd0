#include "res/IconTable.h"

#include <iterator>

#include "res/resource.h"

// The program icon (icons/tarvex.svg at 32 by 32 pixels, 16 colours) as XPM rows.
namespace {
const char* const kMainIconRows[] = {
    "32 32 16 1 ",
    "  c #13993CD95884",
    ". c #27E1460858E3",
    "X c #18444E107308",
    "o c #21434BB964D8",
    "O c #49555AA355F3",
    "+ c #C4369E63450A",
    "@ c #1E835E8B8A99",
    "# c #1F5160188CA5",
    "$ c #1FD5618D8EBB",
    "% c #720B7D4C84F2",
    "& c #EA81F36DF95E",
    "* c #CE20D4F1D977",
    "= c #A368A830AB57",
    "- c None",
    "; c #119A38E1535E",
    ": c #833568312B04",
    "----;;;;;;;;;;;;;;;;;;;;;;;;----",
    "---;  ooooo oXX oooo XXoooo  ---",
    "-- oX@@@@@@@@@@@X@@@@@@@@@@@Xo;-",
    "-;o@@@@@@$@$@@@@@@@@@@@@@@@@@X -",
    "- X@@@@@$$$$$$$$@@@@@@@@$$$$@@X;",
    "; @@@@@XXXX@XXXX@XXXX@XXXXX$@@X ",
    ";X@@@.%%%%%%%%%%%%%%%%%%%%OX$$X ",
    ";X@@X%&&&&&&&&&&&&&&&&&&&&*o@$X ",
    ";o@@X%&&&&&&&&&&&&&&&&&&&&*.##X ",
    ";o@@X%&&&&&&&&&&&&&&&&&*&&*.##X ",
    ";X@@X%********************=.@@@ ",
    "; @@@X.o...o.o.......O. ...@@@X ",
    ";o@@@@@@@@X###XXXX$$X$X. @@@@@X ",
    ";o@@@@@#@..... ......O.::.@@@@X ",
    "; @@@@@#X:++++++++++++++++.@@@@ ",
    ";o@@@@@#@X%O%%:%%%%:%:%+++:o@@o ",
    ";o@@@@$@@O+++%++++++++%+++OXX$X ",
    ";o@@#@@$X.:::::::::O:::++:X#$$X ",
    ";o@@@##$$XXXX@X@XXXXXXoO:X##$$X ",
    "; @#@###$$##@@##$$$$$XX XX#@$$X ",
    ";o@@$@XXX@XXX@XXXXXXXXXXX#X@$$X ",
    ";X@@#.%%%%%%%%%%%%%%%%%%%%Oo$$X ",
    "; @@X%&&&&&&&&&&&&&&&&&&&&*.#$X ",
    ";o@@X%&&&&&&&&&&&&&&&&&&&&*o#$X ",
    ";X@@X%&&&&&&&&&&&&&&&&&&&&*.$#X ",
    ";o@@@O********************=o$$X ",
    "; @@@o..o.oo........o.ooo..X$$X ",
    "; @@@$$$@@#@$#$$$$###$@@$$$$#$@;",
    "- X$$@$@@@@@@@@@$###@@@@@@@@#@o;",
    "-; X@@$@@@@@@@@@$###@@@@@@@@@o -",
    "--; ooX@ @@oX@X@XoX@XXXXX@XXo;--",
    "---;;                       ;---",
};
// The icon theme's images of it, in their own sizes.
#include "IconImages.inc"
} // namespace

const IconResource kMainIcon = {IDR_MAINFRAME, kMainIconRows, kIconImages,
                                static_cast<int>(std::size(kIconImages))};

// The main window's icon as the desktop gets it (RunOnDesktop.sh): a task bar or a window
// switcher picks the image of the size it draws, so the icon comes in every size the program's
// icon theme has (the images in src/res/icons), besides the 32 by 32 of its resource.
#include <QDir>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "AppFixture.h"
#include "Desktop.h"

namespace {

using WindowIconOnDesktopTest = AppTest;

std::vector<QSize> ThemeSizes() {
    std::vector<QSize> sizes;
    const QDir icons(TARVEX_ICON_DIR);
    for (const QString& name : icons.entryList({"*.png"}, QDir::Files))
        sizes.push_back(QImage(icons.filePath(name)).size());
    return sizes;
}

TEST_F(WindowIconOnDesktopTest, TheWindowIconComesInEverySizeOfTheIconTheme) {
    if (!OnX11())
        GTEST_SKIP() << "needs an X server with a window manager (run through RunOnDesktop.sh)";
    const std::vector<QSize> theme = ThemeSizes();
    ASSERT_FALSE(theme.empty()) << "no images in " << TARVEX_ICON_DIR;
    Start();
    ASSERT_TRUE(PumpUntil([this] { return Framed(Frame()->m_hWnd); }, 10000));
    const std::vector<QSize> given = IconSizes(Frame()->m_hWnd);
    std::vector<QSize> wanted = theme;
    wanted.push_back(QSize(32, 32));
    for (const QSize& size : wanted)
        EXPECT_NE(std::find(given.begin(), given.end(), size), given.end())
            << "no " << size.width() << "x" << size.height() << " image among " << given.size();
    CloseAndEnd();
}

} // namespace

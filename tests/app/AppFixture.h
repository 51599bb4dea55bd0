#pragma once
// The whole program in a test: the application object started as the entry starts it, in a
// private working directory with an empty profile, and closed as the user closes it.
#include <memory>
#include <string>

#include "UiFixture.h"
#include "app/MainFrame.h"
#include "app/TarvexApp.h"
#include "app/TarvexView.h"

class AppTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; the test fails when it does not start.
    void Start();
    // Closes the main window as the desktop's close button does, and ends the program.
    void CloseAndEnd();

    CMainFrame* Frame() const;
    CTarvexView* View() const;
    std::string ConfigFile() const { return ReadWholeFile(m_work.File("config.ini")); }
    void WriteConfig(const std::string& content) {
        WriteWholeFile(m_work.File("config.ini"), content);
    }
    void WriteProfile(const char* entry, int value);
    int ReadProfile(const char* entry, int fallback = -12345);
    // An entry of another section of the profile.
    int ReadProfileIn(const char* section, const char* entry, int fallback);

    // Opens a menu of the menu bar with Alt and its letter, and chooses an item by its
    // mnemonic, as a user does.
    void ChooseFromMenu(int menuKey, const char* menuLetter, int itemKey, const char* itemLetter);
    bool IsChecked(UINT id) { return Frame()->GetMenuState(id) == MF_CHECKED; }

    std::unique_ptr<CTarvexApp> m_app;
};

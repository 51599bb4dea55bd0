#pragma once
// The whole program with its saved messages: the messages file written before a start, the
// Messages menu read and opened as a user opens it, and the boxes it opens driven step by step.
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"

class QMenu;
class QWidget;

class MessagesTest : public AppTest {
protected:
    void WriteMessages(const std::string& lines);
    std::string MessagesFile();

    QMenu* MessagesMenu();
    // The texts of the menu's items between Save send box as... and Manage messages..., and
    // whether each is enabled.
    std::vector<std::pair<QString, bool>> Items();

    // Opens the Messages menu with Alt+M, as a user does, then closes it with Escape.
    void OpenAndCloseMessagesMenu();
    // The offscreen platform gives the main window no activation back when a menu or a box
    // closes, as a desktop does.
    // A menu closed with Escape leaves the menu bar taking the keys, its title marked, until a
    // second Escape.
    void Reactivate();

    // A step of a box's drive: it gets the box on top (the dialog of its window).
    using Step = std::function<void(CWnd* box)>;
    // Chooses an item of the Messages menu by its mnemonic; each step runs on the box on top
    // while one is open, one step at each new look at it, once the box is active; returns once
    // every step ran and no box is left open.
    void DriveFromMessagesMenu(const char* letter, int key, std::vector<Step> steps);

    static void Type(QWidget* box, const QString& text);
};

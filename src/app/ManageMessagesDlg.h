#pragma once
// CManageMessagesDlg: the saved messages in a list to be managed (IDD_MANAGE_MESSAGES). The
// search box narrows the list as one types to the messages whose name or text holds what it
// holds (ASCII letters in either case); Rename..., Edit..., Delete, Move up and Move down act
// on the message selected (a double click is Edit...), Import... adds the messages of a file
// chosen, and Export... writes all of them to a file chosen. Each change is written to the
// messages file at once, through the list's safe save; a change that cannot be written is taken
// back and said. Names are refused as Save send box as... refuses them.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/MessageList.h"
#include "platform/controls/ListBox.h"
#include "platform/dialogs/Dialog.h"

class CManageMessagesDlg : public CDialog {
public:
    // changed is called after each change that was written, to show it elsewhere.
    CManageMessagesDlg(CMessageList& messages, std::string path, std::function<void()> changed,
                       CWnd* pParent = nullptr);

    // The suggested name of an exported or imported file.
    static constexpr const char* kSuggestedFileName = "tarvex-messages.jsonl";

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Enter closes the box as Close does: every change is kept already.
    void OnOK() override;

    void OnSearchChange();
    void OnSelChange();
    void OnRename();
    void OnEdit();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnImport();
    void OnExport();

private:
    // Fills the list with the messages the search shows, selecting the message of that index
    // when it is shown (else the first shown), and sets the buttons and the count.
    void ShowMessages(std::size_t select);
    void EnableButtons();
    // The index in the messages of the one selected, or npos.
    std::size_t Selected() const;
    // The place in the list of the one selected, or -1.
    int SelectedRow() const;
    // Moves the selected message to the place of the one shown before (-1) or after (+1) it.
    void MoveBy(int step);
    // Writes the messages; when that fails, puts them back as they were before the change and
    // says why. True when written.
    bool Commit(const CMessageList& before);

    CMessageList& m_messages;
    std::string m_path;
    std::function<void()> m_changed;
    CListBox m_list;
    // The indexes of the messages shown, in the list's order.
    std::vector<std::size_t> m_shown;

    DECLARE_MESSAGE_MAP()
};

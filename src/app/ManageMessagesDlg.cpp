/*
 * Shows a searched part of the message list and changes the list behind it. m_shown ties the two
 * together: row r of the list box stands for message m_shown[r], so ShowMessages must run after a
 * change to the messages, or the rows point at the wrong ones. The handlers that change something
 * share one path: turn the selection into an index, copy the list, change it, let Commit write it
 * or put the copy back, and refill the rows. Export only writes a file and leaves both the list
 * and m_shown alone.
 */
#include "app/ManageMessagesDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "app/MessageEditDlg.h"
#include "app/MessageNameDlg.h"
#include "platform/desktop/FileDialog.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/window/MessageMap.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CManageMessagesDlg, CDialog)
ON_CONTROL(EN_CHANGE, IDC_MESSAGES_SEARCH, &CManageMessagesDlg::OnSearchChange)
ON_LBN_SELCHANGE(IDC_MESSAGES_LIST, &CManageMessagesDlg::OnSelChange)
ON_LBN_DBLCLK(IDC_MESSAGES_LIST, &CManageMessagesDlg::OnEdit)
ON_BN_CLICKED(IDC_MESSAGES_RENAME, &CManageMessagesDlg::OnRename)
ON_BN_CLICKED(IDC_MESSAGES_EDIT, &CManageMessagesDlg::OnEdit)
ON_BN_CLICKED(IDC_MESSAGES_DELETE, &CManageMessagesDlg::OnDelete)
ON_BN_CLICKED(IDC_MESSAGES_UP, &CManageMessagesDlg::OnMoveUp)
ON_BN_CLICKED(IDC_MESSAGES_DOWN, &CManageMessagesDlg::OnMoveDown)
ON_BN_CLICKED(IDC_MESSAGES_IMPORT, &CManageMessagesDlg::OnImport)
ON_BN_CLICKED(IDC_MESSAGES_EXPORT, &CManageMessagesDlg::OnExport)
END_MESSAGE_MAP()

namespace {

// The names an import passed by, or the lines it left out, as a message lists them: the first
// few, one a line, and how many more.
std::string Listed(const std::vector<std::string>& lines) {
    // Ten lines give the first eight and then "and 2 more".
    constexpr std::size_t kListed = 8;
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < kListed; ++i)
        text += "\n    " + lines[i];
    if (lines.size() > kListed)
        text += "\n    and " + std::to_string(lines.size() - kListed) + " more";
    return text;
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Loads a messages file, keeping each line the load leaves out ("FILE:LINE: left out: WHY")
// to be shown; they go to standard error too, as the program's own file's do.
bool LoadReporting(CMessageList& list, const std::string& path, std::string& error,
                   std::vector<std::string>& leftOut) {
    // A missing file is an empty list to the load; to an import it is a mistake.
    if (::access(path.c_str(), F_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    char* report = nullptr;
    std::size_t size = 0;
    // The buffer and its size are only dependable once the stream is flushed or closed, so fclose
    // comes before the text is read. The buffer then belongs to this function, which frees it.
    std::FILE* stream = open_memstream(&report, &size);
    // Without a memory stream the report goes straight to standard error, and leftOut stays empty
    // although lines may have been left out.
    const bool loaded = list.Load(path, error, stream != nullptr ? stream : stderr);
    if (stream == nullptr)
        return loaded;
    std::fclose(stream);
    const std::string text(report, size);
    std::free(report);
    std::fputs(text.c_str(), stderr);
    // "a\nb\n" gives "a" and "b" and no empty third line, as start is then the size. A last line
    // without a line break has end at npos; substr cuts the overlong count to what is there.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        leftOut.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return loaded;
}

} // namespace

// The list is held by reference and changed in place, so it must outlive the box.
CManageMessagesDlg::CManageMessagesDlg(CMessageList& messages, std::string path,
                                       std::function<void()> changed, CWnd* pParent)
    : CDialog(IDD_MANAGE_MESSAGES, pParent), m_messages(messages), m_path(std::move(path)),
      m_changed(std::move(changed)) {}

void CManageMessagesDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MESSAGES_LIST, m_list);
}

BOOL CManageMessagesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* search = GetDlgItem(IDC_MESSAGES_SEARCH))
        search->SendMessage(EM_LIMITTEXT, kMessageLongestName);
    // Needs m_list attached to its control, hence after the base class's OnInitDialog, which runs
    // the exchange.
    ShowMessages(0);
    return TRUE; // the search box, the first stop, has the focus
}

void CManageMessagesDlg::OnOK() {
    EndDialog(IDOK);
}

// select is an index in the messages, not a row. With m_shown {2, 5, 7}, select 5 gives row 1; an
// index the search hides, or npos, gives row 0, and an empty result selects nothing (-1).
void CManageMessagesDlg::ShowMessages(std::size_t select) {
    CString part;
    if (CWnd* search = GetDlgItem(IDC_MESSAGES_SEARCH))
        search->GetWindowText(part);
    m_shown = m_messages.Search(part.Str());
    m_list.ResetContent();
    int row = m_shown.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        m_list.AddString(m_messages.Messages()[m_shown[i]].name.c_str());
        if (m_shown[i] == select)
            row = static_cast<int>(i);
    }
    m_list.SetCurSel(row);
    CString count;
    if (m_shown.size() == m_messages.Count())
        count.Format("%zu saved %s", m_messages.Count(),
                     m_messages.Count() == 1 ? "message" : "messages");
    else
        count.Format("%zu of the %zu saved messages hold the search", m_shown.size(),
                     m_messages.Count());
    SetDlgItemText(IDC_MESSAGES_SHOWN, count);
    // Called by hand and after SetCurSel: a selection set by the program sends no LBN_SELCHANGE,
    // and the buttons depend on the row just chosen.
    EnableButtons();
}

void CManageMessagesDlg::EnableButtons() {
    const int row = SelectedRow();
    const int shown = static_cast<int>(m_shown.size());
    // Up and Down go by the row shown, so the first row has no Up even when hidden messages stand
    // before it. Export goes by the whole list and stays enabled when the search finds nothing.
    const struct {
        int id;
        bool enabled;
    } buttons[] = {
        {IDC_MESSAGES_RENAME, row >= 0},
        {IDC_MESSAGES_EDIT, row >= 0},
        {IDC_MESSAGES_DELETE, row >= 0},
        {IDC_MESSAGES_UP, row > 0},
        {IDC_MESSAGES_DOWN, row >= 0 && row + 1 < shown},
        {IDC_MESSAGES_EXPORT, m_messages.Count() > 0},
    };
    for (const auto& b : buttons)
        if (CWnd* button = GetDlgItem(b.id))
            button->EnableWindow(b.enabled ? TRUE : FALSE);
}

int CManageMessagesDlg::SelectedRow() const {
    // Before the list is attached there is no window to ask. The row is also held against m_shown,
    // which the callers index with it.
    const int row = m_list.m_hWnd != nullptr ? m_list.GetCurSel() : LB_ERR;
    return row >= 0 && row < static_cast<int>(m_shown.size()) ? row : -1;
}

std::size_t CManageMessagesDlg::Selected() const {
    const int row = SelectedRow();
    return row < 0 ? CMessageList::npos : m_shown[static_cast<std::size_t>(row)];
}

// before must be a copy taken ahead of the change. After a false return the messages are the old
// ones again, so indexes found before the change are valid; m_changed is not called.
bool CManageMessagesDlg::Commit(const CMessageList& before) {
    std::string error;
    if (m_messages.Save(m_path, error)) {
        if (m_changed)
            m_changed();
        return true;
    }
    m_messages = before;
    const std::string message = "The messages are not saved: " + error + ".";
    AfxMessageBox(message.c_str());
    return false;
}

void CManageMessagesDlg::OnSearchChange() {
    // Selected() is worked out before ShowMessages replaces m_shown, so it still reads the old
    // rows, and the message stays selected as long as the search shows it.
    ShowMessages(Selected());
}

void CManageMessagesDlg::OnSelChange() {
    EnableButtons();
}

void CManageMessagesDlg::OnRename() {
    const std::size_t index = Selected();
    if (index == CMessageList::npos)
        return;
    CMessageNameDlg dialog(
        [&](const std::string& name) {
            // The name is tried on a copy, so a refused one never reaches the list.
            SavedMessage renamed = m_messages.Messages()[index];
            renamed.name = name;
            return m_messages.Refusal(renamed, index);
        },
        this);
    dialog.m_name = m_messages.Messages()[index].name.c_str();
    dialog.m_caption = "Rename message";
    if (dialog.DoModal() != IDOK)
        return;
    const CMessageList before = m_messages;
    const std::string why = m_messages.Rename(index, dialog.m_name.Str());
    if (!why.empty()) {
        AfxMessageBox(why.c_str());
        return;
    }
    Commit(before);
    // Runs whether or not the save worked, as the message keeps its index either way. If the new
    // name no longer fits the search, the first one shown is selected.
    ShowMessages(index);
}

void CManageMessagesDlg::OnEdit() {
    const std::size_t index = Selected();
    if (index == CMessageList::npos)
        return;
    CMessageEditDlg dialog(
        m_messages.Messages()[index],
        [&](const SavedMessage& message) { return m_messages.Refusal(message, index); }, this);
    // An edit that changes nothing ends here, without writing the file.
    if (dialog.DoModal() != IDOK || dialog.Message() == m_messages.Messages()[index])
        return;
    const CMessageList before = m_messages;
    const std::string why = m_messages.Replace(index, dialog.Message());
    if (!why.empty()) {
        AfxMessageBox(why.c_str());
        return;
    }
    Commit(before);
    ShowMessages(index);
}

void CManageMessagesDlg::OnDelete() {
    const std::size_t index = Selected();
    if (index == CMessageList::npos)
        return;
    const std::string question =
        "Delete the message \"" + m_messages.Messages()[index].name + "\"?";
    if (AfxMessageBox(question.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const CMessageList before = m_messages;
    // Taken before the removal; m_shown too describes the old list until ShowMessages runs, and
    // the choice below relies on that.
    const int row = SelectedRow();
    m_messages.Remove(index);
    if (!Commit(before)) {
        ShowMessages(index);
        return;
    }
    // The one shown after it takes its place; after the last, the one before.
    const std::size_t next = static_cast<std::size_t>(row) + 1;
    // With m_shown {1, 4, 6}, deleting row 1 (message 4) picks message 6, which is now 5, as all
    // behind the removed one move up by one. Deleting row 2 (message 6) picks 4, which stands
    // before it and keeps its index. When it was the only one shown, npos leaves the choice to
    // ShowMessages.
    std::size_t select = CMessageList::npos;
    if (next < m_shown.size())
        select = m_shown[next] - 1;
    else if (row > 0)
        select = m_shown[static_cast<std::size_t>(row) - 1];
    ShowMessages(select);
}

void CManageMessagesDlg::MoveBy(int step) {
    const int row = SelectedRow();
    const int to = row + step;
    // The test of row is needed beside that of to: with nothing selected, -1 + 1 would give the
    // valid-looking row 0.
    if (row < 0 || to < 0 || to >= static_cast<int>(m_shown.size()))
        return;
    // The target is the neighbour's index in the whole list. With m_shown {0, 3, 8}, moving row 1
    // down moves message 3 to 8, past the hidden ones between, not just to 4.
    const std::size_t place = m_shown[static_cast<std::size_t>(to)];
    const CMessageList before = m_messages;
    m_messages.Move(m_shown[static_cast<std::size_t>(row)], place);
    ShowMessages(Commit(before) ? place : m_shown[static_cast<std::size_t>(row)]);
}

void CManageMessagesDlg::OnMoveUp() {
    MoveBy(-1);
}

void CManageMessagesDlg::OnMoveDown() {
    MoveBy(1);
}

void CManageMessagesDlg::OnImport() {
    CString path = kSuggestedFileName;
    if (!AfxPromptFileName(path, TRUE))
        return;
    // Read into a list of its own, so a file that fails to load leaves the messages untouched.
    CMessageList imported;
    std::string error;
    std::vector<std::string> leftOut;
    if (!LoadReporting(imported, path.Str(), error, leftOut)) {
        const std::string message = "Cannot read " + path.Str() + ": " + error + ".";
        AfxMessageBox(message.c_str());
        return;
    }
    const CMessageList before = m_messages;
    const std::vector<std::string> passedBy = m_messages.Merge(imported);
    // A file of 5 messages with 2 names passed by adds 3. With none added there is nothing to
    // write, and Commit is not called.
    const std::size_t added = imported.Count() - passedBy.size();
    if (added > 0 && !Commit(before)) {
        ShowMessages(Selected());
        return;
    }
    std::string message =
        "Imported " + Count(added, "message", "messages") + " from " + path.Str() + ".";
    if (!passedBy.empty())
        message += "\n" + Count(passedBy.size(), "was", "were") +
                   " skipped: a message of the same name is kept already, and stays as it is:" +
                   Listed(passedBy);
    if (!leftOut.empty())
        message += "\n" + Count(leftOut.size(), "line", "lines") +
                   " of the file could not be read:" + Listed(leftOut);
    // Counts on Merge adding at the end: with 10 messages before, index 10 is the first new one.
    // If the search hides it, the first one shown is selected.
    ShowMessages(added > 0 ? before.Count() : Selected());
    AfxMessageBox(message.c_str(),
                  passedBy.empty() && leftOut.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void CManageMessagesDlg::OnExport() {
    CString path = kSuggestedFileName;
    if (!AfxPromptFileName(path, FALSE))
        return;
    std::string error;
    // Saves directly, not through Commit: the program's own file at m_path is not written and
    // m_changed is not called.
    if (!m_messages.Save(path.Str(), error)) {
        const std::string message = "The messages are not exported: " + error + ".";
        AfxMessageBox(message.c_str());
    }
}

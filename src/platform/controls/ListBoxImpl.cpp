// The list box control: a column of strings over Qt's list view, one selected at a time.
#include "platform/controls/ControlMakers.h"

#include <QListWidget>
#include <algorithm>

#include "platform/controls/ListBox.h"
#include "platform/gdi/QtText.h"
#include "platform/window/Styles.h"

namespace {

class CListBoxImpl : public CControlImpl {
public:
    CListBoxImpl(DWORD style, QWidget* parent)
        : m_list(new QListWidget(parent)), m_notify((style & LBS_NOTIFY) != 0) {
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setUniformItemSizes(true);
        m_list->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        m_list->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        m_list->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A click moves the current item before it selects it: the selection is told once both
        // are done.
        QObject::connect(m_list, &QListWidget::currentRowChanged, m_list,
                         [this] { SelectionMoved(); });
        QObject::connect(m_list, &QListWidget::itemSelectionChanged, m_list,
                         [this] { SelectionMoved(); });
        QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_list,
                         [this] { Notify(LBN_DBLCLK); });
    }

    QWidget* Widget() const override { return m_list; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        const int index = static_cast<int>(wParam);
        switch (message) {
        case LB_ADDSTRING:
            result = Insert(Count(), reinterpret_cast<LPCTSTR>(lParam));
            return true;
        case LB_INSERTSTRING:
            result = Insert(index == -1 ? Count() : index, reinterpret_cast<LPCTSTR>(lParam));
            return true;
        case LB_DELETESTRING:
            result = Delete(index);
            return true;
        case LB_RESETCONTENT:
            Quietly([this] { m_list->clear(); });
            result = 0;
            return true;
        case LB_GETCOUNT:
            result = Count();
            return true;
        case LB_SETCURSEL:
            result = SetCurSel(index);
            return true;
        case LB_GETCURSEL:
            result = CurSel();
            return true;
        case LB_GETTOPINDEX:
            result = Count() == 0 ? 0 : std::max(0, m_list->indexAt(QPoint(1, 1)).row());
            return true;
        case LB_GETTEXTLEN:
            result = Has(index) ? m_list->item(index)->text().toUtf8().size() : LB_ERR;
            return true;
        case LB_GETTEXT:
            // The buffer is taken to be large enough, as LB_GETTEXTLEN measured it.
            result = Has(index) ? CopyTextOut(m_list->item(index)->text(),
                                              static_cast<WPARAM>(-1) >> 1, lParam)
                                : LB_ERR;
            return true;
        case LB_GETITEMDATA:
            result = Has(index) ? m_list->item(index)->data(Qt::UserRole).toLongLong() : LB_ERR;
            return true;
        case LB_SETITEMDATA:
            if (!Has(index)) {
                result = LB_ERR;
                return true;
            }
            m_list->item(index)->setData(Qt::UserRole, static_cast<qlonglong>(lParam));
            result = 0;
            return true;
        default:
            return false;
        }
    }

    // The arrows and letters move the selection; Tab, Enter and Escape stay the dialog's.
    UINT DlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

private:
    int Count() const { return m_list->count(); }
    bool Has(int index) const { return index >= 0 && index < Count(); }

    // The selection the user sees: the current item when it is selected.
    int CurSel() const {
        const int row = m_list->currentRow();
        return Has(row) && m_list->item(row)->isSelected() ? row : LB_ERR;
    }

    int Insert(int index, LPCTSTR text) {
        if (index < 0 || index > Count())
            return LB_ERR;
        Quietly([&] { m_list->insertItem(index, ToQ(text)); });
        return index;
    }

    int Delete(int index) {
        if (!Has(index))
            return LB_ERR;
        Quietly([&] { delete m_list->takeItem(index); });
        return Count();
    }

    int SetCurSel(int index) {
        if (index == -1) {
            Quietly([this] {
                m_list->clearSelection();
                m_list->setCurrentRow(-1);
            });
            return LB_ERR;
        }
        if (!Has(index))
            return LB_ERR;
        Quietly([&] { m_list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect); });
        m_list->scrollToItem(m_list->item(index));
        return index;
    }

    // What the program does to the list is not told to the parent.
    template <class F> void Quietly(F change) {
        const bool was = m_bProgramChanges;
        m_bProgramChanges = true;
        change();
        m_bProgramChanges = was;
        m_told = CurSel();
    }

    // A click clears the old selection before it makes the new one: only a selected item is told.
    void SelectionMoved() {
        if (m_bProgramChanges || CurSel() == LB_ERR || CurSel() == m_told)
            return;
        m_told = CurSel();
        Notify(LBN_SELCHANGE);
    }

    void Notify(UINT code) const {
        if (m_notify && !m_bProgramChanges)
            NotifyParent(code);
    }

    QListWidget* m_list;
    bool m_notify;
    bool m_bProgramChanges = false;
    // The selection last told or set.
    int m_told = LB_ERR;
};

} // namespace

std::unique_ptr<CControlImpl> CreateListBoxImpl(DWORD style, QWidget* parent) {
    return std::make_unique<CListBoxImpl>(style, parent);
}

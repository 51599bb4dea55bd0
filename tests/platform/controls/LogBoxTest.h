#pragma once
// The log box of a test dialog (IDC_T_LOG), shown in a host window and subclassed as an edit,
// for the tests of the edit control and of the log view.
#include <QAbstractScrollArea>

#include "TestDialog.h"
#include "UiFixture.h"

template <class TDialog> class LogBoxTest : public UiTest {
protected:
    void SetUp() override {
        RegisterTestDialog();
        ASSERT_TRUE(m_dlg.Create(IDD_TEST, &m_host));
        ShowAndActivate(&m_host);
        ASSERT_TRUE(m_edit.SubclassDlgItem(IDC_T_LOG, &m_dlg));
    }
    void TearDown() override { m_edit.UnsubclassWindow(); }
    QAbstractScrollArea* View() const { return static_cast<QAbstractScrollArea*>(m_edit.m_hWnd); }

    CHostWindow m_host;
    TDialog m_dlg;
    CEdit m_edit;
};

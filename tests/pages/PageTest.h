#pragma once
// What the tests of both pages stand on: the page made as the view makes it (its template,
// shown, enabled, initial update) in a host window on the offscreen platform, its
// controls read and driven by id, and a resolver that knows "peer.test" as 127.0.0.1 and never
// asks the system's DNS.
#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>
#include <memory>
#include <string>

#include "Pump.h"
#include "UiFixture.h"
#include "WindowSystemInput.h"
#include "res/RegisterResources.h"
#include "res/resource.h"

void InstallPeerTestResolver();
void RemovePeerTestResolver();

template <class TPage, UINT kTemplate> class PageTest : public UiTest {
protected:
    void SetUp() override {
        RegisterTarvexResources();
        InstallPeerTestResolver();
    }
    void TearDown() override {
        if (m_page && m_page->m_hWnd != nullptr)
            m_page->DestroyWindow();
        m_page.reset();
        RemovePeerTestResolver();
    }

    // Makes the page, as the view does, and runs its initial update.
    void OpenPage() {
        m_page = std::make_unique<TPage>();
        ASSERT_TRUE(m_page->Create(kTemplate, &m_host));
        m_page->ModifyStyle(WS_DISABLED, WS_VISIBLE);
        ShowAndActivate(&m_host);
        m_page->OnInitialUpdate();
    }
    // Destroys the page's window: OnDestroy saves the settings.
    void ClosePage() {
        ASSERT_TRUE(m_page && m_page->m_hWnd != nullptr);
        m_page->DestroyWindow();
    }
    TPage& Page() { return *m_page; }

    // Controls, by id. SetText changes a control without any data exchange. A click on Send
    // queues the bytes, which the page counts and shows once the system has taken them: the
    // click waits for that (a peer that keeps up takes them at once), at most kSendWaitMs.
    static constexpr int kSendWaitMs = 1000;
    void Click(int id) {
        ClickControl(m_page.get(), id);
        if (id == IDC_SEND)
            WaitSent(kSendWaitMs);
    }
    // Until nothing of the page's sends is queued.
    bool WaitSent(int timeoutMs = 5000) {
        return PumpUntil([this] { return QueuedOf(*m_page) == 0; }, timeoutMs);
    }
    void SetText(int id, const std::string& text) { m_page->SetDlgItemText(id, text.c_str()); }
    std::string Text(int id) { return WindowText(m_page.get(), id).Str(); }
    bool Enabled(int id) { return m_page->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) { return m_page->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED; }
    // Clicks the check box when it is not already as wanted.
    void SetCheck(int id, bool on) {
        if (Checked(id) != on)
            Click(id);
        EXPECT_EQ(Checked(id), on) << id;
    }
    std::string LogText() { return Text(IDC_LOG); }

    // Keys and text typed into the send box through the window system's queue.
    QWidget* SendBox() { return m_page->GetDlgItem(IDC_SEND_DATA)->m_hWnd; }
    void FocusSendBox() {
        m_page->GetDlgItem(IDC_SEND_DATA)->SetFocus();
        ASSERT_TRUE(PumpUntil([this] { return QApplication::focusWidget() == SendBox(); }));
    }
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QueueKey(SendBox(), qtKey, modifiers);
        PumpPending();
    }
    // Plain ASCII, typed at the caret.
    void Type(const std::string& text) {
        for (char c : text)
            QueueKey(SendBox(), QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
        const std::string before = Text(IDC_SEND_DATA);
        ASSERT_TRUE(PumpUntil([&] { return Text(IDC_SEND_DATA) == before + text; }))
            << Text(IDC_SEND_DATA);
    }
    // What an input method gives the box: a text it composes, then the text it commits.
    void Compose(const QString& preedit) {
        QInputMethodEvent e(preedit, {});
        QApplication::sendEvent(SendBox(), &e);
    }
    void Commit(const QString& text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(SendBox(), &e);
    }

    CHostWindow m_host;
    std::unique_ptr<TPage> m_page;
};

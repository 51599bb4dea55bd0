// Data exchange: what each binding reads and writes, and how a rejected entry stops the
// exchange with a message, the focus on the control and FALSE.
#include "SystemInput.h"
#include "TestDialog.h"
#include "UiFixture.h"
#include "platform/gdi/QtText.h"

namespace {

// Moves values between CTestDialog's fields and its controls in both directions: UpdateData(FALSE)
// writes the fields out, UpdateData(TRUE) reads the controls back and stops at the first entry it
// rejects. Every test gets a fresh dialog on a host window, changes control texts by program, by
// messages or by simulated typing and pasting, and then looks at fields, control texts, focus and
// recorded message boxes. The limit tests run UpdateData(FALSE) first, since that direction gives
// IDC_T_TEXT its limit of 5 bytes.
class DataExchangeTest : public UiTest {
protected:
    void SetUp() override {
        RegisterTestDialog();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // dialog without controls.
        ASSERT_TRUE(m_dlg.Create(IDD_TEST, &m_host));
        ShowAndActivate(&m_host);
    }
    void SetText(int id, const char* text) { m_dlg.GetDlgItem(id)->SetWindowText(text); }
    // Declared before m_dlg so that it is destroyed after it: the dialog is created with this
    // window as its parent.
    CHostWindow m_host;
    CTestDialog m_dlg;
};

struct Rejected {
    int id;
    const char* text;
    const char* message;
};

TEST_F(DataExchangeTest, RejectedEntriesStopTheExchangeAtTheirControl) {
    // 2147483648 is one above the largest int and 4294967296 one above the largest 32-bit
    // unsigned: both are plain digits and fail on range alone. An unsigned entry may carry no
    // sign, not even a plus.
    const Rejected cases[] = {
        {IDC_T_NUMBER, "abc", kDdxParseInt},
        {IDC_T_NUMBER, "12x", kDdxParseInt},
        {IDC_T_NUMBER, "", kDdxParseInt},
        {IDC_T_NUMBER, "2147483648", kDdxParseInt},
        {IDC_T_UNSIGNED, "-1", kDdxParseUInt},
        {IDC_T_UNSIGNED, "+1", kDdxParseUInt},
        {IDC_T_UNSIGNED, "4294967296", kDdxParseUInt},
        {IDC_T_TEXT, "toolong", "Please enter no more than 5 characters."},
        {IDC_T_TEXT, "测试", "Please enter no more than 5 characters."}, // six bytes
    };
    for (const Rejected& c : cases) {
        SCOPED_TRACE(c.text);
        m_boxes.Clear();
        // Puts valid texts back into the controls; otherwise the entry rejected in the previous
        // round would stop this one at the wrong control.
        m_dlg.UpdateData(FALSE);
        SetText(c.id, c.text);
        // The box says 0 while the field says 1, so reading the check box would change the field.
        // It keeps its 1 only if the exchange stopped earlier.
        m_dlg.GetDlgItem(IDC_T_CHECK)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
        m_dlg.m_bCheck = 1;
        EXPECT_FALSE(m_dlg.UpdateData(TRUE));
        ASSERT_EQ(m_boxes.Texts().size(), 1u);
        EXPECT_EQ(m_boxes.Texts()[0], c.message);
        EXPECT_EQ(FocusedControlId(), c.id);
        EXPECT_EQ(m_dlg.m_bCheck, 1) << "a control after the rejected one was read";
    }
}

TEST_F(DataExchangeTest, AcceptedNumbersAndTexts) {
    // Blanks around a number are allowed. 4294967295 is the largest value that fits, and the
    // text's 2 + 3 bytes reach the limit of 5 exactly.
    SetText(IDC_T_NUMBER, " -42 ");
    SetText(IDC_T_UNSIGNED, "4294967295");
    SetText(IDC_T_TEXT, "é测"); // five bytes
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_dlg.m_nNumber, -42);
    EXPECT_EQ(m_dlg.m_nUnsigned, 4294967295u);
    EXPECT_EQ(m_dlg.m_text, "é测");
}

TEST_F(DataExchangeTest, MaxCharsLimitsTheBoxWhenFieldsGoToControls) {
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_TEXT)->SendMessage(EM_GETLIMITTEXT), 5);
    TypeIntoControl(&m_dlg, IDC_T_TEXT, "abcdefgh");
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT), "abcde");
}

// The limit counts bytes of the code page, whatever the user does: of what is typed or pasted
// only the whole characters that fit are kept. A text the program set longer than the limit
// stays as it is and refuses only growing.
struct LimitInput {
    const char* name;
    const char* before; // set by the program, caret at its end
    const char* input;
    bool paste;
    const char* after;
};

TEST_F(DataExchangeTest, TheBoxLimitCountsBytesOfWhatIsTypedOrPasted) {
    // In UTF-8 é takes 2 bytes, the Chinese characters 3 and the emoji 4. Typing into "a" adds 3
    // and then 1, which makes 5, so the last character is refused. Pasting after "abc" adds 2 for
    // é and has no room for the next 3.
    const LimitInput cases[] = {
        {"typed letters", "", "abcdefg", false, "abcde"},
        {"typed wide characters", "", "测试", false, "测"},
        {"typed mixed", "a", "测b测", false, "a测b"},
        {"pasted wide characters", "ab", "测试x", true, "ab测"},
        {"pasted up to a wide character", "abc", "é测", true, "abcé"},
        {"pasted four-byte characters", "a", "😀😀", true, "a😀"},
        {"pasted, nothing fits", "abcd", "测", true, "abcd"},
        {"longer than the limit already", "测试", "x", false, "测试"},
    };
    m_dlg.UpdateData(FALSE); // the limit of 5
    CWnd* box = m_dlg.GetDlgItem(IDC_T_TEXT);
    for (const LimitInput& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(IDC_T_TEXT, c.before);
        box->SetFocus();
        // Start and end of the selection are both the text's length: nothing is selected, so the
        // input is appended.
        const int end = box->GetWindowTextLength();
        box->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
        if (c.paste)
            SystemPaste(QString::fromUtf8(c.input));
        else
            SystemType(QString::fromUtf8(c.input));
        EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT).Str(), c.after);
    }
}

TEST_F(DataExchangeTest, ReplacingTheSelectionKeepsWholeCharactersThatFit) {
    m_dlg.UpdateData(FALSE); // the limit of 5
    CWnd* box = m_dlg.GetDlgItem(IDC_T_TEXT);
    SetText(IDC_T_TEXT, "ab");
    box->SendMessage(EM_SETSEL, 2, 2);
    // 2 bytes are there and the first character brings them to 5; the second would make 8.
    box->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("测试"));
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT).Str(), "ab测");
}

// Writing the fields to the controls leaves a box whose text is the field's as it is, caret
// and selection included; a box whose text changes gets the new text with the caret at its
// start, as setting a window's text does.
TEST_F(DataExchangeTest, WritingTheFieldsKeepsTheSelectionOfEveryBoxThatAlreadyShowsThem) {
    const struct {
        int id;
        int start, end;
    } boxes[] = {{IDC_T_TEXT, 1, 3}, {IDC_T_NUMBER, 1, 1}, {IDC_T_UNSIGNED, 0, 1}};
    m_dlg.UpdateData(FALSE);
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.id);
        CWnd* box = m_dlg.GetDlgItem(b.id);
        box->SetFocus();
        box->SendMessage(EM_SETSEL, static_cast<WPARAM>(b.start), b.end);
        m_dlg.UpdateData(FALSE);
        DWORD start = 99, end = 99;
        box->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, static_cast<DWORD>(b.start));
        EXPECT_EQ(end, static_cast<DWORD>(b.end));
    }
    CWnd* text = m_dlg.GetDlgItem(IDC_T_TEXT);
    text->SendMessage(EM_SETSEL, 5, 5);
    m_dlg.m_text = "bye";
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT), "bye");
    DWORD start = 99, end = 99;
    text->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
}

TEST_F(DataExchangeTest, RadioAndCheckRoundTrip) {
    m_dlg.m_nRadio = 1;
    m_dlg.m_bCheck = 0;
    m_dlg.UpdateData(FALSE);
    // Values the controls cannot give, so that the results below must come from the read.
    m_dlg.m_nRadio = 5;
    m_dlg.m_bCheck = 5;
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_nRadio, 1);
    EXPECT_EQ(m_dlg.m_bCheck, 0);
    m_dlg.m_nRadio = -1; // no button of the group
    m_dlg.UpdateData(FALSE);
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_nRadio, -1);
}

} // namespace

namespace {
TEST_F(DataExchangeTest, ASingleLineEditTakesTextsLongerThanQtsDefaultLimit) {
    CWnd* edit = m_dlg.GetDlgItem(IDC_T_TEXT);
    edit->SendMessage(EM_LIMITTEXT, 60000);
    // QLineEdit takes 32767 characters by default, so this text would be cut if that default still
    // applied.
    const std::string text(60000, 'x');
    edit->SetWindowText(text.c_str());
    EXPECT_EQ(edit->GetWindowTextLength(), 60000);
    edit->SendMessage(EM_SETSEL, 60000, 60000);
    edit->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("y"));
    EXPECT_EQ(edit->GetWindowTextLength(), 60000) << "the limit of 60000 holds";
}
} // namespace

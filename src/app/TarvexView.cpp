#include "app/TarvexView.h"

#include "common/PersistedFields.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "platform/docview/CommandIds.h"
#include "settings/Ini.h"

IMPLEMENT_DYNCREATE(CTarvexView, CPropertyView)

BEGIN_MESSAGE_MAP(CTarvexView, CPropertyView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_PRINT, &CTarvexView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CTarvexView::OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CTarvexView::OnFilePrintPreview)
END_MESSAGE_MAP()

namespace {
// The tabs' image indexes; no image list is set, so they show nothing.
constexpr int kTcpImage = 0;
constexpr int kUdpImage = 1;
} // namespace

CTarvexView::CTarvexView() = default;
CTarvexView::~CTarvexView() = default;

BOOL CTarvexView::PreCreateWindow(CREATESTRUCT& cs) {
    return CPropertyView::PreCreateWindow(cs);
}

int CTarvexView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CPropertyView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pTcpPage = std::make_unique<CTcpPage>();
    m_pUdpPage = std::make_unique<CUdpPage>();
    AddPage(m_pTcpPage.get(), nullptr, kTcpImage);
    AddPage(m_pUdpPage.get(), nullptr, kUdpImage);
    std::int32_t active = 0;
    IniReadValue(kConfigFile, kGeneralSettingsSection, kActiveIndexKey, &active, kIniLong);
    if (active >= 0)
        SetActivePage(active);
    return 0;
}

void CTarvexView::OnDestroy() {
    CPropertyView::OnDestroy();
    CString index;
    index.Format("%d", GetActiveIndex());
    IniWriteValue(kConfigFile, kGeneralSettingsSection, kActiveIndexKey, index);
}

void CTarvexView::OnInitialUpdate() {
    CPropertyView::OnInitialUpdate();
}

void CTarvexView::OnDraw(CDC*) {}

BOOL CTarvexView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}

void CTarvexView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CTarvexView::OnEndPrinting(CDC*, CPrintInfo*) {}

#pragma once
// CTarvexView: the main view, a tabbed container that creates the TCP page and the UDP page
// and remembers in the settings file which of them was active.
#include <memory>

#include "container/PropertyView.h"
#include "platform/gdi/ImageList.h"

class CTcpPage;
class CUdpPage;

// Where the view keeps the index of the active page.
inline constexpr const char* kGeneralSettingsSection = "GeneralSettings";
inline constexpr const char* kActiveIndexKey = "n_activeIndex";

class CTarvexView : public CPropertyView {
    DECLARE_DYNCREATE(CTarvexView)
public:
    CTarvexView();
    ~CTarvexView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

    std::unique_ptr<CTcpPage> m_pTcpPage;
    std::unique_ptr<CUdpPage> m_pUdpPage;
    CImageList m_imageList;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()
};

#include "common/PageTexts.h"

CString PeerConnectedText(LPCTSTR address, UINT port) {
    CString text;
    text.Format("已连接：%s:%d", address, static_cast<int>(port));
    return text;
}

CString PeerListeningPortText(UINT port) {
    CString text;
    text.Format("正在监听端口：%d", static_cast<int>(port));
    return text;
}

CString StatusText(int state) {
    CString text;
    text.Format("Status: %d", state);
    return text;
}

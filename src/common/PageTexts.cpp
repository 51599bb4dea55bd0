#include "common/PageTexts.h"

#include "platform/net/SocketAddress.h"

CString PeerConnectedText(LPCTSTR address, UINT port) {
    return CString(("已连接：" + EndpointText(address, port)).c_str());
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
